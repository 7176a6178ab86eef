// El registro de un evento, tal como lo guardan la cola y la cadena de taps.
#pragma once

#include <array>
#include <cstdint>

#include "plataforma/eventos.h"

namespace plataforma {

// El registro de un evento: todos los campos enteros en línea, sin memoria aparte.
class Evento {
 public:
  TipoEvento tipo = tipoNulo;
  BanderasEvento banderas = 0;
  Punto ubicacion;
  std::array<std::int64_t, numeroDeCampos> campos{};
  // Sólo del mundo: un evento del hardware toma la posición del cursor al entrar en la cadena,
  // después de los que van delante; si es un movimiento, mueve antes el cursor.
  bool deHardware = false;
  bool mueveCursor = false;
};

}  // namespace plataforma
