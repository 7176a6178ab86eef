#include "agent/botones.h"

namespace agente {

plataforma::Evento* ramaBotones(plataforma::TipoEvento, plataforma::Evento* evento) {
  // Los botones aún no tienen acciones: todo pasa tal cual.
  return evento;
}

}  // namespace agente
