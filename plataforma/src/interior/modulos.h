// Carga de módulos del disco para los programas y paneles de los paquetes instalados.
#pragma once

#include <string>

#include "launchd.h"

namespace plataforma::interno {

// La dirección de un símbolo del módulo de esa ruta, que se abre la primera vez; nula si no se
// pudo abrir o no lo tiene, y entonces motivo dice por qué (con la ruta legible).
void* simboloDeModulo(EstadoMundo& m, const std::string& ruta, const char* simbolo,
                      std::string& motivo);
// Cierra todos: sólo cuando ya no queda ningún proceso ni panel que use su código.
void descargarModulos(EstadoMundo& m);

}  // namespace plataforma::interno
