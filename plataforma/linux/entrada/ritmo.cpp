#include "entrada/ritmo.h"

#include <algorithm>
#include <limits>

namespace plataforma::entrada {

Ritmo::Ritmo(Escritor& escritor, Hora& hora)
    : escritor_(escritor),
      hora_(hora),
      ultimaTransicion_(-std::numeric_limits<double>::infinity()),
      cola_(16) {}

bool Ritmo::puedeSalir(const Marco& m, double ahora) const {
  return !m.transicion || ahora >= ultimaTransicion_ + separacionTransicionesS;
}

void Ritmo::escribir(const Marco& m, double ahora) {
  escritor_.escribir(m);
  if (m.transicion) ultimaTransicion_ = std::max(ahora, hora_.ahora());
}

void Ritmo::meter(const Marco& m, double ahora) {
  // Un botón del ratón de verdad no espera; uno publicado, sí, si el anterior fue hace poco.
  if (cuenta_ == 0 && (!m.sintetico || puedeSalir(m, ahora))) {
    escribir(m, ahora);
    return;
  }
  if (cuenta_ == cola_.size()) {
    std::vector<Marco> mayor(cola_.size() * 2);
    for (std::size_t i = 0; i < cuenta_; ++i) mayor[i] = cola_[(cabeza_ + i) % cola_.size()];
    cola_.swap(mayor);
    cabeza_ = 0;
  }
  cola_[(cabeza_ + cuenta_) % cola_.size()] = m;
  ++cuenta_;
}

void Ritmo::alVencer(double ahora) {
  while (cuenta_ > 0) {
    const Marco& m = cola_[cabeza_];
    if (!puedeSalir(m, ahora)) return;
    escribir(m, ahora);
    cabeza_ = (cabeza_ + 1) % cola_.size();
    --cuenta_;
  }
}

std::optional<double> Ritmo::proxima() const {
  if (cuenta_ == 0) return std::nullopt;
  // Lo primero que espera es siempre una transición: lo demás sale en cuanto le toca.
  return ultimaTransicion_ + separacionTransicionesS;
}

}  // namespace plataforma::entrada
