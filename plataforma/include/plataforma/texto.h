// Operaciones de texto del sistema: mayúsculas como las de las cadenas del panel (con las reglas
// de Unicode: "ß" da "SS"), el paso entre UTF-16 y UTF-8, y el paso por los caracteres de un
// texto UTF-8 con lo que mide (el dibujo y la línea de tiempo del mundo).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace plataforma {

std::u16string aMayusculas(std::u16string_view texto);
std::string aUtf8(std::u16string_view texto);
std::u16string aUtf16(std::string_view texto);

// El carácter UTF-8 que empieza en el byte i (dentro del texto): su punto de código y cuántos bytes
// ocupa. Donde ahí no empieza uno válido, valido es falso y ocupa sólo ese byte: cada byte que no
// vale se ve como un carácter de sustitución.
struct CaracterUtf8 {
  char32_t punto;
  std::size_t bytes;
  bool valido;
};
CaracterUtf8 caracterEn(std::string_view utf8, std::size_t i);

// Los caracteres que se ven en un texto UTF-8 ("señal" da 5, no 6), contados como caracterEn.
std::size_t contarCaracteres(std::string_view utf8);

}  // namespace plataforma
