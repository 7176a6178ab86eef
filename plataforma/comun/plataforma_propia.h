// Lo que cada plataforma (el mundo simulado, Linux) da a la parte común, que no sabe de ningún
// sistema: el almacén de preferencias del proceso que llama y el destino de los eventos soltados.
#pragma once

namespace plataforma {
class Evento;
}

namespace plataforma::interno {

class AlmacenPreferencias;

// El almacén de preferencias del proceso que llama; `servicio` nombra a quien lo pide, para el
// mensaje si no hay proceso.
AlmacenPreferencias& almacenDelProceso(const char* servicio);
// Un evento que su dueño suelta vuelve al almacén de registros de la plataforma.
void soltarEvento(Evento* e);

}  // namespace plataforma::interno
