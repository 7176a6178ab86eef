// Los botones derecho, central, cuarto y quinto: otros clics o acciones.
#pragma once

#include "plataforma/eventos.h"

namespace agente {

// Devuelve el evento (reescrito o no) o nulo para tragarlo.
plataforma::Evento* ramaBotones(plataforma::TipoEvento tipo, plataforma::Evento* evento);

}  // namespace agente
