// El sistema HID: la aceleración del ratón.
#include <cstdio>

#include "interior/estado_mundo.h"
#include "plataforma/hid.h"

namespace plataforma {

// A result of 0 means the opening failed; ponerAceleracionHid turns that connection into code -1.
ConexionHid abrirEstadoEventos() {
  auto& a = interno::mundo().alrededor;
  if (!a.hidSeAbre) return 0;
  return ++a.conexiones;
}

int ponerAceleracionHid(ConexionHid conexion, const char* clave, double aceleracion) {
  auto& m = interno::mundo();
  // A null connection fails before the configured answer is consulted.
  int codigo = conexion == 0 ? -1 : m.alrededor.hidRespuesta;
  interno::Proceso* quien = interno::procesoActual();
  // Rejected attempts are stored too, with their code, and pid 0 stands for a call made outside
  // any process.
  m.guardar(
      m.alrededor.aceleraciones,
      sim::AceleracionPuesta{m.agenda.ahora(), quien ? quien->pid : 0, clave, aceleracion, codigo});
  char texto[96];
  std::snprintf(texto, sizeof texto, "%s = %.2f (%s)", clave, aceleracion,
                codigo == 0 ? "aplicada" : "rechazada");
  m.anotar("hid", texto);
  return codigo;
}

void cerrarEstadoEventos(ConexionHid) {}

}  // namespace plataforma
