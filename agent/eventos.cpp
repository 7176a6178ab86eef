#include "agent/eventos.h"

namespace agente {

bool hayPixeles() {
  return plataforma::hayRuedaEnPixeles();
}

plataforma::Punto posicionPuntero() {
  plataforma::EventoPropio vacio = plataforma::crearEvento();
  if (!vacio) return {};
  return plataforma::ubicacionDe(*vacio);
}

}  // namespace agente
