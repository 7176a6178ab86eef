// Los servicios de eventos en Linux: crear, copiar y publicar eventos (los registros salen de un
// almacén que reutiliza los soltados), el tap sobre evdev y uinput (entrada/), el cursor sustituto
// y las pantallas.
#include <vector>

#include "entrada/entrada.h"
#include "entrada/rueda.h"
#include "evento.h"
#include "plataforma/eventos.h"
#include "plataforma_propia.h"

namespace plataforma {

namespace {

// Los registros soltados, listos para otro evento; nunca se destruye, porque un programa puede
// soltar los suyos después de los estáticos de la biblioteca.
std::vector<Evento*>& libres() {
  static auto* l = [] {
    auto* v = new std::vector<Evento*>;
    v->reserve(64);
    return v;
  }();
  return *l;
}

Evento* registro() {
  auto& l = libres();
  if (l.empty()) return new Evento();
  Evento* e = l.back();
  l.pop_back();
  *e = Evento();
  return e;
}

Evento* registro(const Evento& fuente) {
  auto& l = libres();
  if (l.empty()) return new Evento(fuente);
  Evento* e = l.back();
  l.pop_back();
  *e = fuente;
  return e;
}

Punto cursor() {
  return entrada::cursorDelProceso().posicion();
}

}  // namespace

namespace interno {

void soltarEvento(Evento* e) {
  if (e != nullptr) libres().push_back(e);
}

}  // namespace interno

EventoPropio crearEvento() {
  Evento* e = registro();
  e->ubicacion = cursor();
  return EventoPropio(e);
}

EventoPropio copiarEvento(const Evento& e) {
  return EventoPropio(registro(e));
}

EventoPropio crearEventoRaton(TipoEvento tipo, Punto donde, int boton) {
  Evento* e = registro();
  e->tipo = tipo;
  e->ubicacion = donde;
  e->campos[campoNumeroBoton] = boton;
  e->campos[campoEstadoClic] = 1;
  return EventoPropio(e);
}

EventoPropio crearEventoTeclado(std::uint16_t codigoTecla, bool abajo) {
  Evento* e = registro();
  e->tipo = abajo ? tipoTeclaAbajo : tipoTeclaArriba;
  e->ubicacion = cursor();
  e->campos[campoCodigoTecla] = codigoTecla;
  return EventoPropio(e);
}

// Los eventos en píxeles existen siempre: el ratón virtual los manda en alta resolución.
bool hayRuedaEnPixeles() {
  return true;
}

EventoPropio crearEventoRuedaPixeles(std::int32_t vertical, std::int32_t horizontal) {
  Evento* e = registro();
  e->tipo = tipoRueda;
  e->ubicacion = cursor();
  e->campos[campoRuedaContinua] = 1;
  entrada::ponerPixeles(*e, entrada::ejeVertical, vertical);
  entrada::ponerPixeles(*e, entrada::ejeHorizontal, horizontal);
  return EventoPropio(e);
}

// Los dos lugares van igual: lo publicado pasa por los taps de la sesión y sale por los
// dispositivos virtuales. Sin ellos (sin acceso) no hay adónde mandarlo.
void publicarEvento(LugarTap, const Evento& e) {
  if (entrada::Motor* m = entrada::motorDelProceso()) m->publicar(e);
}

// El cursor sustituto no congela nada al saltar: no hay intervalo que poner.
void ponerIntervaloSupresion(double) {}

void Tap::habilitar(bool si) const {
  if (impl_) impl_->habilitado = si;
}

bool Tap::habilitado() const {
  return impl_ && impl_->habilitado;
}

FuenteBucle Tap::crearFuente() const {
  if (!impl_) return FuenteBucle();
  auto f = std::make_shared<interno::FuenteImpl>();
  f->tap = impl_;
  return FuenteBucle(std::move(f));
}

void agregarAlBucle(const FuenteBucle& fuente) {
  if (!fuente.impl_) return;
  auto t = fuente.impl_->tap.lock();
  if (!t || t->enBucle) return;
  t->enBucle = true;
  entrada::arrancarDispositivos();
}

Tap crearTap(LugarTap, Colocacion colocacion, OpcionTap opcion, std::uint64_t mascara,
             AlPasar alPasar, void* usuario) {
  if (!entrada::prepararTap()) return Tap();
  auto t = std::make_shared<interno::TapImpl>();
  t->mascara = mascara;
  t->alPasar = alPasar;
  t->usuario = usuario;
  t->soloEscucha = opcion == OpcionTap::soloEscucha;
  entrada::motorDelProceso()->agregarTap(t, colocacion == Colocacion::alPrincipio);
  return Tap(std::move(t));
}

std::uint32_t pantallasEnPunto(Punto p, std::uint32_t max, IdPantalla* ids) {
  return entrada::cursorDelProceso().pantallasEn(p, max, ids);
}

IdPantalla pantallaPrincipal() {
  return entrada::cursorDelProceso().principal();
}

Rect limitesPantalla(IdPantalla id) {
  return entrada::cursorDelProceso().limites(id);
}

void moverCursorA(Punto p) {
  entrada::cursorDelProceso().poner(p);
}

}  // namespace plataforma
