// La línea de tiempo de una sesión: todo lo anotado por el mundo, con su hora virtual.
#pragma once

#include <cstdio>

#include "mundo/mundo.h"

namespace sesion {

// Escribe las anotaciones desde la posición dada y devuelve la siguiente por escribir.
std::size_t escribirDesde(const sim::Mundo& m, std::size_t desde, std::FILE* salida);

}  // namespace sesion
