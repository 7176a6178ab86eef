// Las globales por proceso en Linux: un programa por proceso, así que una sola fila de ranuras,
// la del proceso, que se llena al primer uso de cada global. No se destruye nunca: al salir, lo
// que había que soltar (lo agarrado, lo pulsado) ya lo soltaron los alTerminar del bucle, y
// destruir las globales del programa tras los estáticos de la plataforma las haría usarlos
// muertos.
#include "plataforma/por_proceso.h"

namespace plataforma::interno {

namespace {
RanurasProceso& ranurasDelProceso() {
  static auto* r = new RanurasProceso;
  return *r;
}
}  // namespace

// Mientras sea nula (antes de los constructores estáticos de esta biblioteca), PorProceso pasa
// por crearRanura, que da la misma fila.
RanurasProceso* ranurasActuales = &ranurasDelProceso();

std::size_t nuevaRanura() {
  static std::size_t siguiente = 0;
  return siguiente++;
}

void* crearRanura(std::size_t indice, void* (*crear)(), void (*destruir)(void*)) {
  auto& v = ranurasDelProceso().ranuras;
  if (indice >= v.size()) v.resize(indice + 1);
  if (v[indice].dato == nullptr) v[indice] = Ranura{crear(), destruir};
  return v[indice].dato;
}

}  // namespace plataforma::interno
