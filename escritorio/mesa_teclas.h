// Cómo enseña la mesa de pruebas una pulsación que llegó a las aplicaciones: los símbolos de sus
// modificadores y el nombre de la tecla, sacado del código virtual del teclado de Mac (ANSI).
#pragma once

#include <cstdint>
#include <string>

namespace escritorio {

// Los modificadores de unas banderas de evento, en el orden de los menús del sistema: ⌃⌥⇧⌘.
std::string simbolosModificadores(std::uint64_t banderas);
// El nombre de una tecla por su código: ← → ↓ ↑, letras y cifras, ↩, ⎋, ⇥, «espacio», F1...;
// «tecla N» si no tiene.
std::string nombreTeclaMac(std::int64_t codigo);
// Las dos cosas juntas, como en un menú: «⌘←».
std::string textoPulsacion(std::int64_t codigo, std::uint64_t banderas);

}  // namespace escritorio
