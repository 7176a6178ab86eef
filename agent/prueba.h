// La prueba de los ajustes del puntero: confirmación, deshacer y acorde de emergencia.
#pragma once

#include "plataforma/bucle.h"
#include "plataforma/eventos.h"

namespace agente {

// La llamada de vuelta del reloj de la prueba del puntero.
void finPrueba(plataforma::Reloj* reloj, void* info);
// El aviso de confirmación del panel.
void confirmarPuntero();
// Un evento de modificadores: con Control, Opción, Comando y Mayúsculas a la vez, emergencia.
void alCambiarModificadores(const plataforma::Evento& evento);

}  // namespace agente
