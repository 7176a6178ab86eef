// La rueda: inversión por eje, líneas fijas por muesca o entrega al desplazamiento suave.
#pragma once

#include <cstdint>

#include "plataforma/eventos.h"

namespace agente {

// Control, Opción, Comando y Mayúsculas; el bloqueo de mayúsculas no cuenta.
inline constexpr plataforma::BanderasEvento mascaraModificadores = 0x1E0000;

// Devuelve el evento (cambiado o no) o nulo si el desplazamiento suave se lo queda.
plataforma::Evento* manejarRueda(plataforma::Evento* evento);

// Escribe un desplazamiento de x líneas en los tres campos de un eje (1 vertical, otro
// horizontal): líneas redondeadas, 16.16 en coma fija y diez píxeles por línea.
void ponerDelta(plataforma::Evento& evento, int eje, double x);

}  // namespace agente
