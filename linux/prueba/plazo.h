// Esperas con plazo para las pruebas en el invitado: el tiempo allí es de verdad, así que nada
// espera un rato fijo para luego mirar; se espera a que algo llegue, hasta un límite.
#pragma once

#include <chrono>

namespace prueba_linux {

using Reloj = std::chrono::steady_clock;
using Plazo = std::chrono::milliseconds;

// Bajo TCG el invitado va decenas de veces más lento que la máquina: un plazo holgado no alarga
// una prueba que pasa y evita fallos falsos en una máquina cargada.
inline constexpr Plazo plazoPorOmision{10000};

// Milisegundos que quedan hasta el límite, para poll(2): 0 si ya pasó.
inline int milisegundosHasta(Reloj::time_point limite) {
  auto queda = std::chrono::ceil<std::chrono::milliseconds>(limite - Reloj::now()).count();
  return queda > 0 ? static_cast<int>(queda) : 0;
}

}  // namespace prueba_linux
