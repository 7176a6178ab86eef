// El servidor de ventanas simulado: los registros de evento salen de un almacén reutilizable, y
// un evento enviado entra en la cola del servidor y pasa por la cadena de taps después de la
// llamada de vuelta que lo envió, nunca dentro de ella. Y las pantallas, que retienen el cursor.
#include "servidor_ventanas.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>

#include "estado_mundo.h"

namespace plataforma::interno {

namespace {

Evento* tomarLibre() {
  auto& libres = mundo().ventanas.libres;
  if (libres.empty()) return nullptr;
  Evento* e = libres.back();
  libres.pop_back();
  return e;
}

// Si toca fallar a propósito, lo gasta y responde que sí.
bool fallaPedido() {
  auto& v = mundo().ventanas;
  if (v.fallosPendientes <= 0) return false;
  --v.fallosPendientes;
  return true;
}

}  // namespace

Evento* eventoNuevo() {
  Evento* e = tomarLibre();
  if (e == nullptr) return new Evento();
  *e = Evento();
  return e;
}

Evento* eventoNuevo(const Evento& fuente) {
  if (Evento* e = tomarLibre()) {
    *e = fuente;
    return e;
  }
  return new Evento(fuente);
}

Evento* eventoPedido() {
  return fallaPedido() ? nullptr : eventoNuevo();
}

Evento* eventoPedido(const Evento& fuente) {
  return fallaPedido() ? nullptr : eventoNuevo(fuente);
}

void soltarEvento(Evento* e) {
  if (e == nullptr) return;
  if (EstadoMundo* m = mundoSiHay()) {
    m->ventanas.libres.push_back(e);
  } else {
    delete e;
  }
}

namespace {

void meterEnCola(ServidorVentanas& v, Evento* e) {
  if (v.cuenta == v.cola.size()) {
    // Crece sólo cuando se llena; rehace el anillo en orden.
    std::vector<Evento*> mayor(std::max<std::size_t>(64, v.cola.size() * 2), nullptr);
    for (std::size_t i = 0; i < v.cuenta; ++i) mayor[i] = v.cola[(v.cabeza + i) % v.cola.size()];
    v.cola.swap(mayor);
    v.cabeza = 0;
  }
  v.cola[(v.cabeza + v.cuenta) % v.cola.size()] = e;
  ++v.cuenta;
}

Evento* sacarDeCola(ServidorVentanas& v) {
  if (v.cuenta == 0) return nullptr;
  Evento* e = v.cola[v.cabeza];
  v.cabeza = (v.cabeza + 1) % v.cola.size();
  --v.cuenta;
  return e;
}

bool quiereTipo(const TapImpl& t, TipoEvento tipo) {
  if (tipo == tipoTapDesactivadoPorTiempo || tipo == tipoTapDesactivadoPorUsuario) return true;
  return tipo < 64 && (t.mascara & (std::uint64_t{1} << tipo)) != 0;
}

bool puedeRecibir(const TapImpl& t) {
  return t.valido && t.enBucle && t.dueno != nullptr && t.dueno->vivo && t.dueno->enBucle;
}

// Sin historial ni nadie que lea el diario, entregar no compone nada.
void entregarAAplicaciones(EstadoMundo& m, const Evento& e,
                           std::optional<std::pair<std::int64_t, std::int64_t>> delRaton) {
  if (m.diarioLeido()) m.anotar("evento", "a las aplicaciones: " + describirEvento(e));
  if (m.alEntregar) {
    m.alEntregar(
        sim::Entrega{m.agenda.ahora(), e.tipo, e.banderas, e.ubicacion, e.campos.data(), delRaton});
  }
  if (!m.opciones.historial) return;
  sim::EventoVisto visto{m.agenda.ahora(), e.tipo, e.banderas, e.ubicacion, {}};
  for (CampoEvento c = 0; c < numeroDeCampos; ++c) {
    if (e.campos[c] != 0) visto.campos.emplace(c, e.campos[c]);
  }
  m.entregados.push_back(std::move(visto));
}

// Con medirTaps, cuenta el reloj de verdad que pasa dentro de la llamada; si no, sólo llama.
Evento* llamarTap(EstadoMundo& m, TapImpl& t, Evento* e) {
  if (!m.opciones.medirTaps) return t.alPasar(ProxyTap{&t}, e->tipo, e, t.usuario);
  const auto antes = std::chrono::steady_clock::now();
  Evento* r = t.alPasar(ProxyTap{&t}, e->tipo, e, t.usuario);
  m.ventanas.segundosEnTaps +=
      std::chrono::duration<double>(std::chrono::steady_clock::now() - antes).count();
  return r;
}

}  // namespace

void encolarEvento(const Evento& e) {
  encolarPropio(eventoNuevo(e));
}

void encolarPropio(Evento* e) {
  EstadoMundo& m = mundo();
  meterEnCola(m.ventanas, e);
  if (!m.ventanas.bomba.agendado()) m.agenda.agendar(m.ventanas.bomba, m.agenda.ahora());
}

void BombaEventos::disparar() {
  EstadoMundo& m = mundo();
  // Uno por disparo: lo agendado para el mismo instante se intercala en orden de llegada.
  if (Evento* e = sacarDeCola(m.ventanas)) pasarPorTaps(e);
  if (m.ventanas.cuenta > 0 && !agendado()) m.agenda.agendar(*this, m.agenda.ahora());
}

namespace {

// El botón que baja o sube un evento, si es de botón: el izquierdo y el derecho por su tipo, los
// otros por su número.
std::optional<std::pair<std::int64_t, bool>> botonDe(const Evento& e) {
  switch (e.tipo) {
    case tipoIzquierdoAbajo:
    case tipoIzquierdoArriba:
      return std::pair{std::int64_t{0}, e.tipo == tipoIzquierdoAbajo};
    case tipoDerechoAbajo:
    case tipoDerechoArriba:
      return std::pair{std::int64_t{1}, e.tipo == tipoDerechoAbajo};
    case tipoOtroAbajo:
    case tipoOtroArriba:
      return std::pair{e.campos[campoNumeroBoton], e.tipo == tipoOtroAbajo};
    default:
      return std::nullopt;
  }
}

// Con un botón pulsado, el movimiento es un arrastre: del izquierdo si lo está, si no del
// derecho, si no del menor de los otros.
void tipoDeMovimiento(const ServidorVentanas& v, Evento& e) {
  const std::uint32_t b = v.botonesPulsados;
  const std::int64_t boton = b == 0          ? 0
                             : (b & 1u) != 0 ? 0
                             : (b & 2u) != 0 ? 1
                                             : std::countr_zero(b);
  e.tipo = b == 0 ? tipoMovido : tiposDeBoton(boton).arrastrar;
  e.campos[campoNumeroBoton] = boton;
}

// Lo que el dispositivo pone en un evento suyo al entrar en la cadena, y lo que el evento cambia
// de lo pulsado.
void completarDelHardware(ServidorVentanas& v, Evento& e) {
  if (e.mueveCursor) {
    Punto hacia{v.cursor.x + float(e.campos[campoDeltaX]),
                v.cursor.y + float(e.campos[campoDeltaY])};
    v.cursor = dentroDePantallas(v.cursor, hacia);
  }
  if (e.tomaCursor) e.ubicacion = v.cursor;
  if (e.tipoDelRaton) tipoDeMovimiento(v, e);
  if (!e.banderasPropias) e.banderas = v.modificadores;
  if (e.tipo == tipoBanderasCambiadas) v.modificadores = e.banderas;
  if (auto boton = botonDe(e); boton && boton->first >= 0 && boton->first < sim::botonesDelRaton) {
    const std::uint32_t bit = std::uint32_t{1} << boton->first;
    v.botonesPulsados = boton->second ? v.botonesPulsados | bit : v.botonesPulsados & ~bit;
  }
  e.deHardware = e.tomaCursor = e.mueveCursor = e.banderasPropias = e.tipoDelRaton = false;
}

}  // namespace

TiposBoton tiposDeBoton(std::int64_t boton) {
  if (boton == 0) return {tipoIzquierdoAbajo, tipoIzquierdoArrastrado, tipoIzquierdoArriba};
  if (boton == 1) return {tipoDerechoAbajo, tipoDerechoArrastrado, tipoDerechoArriba};
  return {tipoOtroAbajo, tipoOtroArrastrado, tipoOtroArriba};
}

void pasarPorTaps(Evento* e) {
  EstadoMundo& m = mundo();
  std::optional<std::pair<std::int64_t, std::int64_t>> delRaton;
  if (e->deHardware) {
    if (e->mueveCursor) delRaton.emplace(e->campos[campoDeltaX], e->campos[campoDeltaY]);
    completarDelHardware(m.ventanas, *e);
  }
  auto& taps = m.ventanas.taps;
  std::erase_if(taps, [](const auto& t) { return !t->valido; });
  for (std::size_t i = 0; i < taps.size(); ++i) {
    TapImpl& t = *taps[i];
    if (!t.habilitado || !puedeRecibir(t) || !quiereTipo(t, e->tipo)) continue;
    Evento* r = e;
    // Un tap cuyo programa falla se va con su proceso: el evento sigue su camino.
    if (!llamarPrograma(*t.dueno, [&] { r = llamarTap(m, t, e); })) continue;
    if (r == nullptr) {
      soltarEvento(e);
      return;
    }
    if (r != e) *e = *r;
  }
  entregarAAplicaciones(m, *e, delRaton);
  soltarEvento(e);
}

void desmontarTaps(Proceso& p) {
  for (auto& t : p.taps) {
    t->valido = false;
    t->habilitado = false;
  }
  p.taps.clear();
}

namespace {

class AvisoDeTap final : public Agendable {
 public:
  AvisoDeTap(std::weak_ptr<TapImpl> tap, TipoEvento tipo) : tap_(std::move(tap)), tipo_(tipo) {}
  const void* dueno() const override {
    auto t = tap_.lock();
    return t ? t->dueno : nullptr;
  }
  void disparar() override {
    std::unique_ptr<AvisoDeTap> yo(this);
    auto t = tap_.lock();
    if (!t || !puedeRecibir(*t)) return;
    EventoPropio e(eventoNuevo());
    (*e).ubicacion = mundo().ventanas.cursor;
    llamarPrograma(*t->dueno, [&] { t->alPasar(ProxyTap{t.get()}, tipo_, e.get(), t->usuario); });
  }

