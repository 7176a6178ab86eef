// El estado del desplazamiento suave que comparten la rueda, el animador y la carga de ajustes.
#pragma once

#include "plataforma/eventos.h"
#include "plataforma/por_proceso.h"

namespace agente {

struct EstadoSuave {
  double pendienteV = 0, pendienteH = 0;    // píxeles aún por desplazar, con signo
  double restoV = 0, restoH = 0;            // fracción de píxel que pasa de un tic al siguiente
  double lineasV = 0, lineasH = 0;          // fracción de línea, sólo sin rueda en píxeles
  plataforma::EventoPropio plantillaRueda;  // copia del último evento de rueda, sin píxeles
};

extern plataforma::PorProceso<EstadoSuave> suave;

// Tope de lo pendiente por eje, en píxeles: así cada paso cabe en los 32 bits del evento que lo
// lleva. Sólo lo alcanza un dispositivo que manda deltas absurdos (más de diez millones de
// líneas de una vez).
inline constexpr double maximoPendiente = 2147483647.0;

}  // namespace agente
