// El animador del desplazamiento suave.
#pragma once

#include "plataforma/bucle.h"

namespace agente {

// La llamada de vuelta del reloj del desplazamiento suave, cada 1/60 s mientras hay algo
// pendiente.
void ticSuave(plataforma::Reloj* reloj, void* info);

}  // namespace agente
