// Los relojes de los procesos sobre la agenda del mundo. Un reloj dormido (fecha muy lejana)
// sólo ocupa su sitio en el montículo: avanzar el reloj virtual no lo toca.
#include <memory>

#include "estado_mundo.h"

namespace plataforma::interno {

RelojImpl::~RelojImpl() {
  if (agendado()) {
    if (EstadoMundo* m = mundoSiHay()) m->agenda.quitar(*this);
  }
}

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

}  // namespace plataforma::interno
