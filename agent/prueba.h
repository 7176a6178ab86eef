// La prueba de los ajustes del puntero: confirmación y deshacer.
#pragma once

#include "plataforma/bucle.h"

namespace agente {

// La llamada de vuelta del reloj de la prueba del puntero.
void finPrueba(plataforma::Reloj* reloj, void* info);
// El aviso de confirmación del panel.
void confirmarPuntero();

}  // namespace agente
