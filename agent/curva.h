// La curva de aceleración propia del puntero.
#pragma once

#include "agent/ajustes.h"
#include "plataforma/eventos.h"

namespace agente {

// La ganancia a una velocidad v (cuentas por evento): sensibilidad × (1 + aceleración × t),
// con t = (v − umbral)^exponente por encima del umbral y 0 por debajo, y tope arriba.
double gananciaCurva(double v, const Ajustes& a);

// Cambia el movimiento del evento según la curva y mueve el cursor allí.
void aplicarCurva(plataforma::Evento& evento);

}  // namespace agente
