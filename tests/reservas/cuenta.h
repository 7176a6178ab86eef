// La cuenta de reservas de memoria del programa de pruebas de reservas: el operador new global
// está sustituido por uno que cuenta cada llamada, en cualquier hilo.
#pragma once

#include <cstdint>

namespace pruebas {

std::uint64_t reservasHechas();

// Cuántas reservas hace f. Nada de GoogleTest dentro: sus mensajes también reservan.
template <class F>
std::uint64_t reservasDe(F&& f) {
  const std::uint64_t antes = reservasHechas();
  f();
  return reservasHechas() - antes;
}

}  // namespace pruebas
