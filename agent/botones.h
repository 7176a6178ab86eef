// Los botones derecho, central, cuarto y quinto: otros clics o acciones.
#pragma once

#include <cstdint>

#include "plataforma/eventos.h"

namespace agente {

// Devuelve el evento (reescrito o no) o nulo para tragarlo.
plataforma::Evento* ramaBotones(plataforma::TipoEvento tipo, plataforma::Evento* evento);

// Una pulsación y suelta de tecla con esas banderas, en el tap del HID y sin marca.
void pulsarTecla(std::uint16_t codigo, plataforma::BanderasEvento banderas);

// Exposé, Dashboard o el escritorio: por el atajo del usuario si lo tiene activo, si no por el
// aviso del Dock.
void avisarDock(const char* nombre, int atajo);

}  // namespace agente
