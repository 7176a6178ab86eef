// Relojes del bucle sobre la agenda del mundo. Un reloj dormido (fecha muy lejana) sólo ocupa
// su sitio en el montículo: avanzar el reloj virtual no lo toca.
#include <cstdio>
#include <cstdlib>

#include "interior/mundo_interno.h"

namespace plataforma {
namespace interno {

void RelojImpl::agregado() {
  if (!valido_ || enBucle_) return;
  enBucle_ = true;
  mundo().agenda.agendar(*this, proxima_);
}

void RelojImpl::ponerProxima(Tiempo t) {
  proxima_ = t;
  ++cambios_;
  if (valido_ && enBucle_) mundo().agenda.agendar(*this, t);
}

void RelojImpl::invalidar() {
  if (!valido_) return;
  valido_ = false;
  if (EstadoMundo* m = mundoSiHay()) m->agenda.quitar(*this);
}

void RelojImpl::disparar() {
  if (!valido_ || dueno_ == nullptr || !dueno_->vivo || !dueno_->enBucle) return;
  // El bucle guarda su referencia mientras dispara: la llamada puede soltar la suya.
  std::shared_ptr<RelojImpl> guarda = yo.lock();
  EstadoMundo& m = mundo();
  Tiempo disparo = m.agenda.ahora();
  std::uint64_t antes = cambios_;
  Reloj ref(guarda);
  // Si el programa falla en la llamada, su final invalida este reloj con los demás suyos.
  llamarPrograma(*dueno_, [&] { alDisparar_(&ref, info_); });
  if (!valido_ || cambios_ != antes) return;
  if (intervalo_ <= 0) {
    invalidar();
    return;
  }
  // Como el sistema: la siguiente fecha programada después de ahora, sin ráfagas atrasadas.
  Tiempo siguiente = proxima_ + intervalo_;
  if (siguiente <= disparo) siguiente = disparo + intervalo_;
  proxima_ = siguiente;
  m.agenda.agendar(*this, siguiente);
}

}  // namespace interno

Tiempo ahoraAbsoluto() {
  return interno::mundo().agenda.ahora();
}

Reloj Reloj::crear(Tiempo primeraFecha, Tiempo intervaloS, AlDisparar alDisparar, void* info) {
  interno::Proceso& p = interno::procesoActualOAbortar("Reloj::crear");
  auto impl = std::make_shared<interno::RelojImpl>(&p, primeraFecha, intervaloS, alDisparar, info);
  impl->yo = impl;
  return Reloj(std::move(impl));
}

void Reloj::ponerProximaFecha(Tiempo fecha) const {
  if (impl_) impl_->ponerProxima(fecha);
}
Tiempo Reloj::proximaFecha() const {
  return impl_ ? impl_->proxima() : 0;
}
Tiempo Reloj::intervalo() const {
  return impl_ ? impl_->intervalo() : 0;
}
void Reloj::invalidar() const {
  if (impl_) impl_->invalidar();
}
bool Reloj::valido() const {
  return impl_ && impl_->valido();
}

void agregarAlBucle(const Reloj& reloj) {
  if (!reloj.impl_) return;
  interno::Proceso& p = interno::procesoActualOAbortar("agregarAlBucle");
  if (!p.vivo) return;
  // El bucle retiene el reloj hasta que se invalida o el proceso termina.
  std::erase_if(p.relojes, [](const auto& r) { return !r->valido(); });
  p.relojes.push_back(reloj.impl_);
  reloj.impl_->agregado();
}

}  // namespace plataforma

namespace plataforma::interno {
RelojImpl::~RelojImpl() {
  if (agendado()) {
    if (EstadoMundo* m = mundoSiHay()) m->agenda.quitar(*this);
  }
}
}  // namespace plataforma::interno
