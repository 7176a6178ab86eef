// Carga de módulos del disco para los programas y paneles de los paquetes instalados.
#pragma once

#include <string>

#include "launchd.h"

namespace plataforma::interno {

// La dirección de un símbolo del módulo de esa ruta, que se abre la primera vez (si es un ELF de
// esta máquina y el archivo tiene todo lo que su cabecera dice cargar); nula si no se pudo abrir
// o no lo tiene, y entonces motivo dice por qué (con la ruta legible).
void* simboloDeModulo(EstadoMundo& m, const std::string& ruta, const char* simbolo,
                      std::string& motivo);
// El ejecutable que nombra el Info.plist de un paquete es un archivo de su Contents/MacOS: un
// nombre solo, no un camino que lleve a otro sitio (y un NUL lo cortaría en otro al abrirlo).
bool esNombreDeEjecutable(const std::string& nombre);
// Cierra todos: sólo cuando ya no queda ningún proceso ni panel que use su código.
void descargarModulos(EstadoMundo& m);

}  // namespace plataforma::interno
