// Lo que se arregla en los bytes de una lista antes de dársela a libplist (su profundidad se
// mira con profundidadAdmisible, en almacen_preferencias.h).
#pragma once

#include <string>
#include <string_view>

namespace plataforma::interno {

// libplist lee un U+0000 de una clave o una cadena como el final del texto, o lo guarda dentro
// y luego aborta el proceso al dar esa clave (una aserción suya). Así que antes de leer, cada
// NUL de los textos pasa a ser lo que la regla de texto_lista.h cambia por U+FFFD: en el XML,
// U+FFFD; en la lista binaria, sin mover nada, U+FFFD en UTF-16 y, en ASCII, el byte 0xFF, que
// no es UTF-8 en ningún sitio y que la lectura arregla igual. En `arreglados` queda la lista
// así (vacía si no había ningún NUL); falso si aún quedaría alguno (objetos binarios que se
// solapan a propósito): esa lista se lee como ilegible.
bool arreglarNulos(std::string_view bytes, std::string& arreglados);

}  // namespace plataforma::interno
