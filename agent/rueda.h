// La rueda: inversión por eje, líneas fijas por muesca o entrega al desplazamiento suave.
#pragma once

#include <cstdint>

#include "agent/nombres.h"
#include "plataforma/eventos.h"

namespace agente {

using vadrilo::mascaraModificadores;

// Devuelve el evento (cambiado o no) o nulo si el desplazamiento suave se lo queda.
plataforma::Evento* manejarRueda(plataforma::Evento* evento);

// Escribe un desplazamiento de x líneas en los tres campos de un eje (1 vertical, otro
// horizontal): líneas redondeadas, 16.16 en coma fija y diez píxeles por línea.
void ponerDelta(plataforma::Evento& evento, int eje, double x);

}  // namespace agente
