/*
 * Gathers a grabbed mouse's evdev events into frames and translates a frame into platform events.
 * Ensamblador decides where a frame ends; traducirMarco adds the whole frame up in a Resumen
 * before making any event, so the output order (movement, buttons, wheel) does not depend on how
 * the codes were mixed. EstadoRaton carries the held buttons, wheel remainders and passed keys
 * from one frame to the next, so it must stay with its device; soltarLoPulsado uses it to release
 * what is still down. Both functions restart the Traduccion they fill, so its contents must be
 * used before the next call.
 */
#include "entrada/de_marcos.h"

#include <bit>

#include "entrada/rueda.h"

namespace plataforma::entrada {

namespace {

TipoEvento tipoDeBoton(int boton, bool abajo) {
  if (boton == 0) return abajo ? tipoIzquierdoAbajo : tipoIzquierdoArriba;
  if (boton == 1) return abajo ? tipoDerechoAbajo : tipoDerechoArriba;
  return abajo ? tipoOtroAbajo : tipoOtroArriba;
}

// Con un botón pulsado, el movimiento es el arrastre del izquierdo si lo está, si no del derecho,
// si no del menor de los otros.
TipoEvento tipoDeMovimiento(std::uint32_t botones, int& boton) {
  if (botones == 0) {
    boton = 0;
    return tipoMovido;
  }
  // With buttons 3 and 4 held the mask is 11000 in binary, and the lowest set bit gives 3.
  boton = (botones & 1u) != 0 ? 0 : (botones & 2u) != 0 ? 1 : std::countr_zero(botones);
  if (boton == 0) return tipoIzquierdoArrastrado;
  if (boton == 1) return tipoDerechoArrastrado;
  return tipoOtroArrastrado;
}

Evento* nuevo(Traduccion& s, TipoEvento tipo, BanderasEvento banderas, Punto donde) {
  // Callers must check for null. The state they keep changes even when the event finds no slot.
  if (s.eventos == s.evento.size()) return nullptr;
  Evento& e = s.evento[s.eventos++];
  // Slots are reused between frames; without this, fields of an older event would remain.
  e = Evento{};
  e.tipo = tipo;
  e.banderas = banderas;
  e.ubicacion = donde;
  return &e;
}

void pasar(Traduccion& s, const input_event& ev) {
  // Ensamblador's frames hold no more events than there are slots here, so translating one of them
  // cannot fill it up.
  if (s.pasantes < s.pasante.size()) s.pasante[s.pasantes++] = ev;
}

bool esBotonDelRaton(std::uint16_t codigo) {
  return codigo >= BTN_LEFT && codigo < BTN_LEFT + botonesDelRaton;
}

struct Transicion {
  int boton;
  bool abajo;
};

// Lo que suma un marco antes de hacer sus eventos.
struct Resumen {
  // In the pairs, index 0 is the vertical axis and 1 the horizontal one, the same order as ejes in
  // rueda.
  std::int64_t dx = 0, dy = 0;
  std::int64_t lineas[2]{}, alta[2]{};
  // Kept apart from the sum, which can be 0 even though high-resolution events came.
  bool hayAlta[2]{};
  std::array<Transicion, maxEventosPorMarco> transiciones{};
  std::size_t nTransiciones = 0;
};

void sumar(EstadoRaton& estado, const input_event& ev, Resumen& r, Traduccion& s) {
  if (ev.type == EV_REL) {
    switch (ev.code) {
      case REL_X:
        r.dx += ev.value;
        return;
      case REL_Y:
        r.dy += ev.value;
        return;
      case REL_WHEEL:
        r.lineas[0] += ev.value;
        return;
      case REL_HWHEEL:
        r.lineas[1] += ev.value;
        return;
      case REL_WHEEL_HI_RES:
        r.alta[0] += ev.value;
        r.hayAlta[0] = true;
        return;
      case REL_HWHEEL_HI_RES:
        r.alta[1] += ev.value;
        r.hayAlta[1] = true;
        return;
      default:
        pasar(s, ev);
        return;
    }
  }
  if (ev.type != EV_KEY || ev.code >= KEY_CNT) return;
  // La repetición del núcleo no pasa: quien lee el teclado virtual repite por su cuenta.
  if (ev.value != 0 && ev.value != 1) return;
  if (esBotonDelRaton(ev.code)) {
    if (r.nTransiciones < r.transiciones.size()) {
      r.transiciones[r.nTransiciones++] = Transicion{ev.code - BTN_LEFT, ev.value == 1};
    }
    return;
  }
  // Remembered while down and cleared on release, so that soltarLoPulsado knows which keys to let
  // go.
  estado.teclasPasadas.set(ev.code, ev.value == 1);
  pasar(s, ev);
}

void rueda(EstadoRaton& estado, const Resumen& r, BanderasEvento banderas, Punto donde,
           Traduccion& s) {
  const EjeRueda* ejes[2] = {&ejeVertical, &ejeHorizontal};
  bool* vistaAlta[2] = {&estado.altaV, &estado.altaH};
  std::int64_t* medio[2] = {&estado.medioV, &estado.medioH};
  std::int64_t muescas[2]{}, pixeles[2]{};
  for (int i = 0; i < 2; ++i) {
    // Once set it stays set for that axis: a later frame with nothing but REL_WHEEL then counts as
    // 0, so the same turn is not scrolled twice.
    if (r.hayAlta[i]) *vistaAlta[i] = true;
    // Con alta resolución, REL_WHEEL es la emulación del núcleo del mismo giro: no se cuenta.
    std::int64_t v = r.hayAlta[i] ? r.alta[i] : *vistaAlta[i] ? 0 : r.lineas[i] * v120PorLinea;
    v = cambiarSigno(*ejes[i], v);
    // With 120 per line, 240 is two notches, while 40 becomes pixels. A value such as 150 goes
    // whole to pixels, not as one notch plus 30.
    if (v % v120PorLinea == 0) {
      muescas[i] = v / v120PorLinea;
    } else {
      pixeles[i] = pixelesDeV120(v, *medio[i]);
    }
  }
  // The two axes can fall into different kinds: 120 vertical and 40 horizontal in one frame give a
  // line event and then a continuous one.
  if (muescas[0] != 0 || muescas[1] != 0) {
    if (Evento* e = nuevo(s, tipoRueda, banderas, donde)) {
      for (int i = 0; i < 2; ++i) {
        if (muescas[i] != 0) ponerMuescas(*e, *ejes[i], muescas[i]);
      }
    }
  }
  if (pixeles[0] != 0 || pixeles[1] != 0) {
    if (Evento* e = nuevo(s, tipoRueda, banderas, donde)) {
      e->campos[campoRuedaContinua] = 1;
      for (int i = 0; i < 2; ++i) {
        if (pixeles[i] != 0) ponerPixeles(*e, *ejes[i], pixeles[i]);
      }
    }
  }
}

}  // namespace

void traducirMarco(EstadoRaton& estado, const input_event* marco, std::size_t n,
                   BanderasEvento banderas, Cursor& cursor, Traduccion& s) {
  s.eventos = 0;
  s.pasantes = 0;
  Resumen r;
  for (std::size_t i = 0; i < n; ++i) sumar(estado, marco[i], r, s);

  // Opposite deltas cancel out in the sum: 5 and -5 on the same axis produce no movement event.
  if (r.dx != 0 || r.dy != 0) {
    cursor.mover(r.dx, r.dy);
    int boton = 0;
    // Taken before the transitions below change estado.botones, which is what makes a release in
    // this frame still end a drag.
    const TipoEvento tipo = tipoDeMovimiento(estado.botones, boton);
    if (Evento* e = nuevo(s, tipo, banderas, cursor.posicion())) {
      e->campos[campoNumeroBoton] = boton;
      e->campos[campoDeltaX] = r.dx;
      e->campos[campoDeltaY] = r.dy;
    }
  }
  for (std::size_t i = 0; i < r.nTransiciones; ++i) {
    const Transicion t = r.transiciones[i];
    const std::uint32_t bit = std::uint32_t{1} << t.boton;
    if (((estado.botones & bit) != 0) == t.abajo) continue;  // ya estaba así
    // Flipping the bit is enough, since the check above has just shown that the button changes.
    estado.botones ^= bit;
    if (Evento* e = nuevo(s, tipoDeBoton(t.boton, t.abajo), banderas, cursor.posicion())) {
      e->campos[campoNumeroBoton] = t.boton;
    }
  }
  rueda(estado, r, banderas, cursor.posicion(), s);
}

void soltarLoPulsado(EstadoRaton& estado, BanderasEvento banderas, const Cursor& cursor,
                     Traduccion& s) {
  s.eventos = 0;
  s.pasantes = 0;
  for (int b = 0; b < botonesDelRaton; ++b) {
    if ((estado.botones & (std::uint32_t{1} << b)) == 0) continue;
    if (Evento* e = nuevo(s, tipoDeBoton(b, false), banderas, cursor.posicion())) {
      e->campos[campoNumeroBoton] = b;
    }
  }
  // Cleared after the releases are made, so a second call finds nothing to release.
  estado.botones = 0;
  for (std::size_t c = 0; c < estado.teclasPasadas.size(); ++c) {
    if (!estado.teclasPasadas.test(c)) continue;
    input_event ev{};
    ev.type = EV_KEY;
    ev.code = static_cast<std::uint16_t>(c);
    ev.value = 0;
    pasar(s, ev);
  }
  estado.teclasPasadas.reset();
}

bool Ensamblador::meter(const input_event& ev) {
  // The finished frame stays readable until this next call, which discards it and starts another
  // with the event that did not fit, if there was one.
  if (completo_) {
    n_ = 0;
    completo_ = false;
    if (haySobrante_) marco_[n_++] = sobrante_;
    haySobrante_ = false;
  }
  if (ev.type == EV_SYN) {
    // Lo juntado antes de la pérdida es medio marco: no vale.
    if (ev.code == SYN_DROPPED) n_ = 0;
    // SYN events are not stored in the frame, and a SYN_REPORT with nothing gathered completes
    // nothing.
    if (ev.code == SYN_REPORT && n_ > 0) completo_ = true;
    return completo_;
  }
  // Un marco que no cabe se entrega en trozos: nada de lo que trae se pierde.
  if (n_ == marco_.size()) {
    // With 64 slots, a frame of 70 events comes out as 64 when the 65th arrives, and as the other
    // 6, led by that 65th, at the SYN_REPORT.
    sobrante_ = ev;
    haySobrante_ = true;
    completo_ = true;
    return true;
  }
  marco_[n_++] = ev;
  return false;
}

}  // namespace plataforma::entrada
