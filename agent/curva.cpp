#include "agent/curva.h"

namespace agente {

void aplicarCurva(plataforma::Evento&) {
  // La curva propia aún no mueve el puntero: el evento sigue como llegó.
}

}  // namespace agente
