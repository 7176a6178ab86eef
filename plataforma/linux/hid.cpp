// La aceleración del ratón en Linux: no hay un mando del sistema que valga en todas partes (la
// pone cada compositor por dispositivo, a través de libinput). abrirEstadoEventos responde 0, el
// fallo que el agente ya espera y anota. El README dice cómo dejar plano en libinput el ratón
// virtual de Vadrilo, para que la curva propia del agente no se sume a la del escritorio.
#include "plataforma/hid.h"

namespace plataforma {

ConexionHid abrirEstadoEventos() {
  return 0;
}

int ponerAceleracionHid(ConexionHid, const char*, double) {
  return -1;
}

void cerrarEstadoEventos(ConexionHid) {}

}  // namespace plataforma
