// Variables globales de un programa, una copia por proceso. El mundo simulado corre varios
// procesos en un solo espacio de memoria; cada uno empieza con sus globales a cero y las pierde
// al terminar, como un proceso de verdad.
#pragma once

#include <cstddef>
#include <vector>

namespace plataforma {

namespace interno {
struct Ranura {
  void* dato = nullptr;
  void (*destruir)(void*) = nullptr;
};
struct RanurasProceso {
  std::vector<Ranura> ranuras;
};
// Las ranuras del proceso que corre ahora; el mundo las cambia al cambiar de proceso.
extern RanurasProceso* ranurasActuales;
std::size_t nuevaRanura();
void* crearRanura(std::size_t indice, void* (*crear)(), void (*destruir)(void*));
}  // namespace interno

template <class T>
class PorProceso {
 public:
  PorProceso() : indice_(interno::nuevaRanura()) {}
  PorProceso(const PorProceso&) = delete;
  PorProceso& operator=(const PorProceso&) = delete;

  T& operator*() const {
    auto* r = interno::ranurasActuales;
    if (r != nullptr && indice_ < r->ranuras.size() && r->ranuras[indice_].dato != nullptr)
        [[likely]] {
      return *static_cast<T*>(r->ranuras[indice_].dato);
    }
    return *static_cast<T*>(interno::crearRanura(indice_, &crear, &destruir));
  }
  T* operator->() const { return &**this; }

 private:
  static void* crear() { return new T{}; }
  static void destruir(void* p) { delete static_cast<T*>(p); }
  std::size_t indice_;
};

}  // namespace plataforma
