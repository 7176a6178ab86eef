#include "agent/suave.h"

#include "agent/suave_estado.h"

namespace agente {

plataforma::PorProceso<EstadoSuave> suave;

void ticSuave(plataforma::Reloj*, void*) {
  // Nada lo despierta todavía: la rueda aún no entrega píxeles al animador.
}

}  // namespace agente
