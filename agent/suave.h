// El desplazamiento suave: el estado que comparten la rueda, el animador y la carga de ajustes,
// su reloj y el animador.
#pragma once

#include "plataforma/bucle.h"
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
// El reloj del animador: despierto mientras hay algo pendiente, dormido el resto del tiempo.
extern plataforma::PorProceso<plataforma::Reloj> relojSuave;

// Tope de lo pendiente por eje: así cada paso cabe en los 32 bits del evento que lo lleva.
// Sólo lo alcanza un dispositivo que manda deltas absurdos (más de diez millones de líneas de
// una vez).
inline constexpr double maximoPendientePx = 2147483647.0;

// El intervalo del reloj del animador mientras está despierto.
inline constexpr double ticSuaveS = 1.0 / 60.0;

// La llamada de vuelta del reloj del desplazamiento suave, cada ticSuaveS mientras hay algo
// pendiente.
void ticSuave(plataforma::Reloj* reloj, void* info);

}  // namespace agente
