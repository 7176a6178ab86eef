// Lo que hay en el archivo de cuentas de libvadrilo-cuenta-reservas.so: el proceso medido suma,
// quien mide lee (con cargas atómicas: el otro proceso escribe a la vez). Mientras quien mide
// tiene `trazar` a 1, cada reserva deja además su pila en la salida de errores del medido (las
// primeras 20), para saber de dónde viene una que no debería estar.
#pragma once

#include <cstdint>

struct CuentaReservas {
  std::uint64_t nuevos = 0;   // operator new, todas sus formas
  std::uint64_t mallocs = 0;  // malloc, calloc, realloc y los alineados
  std::uint32_t trazar = 0;
  std::uint32_t trazadas = 0;
};
