/*
 * Answers whether the wheel reports pixels and where the pointer is, and stops the build if the
 * shared modifier bits differ from the system's flags.
 */
#include "agent/eventos.h"

#include "agent/nombres.h"

namespace agente {

// Los bits de modificador compartidos son las banderas del sistema.
static_assert(vadrilo::modBloqMayus == plataforma::banderaBloqMayus &&
              vadrilo::modMayusculas == plataforma::banderaMayusculas &&
              vadrilo::modControl == plataforma::banderaControl &&
              vadrilo::modOpcion == plataforma::banderaOpcion &&
              vadrilo::modComando == plataforma::banderaComando);

bool hayPixeles() {
  return plataforma::hayRuedaEnPixeles();
}

plataforma::Punto posicionPuntero() {
  // A newly created event carries the current pointer location, so no real mouse event is needed.
  plataforma::EventoPropio vacio = plataforma::crearEvento();
  if (!vacio) return {};
  return plataforma::ubicacionDe(*vacio);
}

}  // namespace agente
