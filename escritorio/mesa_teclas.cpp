/*
 * Builds the text for a Mac key press from two independent halves: the event flags are tested bit
 * by bit for modifier symbols, and the virtual key code is looked up in a constant table. No state
 * is kept between calls. A code missing from the table still gets a readable fallback, so there is
 * no error result to handle.
 */
#include "mesa_teclas.h"

#include <array>
#include <string_view>

#include "agent/nombres.h"

namespace escritorio {

namespace {

struct Nombre {
  std::int64_t codigo;
  // Points at a string literal, so the table needs no allocation; callers get a std::string copy.
  std::string_view texto;
};

// clang-format off
constexpr Nombre nombres[] = {
  {0, "A"}, {1, "S"}, {2, "D"}, {3, "F"}, {4, "H"}, {5, "G"}, {6, "Z"}, {7, "X"}, {8, "C"},
  {9, "V"}, {11, "B"}, {12, "Q"}, {13, "W"}, {14, "E"}, {15, "R"}, {16, "Y"}, {17, "T"},
  {18, "1"}, {19, "2"}, {20, "3"}, {21, "4"}, {22, "6"}, {23, "5"}, {24, "="}, {25, "9"},
  {26, "7"}, {27, "-"}, {28, "8"}, {29, "0"}, {30, "]"}, {31, "O"}, {32, "U"}, {33, "["},
  {34, "I"}, {35, "P"}, {36, "↩"}, {37, "L"}, {38, "J"}, {39, "'"}, {40, "K"}, {41, ";"},
  {42, "\\"}, {43, ","}, {44, "/"}, {45, "N"}, {46, "M"}, {47, "."}, {48, "⇥"},
  {49, "espacio"}, {50, "`"}, {51, "⌫"}, {53, "⎋"},
  // El teclado numérico.
  {65, "teclado ."}, {67, "teclado *"}, {69, "teclado +"}, {71, "⌧"}, {75, "teclado /"},
  {76, "⌤"}, {78, "teclado -"}, {81, "teclado ="}, {82, "teclado 0"}, {83, "teclado 1"},
  {84, "teclado 2"}, {85, "teclado 3"}, {86, "teclado 4"}, {87, "teclado 5"},
  {88, "teclado 6"}, {89, "teclado 7"}, {91, "teclado 8"}, {92, "teclado 9"},
  // Las de función, que en este teclado no van en orden.
  {122, "F1"}, {120, "F2"}, {99, "F3"}, {118, "F4"}, {96, "F5"}, {97, "F6"}, {98, "F7"},
  {100, "F8"}, {101, "F9"}, {109, "F10"}, {103, "F11"}, {111, "F12"}, {105, "F13"},
  {107, "F14"}, {113, "F15"}, {106, "F16"}, {64, "F17"}, {79, "F18"}, {80, "F19"}, {90, "F20"},
  {114, "ayuda"}, {115, "↖"}, {116, "⇞"}, {117, "⌦"}, {119, "↘"}, {121, "⇟"},
  {123, "←"}, {124, "→"}, {125, "↓"}, {126, "↑"},
};
// clang-format on

}  // namespace

// The order of the tests is the order of the output. Other bits are ignored, and flags with none
// of these four give an empty string.
std::string simbolosModificadores(std::uint64_t banderas) {
  std::string s;
  if (banderas & vadrilo::modControl) s += "⌃";
  if (banderas & vadrilo::modOpcion) s += "⌥";
  if (banderas & vadrilo::modMayusculas) s += "⇧";
  if (banderas & vadrilo::modComando) s += "⌘";
  return s;
}

std::string nombreTeclaMac(std::int64_t codigo) {
  // A linear scan, because the table is not sorted by code: 122 (F1) comes before 120 (F2).
  for (const Nombre& n : nombres) {
    if (n.codigo == codigo) return std::string(n.texto);
  }
  // Code 52 has no entry, for example, and gives "tecla 52".
  return "tecla " + std::to_string(codigo);
}

std::string textoPulsacion(std::int64_t codigo, std::uint64_t banderas) {
  return simbolosModificadores(banderas) + nombreTeclaMac(codigo);
}

}  // namespace escritorio
