// El despachador del tap: cada evento del ratón pasa por aquí.
#pragma once

#include "plataforma/eventos.h"

namespace agente {

// Devuelve el mismo evento (cambiado o no) para dejarlo pasar, o nulo para tragarlo.
plataforma::Evento* alPasar(plataforma::ProxyTap proxy, plataforma::TipoEvento tipo,
                            plataforma::Evento* evento, void* usuario);

}  // namespace agente
