// Lo que escribe en un FILE* lo que se le dé (una sesión, su línea de tiempo), guardado en
// memoria para mirarlo en la prueba.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace pruebas {

template <class F>
std::string escritoPor(F&& escribir) {
  char* datos = nullptr;
  std::size_t tamano = 0;
  std::FILE* f = open_memstream(&datos, &tamano);
  escribir(f);
  std::fclose(f);
  std::string r(datos, tamano);
  std::free(datos);
  return r;
}

}  // namespace pruebas
