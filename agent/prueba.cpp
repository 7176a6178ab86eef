#include "agent/prueba.h"

namespace agente {

void finPrueba(plataforma::Reloj*, void*) {
  // Nada arma todavía el reloj de la prueba: sigue dormido.
}

void confirmarPuntero() {
  // Reservado: la confirmación del puntero llega con la prueba del puntero.
}

void alCambiarModificadores(const plataforma::Evento&) {
  // Reservado: el acorde de emergencia llega con la prueba del puntero.
}

}  // namespace agente
