// Las globales por proceso: cada una tiene su número de ranura, y cada proceso su fila de
// ranuras, que se llena al primer uso y se vacía al terminar.
#include "plataforma/por_proceso.h"

#include "interior/estado_mundo.h"

namespace plataforma::interno {

RanurasProceso* ranurasActuales = nullptr;

std::size_t nuevaRanura() {
  static std::size_t siguiente = 0;
  return siguiente++;
}

void* crearRanura(std::size_t indice, void* (*crear)(), void (*destruir)(void*)) {
  Proceso& p = procesoActualOAbortar("una global por proceso");
  auto& v = p.ranuras.ranuras;
  if (indice >= v.size()) v.resize(indice + 1);
  if (v[indice].dato == nullptr) v[indice] = Ranura{crear(), destruir};
  return v[indice].dato;
}

}  // namespace plataforma::interno
