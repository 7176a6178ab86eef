// Eventos de entrada y el servidor de ventanas simulado: los registros de evento salen de un
// almacén reutilizable, y un evento enviado entra en la cola del servidor y pasa por la cadena
// de taps después de la llamada de vuelta que lo envió, nunca dentro de ella.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "interior/mundo_interno.h"

namespace plataforma {
namespace interno {

Evento* eventoNuevo() {
  auto& libres = mundo().ventanas.libres;
  if (libres.empty()) return new Evento();
  Evento* e = libres.back();
  libres.pop_back();
  *e = Evento();
  return e;
}

Evento* eventoPedido() {
  auto& v = mundo().ventanas;
  if (v.fallosPendientes > 0) {
    --v.fallosPendientes;
    return nullptr;
  }
  return eventoNuevo();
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

void entregarAAplicaciones(EstadoMundo& m, const Evento& e) {
  sim::EventoVisto visto{m.agenda.ahora(), e.tipo, e.banderas, e.ubicacion, {}};
  for (CampoEvento c = 0; c < numeroDeCampos; ++c) {
    if (e.campos[c] != 0) visto.campos.emplace(c, e.campos[c]);
  }
  m.anotar("evento", "a las aplicaciones: " + sim::describir(visto));
  m.entregados.push_back(std::move(visto));
}

}  // namespace

void encolarEvento(const Evento& e) {
  EstadoMundo& m = mundo();
  Evento* copia = eventoNuevo();
  *copia = e;
  meterEnCola(m.ventanas, copia);
  if (!m.ventanas.bomba.agendado()) m.agenda.agendar(m.ventanas.bomba, m.agenda.ahora());
}

void BombaEventos::disparar() {
  EstadoMundo& m = mundo();
  // Uno por disparo: lo agendado para el mismo instante se intercala en orden de llegada.
  if (Evento* e = sacarDeCola(m.ventanas)) pasarPorTaps(e);
  if (m.ventanas.cuenta > 0 && !agendado()) m.agenda.agendar(*this, m.agenda.ahora());
}

void pasarPorTaps(Evento* e) {
  EstadoMundo& m = mundo();
  if (e->deHardware) {
    auto& v = m.ventanas;
    if (e->mueveCursor) {
      Punto hacia{v.cursor.x + float(e->campos[campoDeltaX]),
                  v.cursor.y + float(e->campos[campoDeltaY])};
      v.cursor = dentroDePantallas(v.cursor, hacia);
    }
    e->ubicacion = v.cursor;
    e->deHardware = e->mueveCursor = false;
  }
  auto& taps = m.ventanas.taps;
  std::erase_if(taps, [](const auto& t) { return !t->valido; });
  for (std::size_t i = 0; i < taps.size(); ++i) {
    TapImpl& t = *taps[i];
    if (!t.habilitado || !puedeRecibir(t) || !quiereTipo(t, e->tipo)) continue;
    Evento* r = e;
    // Un tap cuyo programa falla se va con su proceso: el evento sigue su camino.
    if (!llamarPrograma(*t.dueno, [&] { r = t.alPasar(ProxyTap{&t}, e->tipo, e, t.usuario); })) {
      continue;
    }
    if (r == nullptr) {
      soltarEvento(e);
      return;
    }
    if (r != e) *e = *r;
  }
  entregarAAplicaciones(m, *e);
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

}  // namespace interno

EventoPropio& EventoPropio::operator=(EventoPropio&& o) noexcept {
  if (this != &o) {
    reset();
    e_ = o.e_;
    o.e_ = nullptr;
  }
  return *this;
}

EventoPropio::~EventoPropio() {
  reset();
}

void EventoPropio::reset() {
  interno::soltarEvento(e_);
  e_ = nullptr;
}

EventoPropio crearEvento() {
  Evento* e = interno::eventoPedido();
  if (e == nullptr) return EventoPropio();
  e->ubicacion = interno::mundo().ventanas.cursor;
  return EventoPropio(e);
}

EventoPropio copiarEvento(const Evento& original) {
  Evento* e = interno::eventoPedido();
  if (e == nullptr) return EventoPropio();
  *e = original;
  return EventoPropio(e);
}

EventoPropio crearEventoRaton(TipoEvento tipo, Punto donde, int boton) {
  Evento* e = interno::eventoPedido();
  if (e == nullptr) return EventoPropio();
  e->tipo = tipo;
  e->ubicacion = donde;
  e->campos[campoNumeroBoton] = boton;
  e->campos[campoEstadoClic] = 1;
  return EventoPropio(e);
}

EventoPropio crearEventoTeclado(std::uint16_t codigoTecla, bool abajo) {
  Evento* e = interno::eventoPedido();
  if (e == nullptr) return EventoPropio();
  e->tipo = abajo ? tipoTeclaAbajo : tipoTeclaArriba;
  e->ubicacion = interno::mundo().ventanas.cursor;
  e->campos[campoCodigoTecla] = codigoTecla;
  return EventoPropio(e);
}

bool hayRuedaEnPixeles() {
  return interno::mundo().opciones.sistema != sim::Sistema::tiger;
}

namespace {
// Equivalente en líneas de un desplazamiento en píxeles, a unos diez píxeles por línea; todo
// desplazamiento no nulo mueve al menos una línea para quien sólo lee líneas.
std::int64_t lineasDePixeles(std::int32_t px) {
  std::int64_t l = px / 10;
  if (l == 0 && px != 0) l = px > 0 ? 1 : -1;
  return l;
}
}  // namespace

EventoPropio crearEventoRuedaPixeles(std::int32_t vertical, std::int32_t horizontal) {
  if (!hayRuedaEnPixeles()) return EventoPropio();
  Evento* e = interno::eventoPedido();
  if (e == nullptr) return EventoPropio();
  e->tipo = tipoRueda;
  e->ubicacion = interno::mundo().ventanas.cursor;
  e->campos[campoRuedaContinua] = 1;
  e->campos[campoRuedaPuntos1] = vertical;
  e->campos[campoRuedaPuntos2] = horizontal;
  e->campos[campoRuedaDelta1] = lineasDePixeles(vertical);
  e->campos[campoRuedaDelta2] = lineasDePixeles(horizontal);
  e->campos[campoRuedaFijo1] = std::int64_t{vertical} * 65536 / 10;
  e->campos[campoRuedaFijo2] = std::int64_t{horizontal} * 65536 / 10;
  return EventoPropio(e);
}

TipoEvento tipoDe(const Evento& e) {
  return e.tipo;
}
void ponerTipo(Evento& e, TipoEvento tipo) {
  e.tipo = tipo;
}

std::int64_t campoEntero(const Evento& e, CampoEvento campo) {
  return campo < numeroDeCampos ? e.campos[campo] : 0;
}

void ponerCampoEntero(Evento& e, CampoEvento campo, std::int64_t valor) {
  if (campo < numeroDeCampos) e.campos[campo] = valor;
}

BanderasEvento banderasDe(const Evento& e) {
  return e.banderas;
}
void ponerBanderas(Evento& e, BanderasEvento banderas) {
  e.banderas = banderas;
}
Punto ubicacionDe(const Evento& e) {
  return e.ubicacion;
}
void ponerUbicacion(Evento& e, Punto p) {
  e.ubicacion = p;
}

void publicarEvento(LugarTap, const Evento& e) {
  interno::encolarEvento(e);
}

void ponerIntervaloSupresion(double segundos) {
  // El sistema acepta de 0 a 10 s.
  interno::mundo().ventanas.intervaloSupresion = std::clamp(segundos, 0.0, 10.0);
}

void Tap::habilitar(bool si) const {
  if (impl_ && impl_->valido) impl_->habilitado = si;
}

bool Tap::habilitado() const {
  return impl_ && impl_->valido && impl_->habilitado;
}

FuenteBucle Tap::crearFuente() const {
  if (!impl_) return FuenteBucle();
  auto f = std::make_shared<interno::FuenteImpl>();
  f->tap = impl_;
  return FuenteBucle(std::move(f));
}

void agregarAlBucle(const FuenteBucle& fuente) {
  if (!fuente.impl_) return;
  interno::Proceso& p = interno::procesoActualOAbortar("agregarAlBucle");
  auto t = fuente.impl_->tap.lock();
  if (!t || t->dueno != &p || !p.vivo) return;
  p.fuentes.push_back(fuente.impl_);
  t->enBucle = true;
}

Tap crearTap(LugarTap, Colocacion colocacion, OpcionTap, std::uint64_t mascara, AlPasar alPasar,
             void* usuario) {
  interno::Proceso& p = interno::procesoActualOAbortar("crearTap");
  auto& v = interno::mundo().ventanas;
  if (!v.accesibilidad) return Tap();
  auto t = std::make_shared<interno::TapImpl>();
  t->dueno = &p;
  t->mascara = mascara;
  t->alPasar = alPasar;
  t->usuario = usuario;
  t->habilitado = true;
  t->numero = v.siguienteTap++;
  if (colocacion == Colocacion::alPrincipio) {
    v.taps.insert(v.taps.begin(), t);
  } else {
    v.taps.push_back(t);
  }
  p.taps.push_back(t);
  return Tap(std::move(t));
}

}  // namespace plataforma