 private:
  std::weak_ptr<TapImpl> tap_;
  TipoEvento tipo_;
};

}  // namespace

void avisarTapsDesactivados(TipoEvento aviso) {
  EstadoMundo& m = mundo();
  for (auto& t : m.ventanas.taps) {
    if (!t->valido) continue;
    t->habilitado = false;
    auto* a = new AvisoDeTap(t, aviso);
    m.agenda.agendar(*a, m.agenda.ahora());
  }
}

bool contiene(const Rect& r, Punto p) {
  return p.x >= r.origen.x && p.x < r.origen.x + r.tamano.ancho && p.y >= r.origen.y &&
         p.y < r.origen.y + r.tamano.alto;
}

// El sistema no deja el cursor fuera de las pantallas: lo retiene en la que estaba.
Punto dentroDePantallas(Punto desde, Punto hacia) {
  const auto& ps = mundo().ventanas.pantallas;
  for (const Rect& r : ps) {
    if (contiene(r, hacia)) return hacia;
  }
  Rect r = ps.front();
  for (const Rect& otra : ps) {
    if (contiene(otra, desde)) r = otra;
  }
  hacia.x = std::clamp(hacia.x, r.origen.x, r.origen.x + r.tamano.ancho - 1);
  hacia.y = std::clamp(hacia.y, r.origen.y, r.origen.y + r.tamano.alto - 1);
  return hacia;
}

}  // namespace plataforma::interno
