// Operaciones de texto del sistema que el panel usa: mayúsculas como las de sus cadenas (con
// las reglas de Unicode: "ß" da "SS") y el paso entre UTF-16 y UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace plataforma {

std::u16string aMayusculas(std::u16string_view texto);
std::string aUtf8(std::u16string_view texto);
std::u16string aUtf16(std::string_view texto);

}  // namespace plataforma
