/*
 * Runs scheduled items in simulated time from a binary heap of pointers, earliest date first. Each
 * item stores its own heap index, which lets it be removed without a search. Firing takes the
 * front item out, moves the clock up to its date and calls it. Due items of a blocked owner are
 * parked in a separate list and return to the heap when the owner's last block is lifted.
 */
#include "planificador.h"

#include <algorithm>
#include <utility>

namespace plataforma::interno {

Agendable::~Agendable() = default;

Planificador::Planificador() {
  monton_.reserve(256);
}

// Equal dates fall back to orden_, so they fire in the order they were scheduled.
bool Planificador::antes(std::size_t i, std::size_t j) const {
  const Agendable* a = monton_[i];
  const Agendable* b = monton_[j];
  if (a->fecha_ != b->fecha_) return a->fecha_ < b->fecha_;
  return a->orden_ < b->orden_;
}

// The stored indices must follow the swap, or quitar would remove the wrong item.
void Planificador::intercambiar(std::size_t i, std::size_t j) {
  std::swap(monton_[i], monton_[j]);
  monton_[i]->indice_ = i;
  monton_[j]->indice_ = j;
}

void Planificador::subir(std::size_t i) {
  while (i > 0) {
    std::size_t padre = (i - 1) / 2;
    if (!antes(i, padre)) return;
    intercambiar(i, padre);
    i = padre;
  }
}

void Planificador::bajar(std::size_t i) {
  for (;;) {
    std::size_t menor = i;
    std::size_t izq = 2 * i + 1;
    std::size_t der = izq + 1;
    if (izq < monton_.size() && antes(izq, menor)) menor = izq;
    if (der < monton_.size() && antes(der, menor)) menor = der;
    if (menor == i) return;
    intercambiar(i, menor);
    i = menor;
  }
}

void Planificador::meter(Agendable& a) {
  a.indice_ = monton_.size();
  monton_.push_back(&a);
  subir(a.indice_);
}

void Planificador::agendar(Agendable& a, double fecha) {
  if (a.agendado()) quitar(a);
  // Lo vencido no hace retroceder el reloj: vence ahora, tras lo ya agendado para ahora.
  a.fecha_ = fecha < ahora_ ? ahora_ : fecha;
  // Rescheduling takes a new number, so the item goes behind others of the same date.
  a.orden_ = siguienteOrden_++;
  meter(a);
}

void Planificador::quitar(Agendable& a) {
  if (a.aparcado_) {
    a.aparcado_ = false;
    std::erase(aparcados_, &a);
    return;
  }
  if (!a.agendado()) return;
  std::size_t i = a.indice_;
  std::size_t ultimo = monton_.size() - 1;
  if (i != ultimo) intercambiar(i, ultimo);
  monton_.pop_back();
  a.indice_ = Agendable::sinIndice;
  if (i < monton_.size()) {
    // The item moved into the gap may come from another branch and be earlier than its new parent:
    // in dates 1,10,2,11,12,3, removing 11 puts 3 under 10, so it must rise.
    bajar(i);
    subir(i);
  }
}

void Planificador::aparcar(Agendable& a) {
  // Must precede the flag, since quitar treats a parked item differently.
  quitar(a);
  a.aparcado_ = true;
  aparcados_.push_back(&a);
}

bool Planificador::bloqueado(const void* dueno) const {
  return dueno != nullptr &&
         std::find(bloqueados_.begin(), bloqueados_.end(), dueno) != bloqueados_.end();
}

// Blocks add up: an owner blocked twice needs two calls to desbloquear.
void Planificador::bloquear(const void* dueno) {
  bloqueados_.push_back(dueno);
}

// Lo apartado vuelve con su fecha y su orden de antes: ya vencido, va delante de lo que vence
// ahora y en el orden en que se agendó.
void Planificador::desbloquear(const void* dueno) {
  auto it = std::find(bloqueados_.begin(), bloqueados_.end(), dueno);
  if (it == bloqueados_.end()) return;
  bloqueados_.erase(it);
  if (bloqueado(dueno)) return;
  std::vector<Agendable*> vuelven;
  std::erase_if(aparcados_, [&](Agendable* a) {
    if (a->dueno() != dueno) return false;
    vuelven.push_back(a);
    return true;
  });
  for (Agendable* a : vuelven) {
    a->aparcado_ = false;
    meter(*a);
  }
}

void Planificador::desbloquearTodos() {
  while (!bloqueados_.empty()) desbloquear(bloqueados_.back());
}

bool Planificador::correrUno(double limite) {
  while (!monton_.empty() && !bloqueados_.empty() && monton_.front()->fecha_ <= limite &&
         bloqueado(monton_.front()->dueno())) {
    aparcar(*monton_.front());
  }
  if (monton_.empty() || monton_.front()->fecha_ > limite) return false;
  Agendable* a = monton_.front();
  // Taken out before firing, so disparar can schedule the same item again.
  quitar(*a);
  // An item dated 5 that was parked until 8 fires at 8; the clock never goes back.
  if (a->fecha_ > ahora_) ahora_ = a->fecha_;
  ++disparos_;
  a->disparar();
  if (trasDisparo_) trasDisparo_();
  return true;
}

// Also fires what those shots schedule within the limit, then leaves the clock at limite even if
// the last shot was earlier.
void Planificador::correrHasta(double limite) {
  while (correrUno(limite)) {
  }
  if (limite > ahora_) ahora_ = limite;
}

}  // namespace plataforma::interno
