// Los servicios de eventos: crear, copiar, leer y publicar eventos, los taps y las pantallas.
#include <cstdio>
#include <cstdlib>

#include "interior/estado_mundo.h"

namespace plataforma {

EventoPropio crearEvento() {
  Evento* e = interno::eventoPedido();
  // No event could be obtained, so the result is empty. The other creation functions do the same,
  // and callers must check before using it.
  if (e == nullptr) return EventoPropio();
  e->ubicacion = interno::mundo().ventanas.cursor;
  return EventoPropio(e);
}

EventoPropio copiarEvento(const Evento& original) {
  return EventoPropio(interno::eventoPedido(original));
}

EventoPropio crearEventoRaton(TipoEvento tipo, Punto donde, int boton) {
  Evento* e = interno::eventoPedido();
  if (e == nullptr) return EventoPropio();
  e->tipo = tipo;
  e->ubicacion = donde;
  e->campos[campoNumeroBoton] = boton;
  // The event counts as a single click; for a double click the caller must change this field.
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
// Equivalente en líneas de un desplazamiento en píxeles, a los píxeles por línea del sistema;
// todo desplazamiento no nulo mueve al menos una línea para quien sólo lee líneas.
std::int64_t lineasDePixeles(std::int32_t px) {
  std::int64_t l = px / sim::pixelesPorLinea;
  // Integer division truncates towards zero, so small movements would be lost in both directions.
  // If a line were 10 pixels, 25 would give 2, -25 would give -2, and 3 and -3 would give 1 and
  // -1.
  if (l == 0 && px != 0) l = px > 0 ? 1 : -1;
  return l;
}
}  // namespace

EventoPropio crearEventoRuedaPixeles(std::int32_t vertical, std::int32_t horizontal) {
  // On tiger the result is empty, the same as when no event can be obtained.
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
  // Lines in fixed point with 16 fractional bits, which keep the fraction that the whole line
  // fields lose. Widening to 64 bits comes before the product because 40000 * 65536 = 2621440000
  // no longer fits in 32 signed bits.
  e->campos[campoRuedaFijo1] = std::int64_t{vertical} * 65536 / sim::pixelesPorLinea;
  e->campos[campoRuedaFijo2] = std::int64_t{horizontal} * 65536 / sim::pixelesPorLinea;
  return EventoPropio(e);
}

void publicarEvento(LugarTap, const Evento& e) {
  interno::encolarEvento(e);
}

void ponerIntervaloSupresion(double segundos) {
  // El sistema acepta de 0 a 10 s.
  interno::mundo().ventanas.intervaloSupresion = std::clamp(segundos, 0.0, 10.0);
}

void Tap::habilitar(bool si) const {
  // An invalid tap can't be enabled again; the request is ignored.
  if (impl_ && impl_->valido) impl_->habilitado = si;
}

bool Tap::habilitado() const {
  return impl_ && impl_->valido && impl_->habilitado;
}

FuenteBucle Tap::crearFuente() const {
  if (!impl_) return FuenteBucle();
  auto f = std::make_shared<interno::FuenteImpl>();
  // The source doesn't keep the tap alive: agregarAlBucle has to lock this reference and may find
  // that the tap is gone.
  f->tap = impl_;
  return FuenteBucle(std::move(f));
}

void agregarAlBucle(const FuenteBucle& fuente) {
  if (!fuente.impl_) return;
  interno::Proceso& p = interno::procesoActualOAbortar("agregarAlBucle");
  auto t = fuente.impl_->tap.lock();
  // The source is ignored without notice if its tap is gone, belongs to another process or the
  // process has ended.
  if (!t || t->dueno != &p || !p.vivo) return;
  p.fuentes.push_back(fuente.impl_);
  t->enBucle = true;
}

Tap crearTap(LugarTap, Colocacion colocacion, OpcionTap, std::uint64_t mascara, AlPasar alPasar,
             void* usuario) {
  interno::Proceso& p = interno::procesoActualOAbortar("crearTap");
  auto& v = interno::mundo().ventanas;
  // Without the accessibility permission the Tap is empty; its methods accept that, so the caller
  // finds out through habilitado().
  if (!v.accesibilidad) return Tap();
  auto t = std::make_shared<interno::TapImpl>();
  t->dueno = &p;
  t->mascara = mascara;
  t->alPasar = alPasar;
  t->usuario = usuario;
  t->habilitado = true;
  t->numero = v.siguienteTap++;
  // The order of this list is the order of the taps: alPrincipio goes ahead of all the existing
  // ones, and any other placement goes behind them.
  if (colocacion == Colocacion::alPrincipio) {
    v.taps.insert(v.taps.begin(), t);
  } else {
    v.taps.push_back(t);
  }
  p.taps.push_back(t);
  // The move comes last because both lists still had to copy t.
  return Tap(std::move(t));
}

std::uint32_t pantallasEnPunto(Punto p, std::uint32_t max, IdPantalla* ids) {
  const auto& ps = interno::mundo().ventanas.pantallas;
  std::uint32_t n = 0;
  for (std::uint32_t i = 0; i < ps.size() && n < max; ++i) {
    // The identifier is the position plus 1, which leaves 0 free as invalid. If screens overlap,
    // all those containing the point are returned in order, up to max, so ids needs room for max
    // entries.
    if (interno::contiene(ps[i], p)) ids[n++] = i + 1;
  }
  return n;
}

IdPantalla pantallaPrincipal() {
  return 1;
}

Rect limitesPantalla(IdPantalla id) {
  const auto& ps = interno::mundo().ventanas.pantallas;
  // 0 must be ruled out before subtracting 1, since the identifier is unsigned and would wrap
  // around. An unknown screen gives an empty rectangle.
  if (id == 0 || id > ps.size()) return Rect{};
  return ps[id - 1];
}

void moverCursorA(Punto p) {
  auto& m = interno::mundo();
  m.ventanas.cursor = p;
  interno::Proceso* quien = interno::procesoActual();
  // The jump is recorded with the process that asked for it, or with 0 if none is running; no
  // event is queued here for the movement.
  m.guardar(m.ventanas.saltos, sim::Salto{m.agenda.ahora(), quien ? quien->pid : 0, p});
}

}  // namespace plataforma
