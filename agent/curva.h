// La curva de aceleración propia del puntero.
#pragma once

#include "plataforma/eventos.h"

namespace agente {

// Cambia el movimiento del evento según la curva y mueve el cursor allí.
void aplicarCurva(plataforma::Evento& evento);

}  // namespace agente
