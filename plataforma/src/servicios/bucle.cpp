// Los servicios del bucle: relojes, fuentes y correr el bucle del programa.
#include <cstdio>
#include <cstdlib>

#include "interior/estado_mundo.h"

namespace plataforma {

Tiempo ahoraAbsoluto() {
  return interno::mundo().agenda.ahora();
}

Reloj Reloj::crear(Tiempo primeraFecha, Tiempo intervaloS, AlDisparar alDisparar, void* info) {
  interno::Proceso& p = interno::procesoActualOAbortar("Reloj::crear");
  auto impl = std::make_shared<interno::RelojImpl>(&p, primeraFecha, intervaloS, alDisparar, info);
  // This can't be done in the constructor, because the shared_ptr that owns the object doesn't
  // exist until make_shared returns.
  impl->yo = impl;
  return Reloj(std::move(impl));
}

void Reloj::ponerProximaFecha(Tiempo fecha) const {
  // Copies of a Reloj share the same implementation, so a change through one is seen in all. An
  // empty Reloj ignores the changes and answers 0 or false to the queries.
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
  // A process that is no longer alive doesn't take in new clocks.
  if (!p.vivo) return;
  // El bucle retiene el reloj hasta que se invalida o el proceso termina.
  std::erase_if(p.relojes, [](const auto& r) { return !r->valido(); });
  p.relojes.push_back(reloj.impl_);
  reloj.impl_->agregado();
}

void correrBucle() {
  interno::Proceso& p = interno::procesoActualOAbortar("correrBucle");
  // Only a process with its own thread can stay in the loop; calling from elsewhere is a
  // programming error and aborts with a message.
  if (!p.hilo) {
    std::fprintf(stderr, "plataforma: correrBucle fuera del hilo de un programa\n");
    std::abort();
  }
  interno::quedarseEnBucle(p);
}

}  // namespace plataforma
