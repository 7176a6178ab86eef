// Lo que cada plataforma (el mundo simulado, Linux) da a la parte común, que no sabe de ningún
// sistema: el almacén de preferencias y las llamadas diferidas del proceso que llama, y el destino
// de los eventos soltados.
#pragma once

#include "diferidas.h"

namespace plataforma {
class Evento;
}

namespace plataforma::interno {

class AlmacenPreferencias;

// El almacén de preferencias del proceso que llama; `servicio` nombra a quien lo pide, para el
// mensaje si no hay proceso.
AlmacenPreferencias& almacenDelProceso(const char* servicio);
// Las llamadas diferidas del proceso que llama. Sin proceso, con `exigir` no vuelve (el mensaje
// nombra el servicio) y si no, nulo.
Diferidas* diferidasDelProceso(const char* servicio, bool exigir);
// Un evento que su dueño suelta vuelve al almacén de registros de la plataforma.
void soltarEvento(Evento* e);

}  // namespace plataforma::interno
