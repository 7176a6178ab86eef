// Las señales entre procesos del mundo: ningún programa nuestro instala manejadores, así que
// toda señal (salvo la 0, que sólo pregunta) termina al que la recibe.
#include <memory>
#include <string>

#include "estado_mundo.h"
#include "launchd.h"

namespace plataforma {
namespace interno {
namespace {

// La señal a quien está corriendo (a sí mismo, o a quien espera a que arranque otro programa)
// no puede cortarlo a media llamada: llega en cuanto el mundo vuelve a tener el turno.
class SenalDiferida final : public Agendable {
 public:
  SenalDiferida(int pid, int numero) : pid_(pid), numero_(numero) {}
  void disparar() override {
    std::unique_ptr<SenalDiferida> yo(this);
    EstadoMundo& m = mundo();
    if (Proceso* p = m.buscar(pid_)) m.terminar(*p, numero_);
  }

 private:
  int pid_, numero_;
};

bool corriendo(const Proceso& p) {
  return &p == procesoActual() || (p.hilo && !p.hilo->acabado && !p.enBucle);
}

std::string remitenteLegible(const EstadoMundo& m, int remitente) {
  if (remitente == 0) return "";
  const Proceso* p = m.buscar(remitente);
  return " de " + (p != nullptr ? nombreYPid(*p) : std::to_string(remitente));
}

}  // namespace

int enviarSenal(EstadoMundo& m, int remitente, int pid, int numero) {
  Proceso* p = m.buscar(pid);
  if (p == nullptr || numero < 0 || numero > 31) return -1;
  m.guardar(m.senales, sim::SenalVista{m.agenda.ahora(), remitente, pid, numero});
  if (numero == 0) return 0;  // sólo pregunta si existe
  m.anotar("señal",
           std::to_string(numero) + " a " + nombreYPid(*p) + remitenteLegible(m, remitente));
  // Ningún programa nuestro instala manejadores: toda señal lo termina.
  if (corriendo(*p)) {
    m.agenda.agendar(*new SenalDiferida(pid, numero), m.agenda.ahora());
  } else {
    m.terminar(*p, numero);
  }
  return 0;
}

}  // namespace interno

}  // namespace plataforma
