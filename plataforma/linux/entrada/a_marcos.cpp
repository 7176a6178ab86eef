/*
 * Turns outgoing events into evdev frames for a virtual mouse and a virtual keyboard, and hands
 * the finished frames to the sink. The conversions all end in anadir, which appends to the open
 * frame and first closes it if the code would repeat, the origin changes or no room is left.
 * Opening a frame for one device closes the other's, so at most one holds events and order across
 * devices is kept. Presses are counted, so a code goes out on the first press and the last
 * release. Mouse codes may wait in an open frame until cerrar() is called, so a batch must end
 * with it.
 */
#include "entrada/a_marcos.h"

#include <algorithm>
#include <limits>

#include "entrada/rueda.h"
#include "plataforma/registro.h"

namespace plataforma::entrada {

namespace {

// Saturates instead of wrapping: a delta of 3000000000 goes out as 2147483647, not as a jump in
// the opposite direction.
std::int32_t valor32(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

bool esMovimiento(TipoEvento t) {
  return t == tipoMovido || t == tipoIzquierdoArrastrado || t == tipoDerechoArrastrado ||
         t == tipoOtroArrastrado;
}

// El botón de un evento de botón, y si baja: el izquierdo y el derecho por su tipo, los otros por
// su número. -1 si no es de botón.
int botonDe(const Evento& e, bool& abajo) {
  switch (e.tipo) {
    case tipoIzquierdoAbajo:
    case tipoIzquierdoArriba:
      abajo = e.tipo == tipoIzquierdoAbajo;
      return 0;
    case tipoDerechoAbajo:
    case tipoDerechoArriba:
      abajo = e.tipo == tipoDerechoAbajo;
      return 1;
    case tipoOtroAbajo:
    case tipoOtroArriba: {
      abajo = e.tipo == tipoOtroAbajo;
      // Numbers outside 0 to 7 give -1, because the result indexes pulsados_, which has eight
      // entries.
      const std::int64_t n = e.campos[campoNumeroBoton];
      return n >= 0 && n < 8 ? static_cast<int>(n) : -1;
    }
    default:
      return -1;
  }
}

// Wider than the eight buttons of botonDe: other button codes below KEY_OK also belong to the
// mouse, not to the keyboard.
bool esBotonDeRaton(std::uint16_t codigo) {
  return codigo >= BTN_MISC && codigo < KEY_OK;
}

}  // namespace

// Looks no further than n, since cerrar leaves the events already sent in the array.
bool Marco::tiene(std::uint16_t tipo, std::uint16_t codigo) const {
  for (std::uint8_t i = 0; i < n; ++i) {
    if (ev[i].type == tipo && ev[i].code == codigo) return true;
  }
  return false;
}

void Emisor::cerrar(Marco& m) {
  // An empty frame sends nothing, so closing twice does no harm and no lone SYN_REPORT goes out.
  if (m.n == 0) return;
  input_event& syn = m.ev[m.n++];
  syn = input_event{};
  syn.type = EV_SYN;
  syn.code = SYN_REPORT;
  sumidero_.meter(m);
  // The sink received a reference to this same storage, which is refilled from here on: it has to
  // take what it needs inside meter.
  m.n = 0;
  m.transicion = m.sintetico = false;
}

void Emisor::cerrar() {
  cerrar(raton_);
  cerrar(teclado_);
}

Marco& Emisor::abierto(Destino d, bool sintetico, std::size_t caben) {
  Marco& m = d == Destino::raton ? raton_ : teclado_;
  // El orden entre los dos dispositivos se guarda cerrando el otro antes.
  cerrar(d == Destino::raton ? teclado_ : raton_);
  // The extra 1 keeps a slot for SYN_REPORT. With 24 slots, a frame holding 22 events still takes
  // one more (22 + 1 + 1 = 24); one holding 23 is closed first.
  if (m.n > 0 && (m.sintetico != sintetico || m.n + caben + 1 > m.ev.size())) cerrar(m);
  m.destino = d;
  m.sintetico = sintetico;
  return m;
}

void Emisor::anadir(Destino d, bool sintetico, std::uint16_t tipo, std::uint16_t codigo,
                    std::int64_t valor) {
  Marco* m = &abierto(d, sintetico, 1);
  if (m->tiene(tipo, codigo)) {
    cerrar(*m);
    // Opened again because cerrar cleared the sintetico mark.
    m = &abierto(d, sintetico, 1);
  }
  input_event& ev = m->ev[m->n++];
  ev = input_event{};
  ev.type = tipo;
  ev.code = codigo;
  ev.value = valor32(valor);
  if (tipo == EV_KEY && d == Destino::raton) m->transicion = true;
}

void Emisor::emitir(const Evento& e, bool sintetico) {
  // Closed before and after: two published events in a row carry the same mark, so abierto alone
  // would put them together.
  if (sintetico) cerrar();
  if (esMovimiento(e.tipo)) {
    movimiento(e, sintetico);
  } else if (e.tipo == tipoRueda) {
    rueda(e, sintetico);
  } else if (e.tipo == tipoTeclaAbajo || e.tipo == tipoTeclaArriba) {
    tecla(e);
  } else {
    boton(e, sintetico);
  }
  if (sintetico) cerrar();
}

void Emisor::moverTragado(const Evento& e) {
  // Passed as not synthetic, so it joins the real mouse's frame; a swallowed event of another type
  // leaves no trace.
  if (esMovimiento(e.tipo)) movimiento(e, false);
}

void Emisor::movimiento(const Evento& e, bool sintetico) {
  const std::int64_t dx = e.campos[campoDeltaX];
  const std::int64_t dy = e.campos[campoDeltaY];
  if (dx != 0) anadir(Destino::raton, sintetico, EV_REL, REL_X, dx);
  if (dy != 0) anadir(Destino::raton, sintetico, EV_REL, REL_Y, dy);
}

void Emisor::boton(const Evento& e, bool sintetico) {
  bool abajo = false;
  const int b = botonDe(e, abajo);
  if (b < 0) return;
  int& cuenta = pulsados_[static_cast<std::size_t>(b)];
  const auto codigo = static_cast<std::uint16_t>(BTN_LEFT + b);
  if (abajo) {
    // With two holders, down, down, up, up sends 1 at the first and 0 at the last. An up without
    // its down is ignored, so the count stays at zero or above.
    if (cuenta++ == 0) anadir(Destino::raton, sintetico, EV_KEY, codigo, 1);
  } else if (cuenta > 0 && --cuenta == 0) {
    anadir(Destino::raton, sintetico, EV_KEY, codigo, 0);
  }
}

void Emisor::rueda(const Evento& e, bool sintetico) {
  const bool continuo = e.campos[campoRuedaContinua] != 0;
  const EjeRueda* ejes[2] = {&ejeVertical, &ejeHorizontal};
  for (int i = 0; i < 2; ++i) {
    const EjeRueda& eje = *ejes[i];
    const std::int64_t v = cambiarSigno(eje, v120DeEvento(e, eje, continuo, restoFijo_[i]));
    if (v == 0) continue;
    // La alta resolución va antes que su muesca: quien lee las dos sabe desde el principio que
    // el dispositivo manda alta resolución.
    anadir(Destino::raton, sintetico, EV_REL, eje.codigoAlta, v);
    // Three turns of 40 add up to 120 and give one notch in the third frame. The division
    // truncates towards zero, so -150 gives -1 and leaves -30 for the next turn.
    legado_[i] += v;
    const std::int64_t muescas = legado_[i] / v120PorLinea;
    legado_[i] -= muescas * v120PorLinea;
    if (muescas != 0) anadir(Destino::raton, sintetico, EV_REL, eje.codigo, muescas);
  }
}

void Emisor::pulsarTecla(std::uint16_t codigo) {
  // The count is shared with pasar: a key already held by the grabbed receiver is not pressed
  // again, nor released while that holder remains.
  if (cuentaTeclas_[codigo]++ != 0) return;
  anadir(Destino::teclado, false, EV_KEY, codigo, 1);
  // Closing here gives the transition its own frame, so a modifier is seen down before its key.
  cerrar(teclado_);
}

void Emisor::soltarTecla(std::uint16_t codigo) {
  if (cuentaTeclas_[codigo] == 0 || --cuentaTeclas_[codigo] != 0) return;
  anadir(Destino::teclado, false, EV_KEY, codigo, 0);
  cerrar(teclado_);
}

void Emisor::tecla(const Evento& e) {
  const auto codigo = static_cast<std::uint16_t>(e.campos[campoCodigoTecla] & 0xFFFF);
  const bool abajo = e.tipo == tipoTeclaAbajo;
  if (!abajo) {
    // Se suelta lo que pulsó su bajada, con las banderas que traiga la subida.
    if (codigo >= abajoDe_.size() || abajoDe_[codigo] == 0) return;
    soltarTecla(abajoDe_[codigo]);
    // Undone in the reverse order of the press, the key first and then its modifiers.
    for (auto m = modificadores.rbegin(); m != modificadores.rend(); ++m) {
      if ((modsDe_[codigo] & m->bit) != 0) soltarTecla(m->codigo);
    }
    abajoDe_[codigo] = 0;
    modsDe_[codigo] = 0;
    return;
  }
  const auto t = teclaDeLaPlataforma(codigo, e.banderas);
  if (!t) {
    if (codigo < desconocidas_.size() && !desconocidas_.test(codigo)) {
      desconocidas_.set(codigo);
      registrar(Nivel::advertencia, "entrada: la tecla %u no tiene tecla en Linux", codigo);
    }
    return;
  }
  if (abajoDe_[codigo] != 0) return;  // ya abajo: no se pulsa dos veces
  for (const Modificador& m : modificadores) {
    if ((t->mods & m.bit) != 0) pulsarTecla(m.codigo);
  }
  pulsarTecla(t->codigo);
  // A nonzero entry also marks the key as down, which is what the checks above rely on.
  abajoDe_[codigo] = t->codigo;
  modsDe_[codigo] = t->mods;
}

// Super with D gives four frames: Super down, D down, D up, Super up. If Super was already held,
// its count goes from 1 to 2 and back, and nothing is sent for it.
void Emisor::teclear(TeclaEvdev t) {
  for (const Modificador& m : modificadores) {
    if ((t.mods & m.bit) != 0) pulsarTecla(m.codigo);
  }
  pulsarTecla(t.codigo);
  soltarTecla(t.codigo);
  for (auto m = modificadores.rbegin(); m != modificadores.rend(); ++m) {
    if ((t.mods & m->bit) != 0) soltarTecla(m->codigo);
  }
}

void Emisor::pasar(const input_event* ev, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const input_event& p = ev[i];
    if (p.type == EV_REL) {
      anadir(Destino::raton, false, EV_REL, p.code, p.value);
      continue;
    }
    // SYN events stop here too, because cerrar writes its own SYN_REPORT; the KEY_CNT limit keeps
    // the index inside cuentaTeclas_.
    if (p.type != EV_KEY || p.code >= KEY_CNT) continue;
    const Destino d = esBotonDeRaton(p.code) ? Destino::raton : Destino::teclado;
    std::uint16_t& cuenta = cuentaTeclas_[p.code];
    // A repeat (value 2) matches neither branch and is dropped without touching the count.
    if (p.value == 1) {
      if (cuenta++ == 0) anadir(d, false, EV_KEY, p.code, 1);
    } else if (p.value == 0 && cuenta > 0 && --cuenta == 0) {
      anadir(d, false, EV_KEY, p.code, 0);
    }
  }
}

}  // namespace plataforma::entrada
