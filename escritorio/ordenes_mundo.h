// Las acciones de la ventana sobre el mundo, hechas con la misma orden que las haría un guion:
// así su línea de tiempo es la misma.
#pragma once

#include <string_view>

namespace sesion {
class Sesion;
}

namespace escritorio {

// Corre en la sesión una línea de guion ("agente parar", "acceso si"...). Una línea que el
// guion no aceptaría es un fallo del programa, no del usuario: lanza std::logic_error.
void orden(sesion::Sesion& s, std::string_view linea);

}  // namespace escritorio
