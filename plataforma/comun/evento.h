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
  // Sólo del mundo, para un evento del hardware, que se completa al entrar en la cadena (después
  // de los que van delante): toma la posición del cursor (si es un movimiento, tras moverlo) y,
  // si no trae las suyas, las banderas de los modificadores pulsados; un movimiento del ratón es
  // un arrastre si hay un botón pulsado. Lo que baja o suelta un botón, o cambia los
  // modificadores, cuenta para lo pulsado.
  bool deHardware = false;
  bool tomaCursor = false;
  bool mueveCursor = false;
  bool banderasPropias = false;
  bool tipoDelRaton = false;
};

}  // namespace plataforma
