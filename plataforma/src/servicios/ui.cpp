// Lo del conjunto de controles que depende del mundo simulado: el panel de abrir, modal para su
// proceso, y la lista de las llamadas diferidas de cada proceso.
#include "plataforma/ui.h"

#include <algorithm>

#include "interior/estado_mundo.h"

namespace plataforma::ui {

namespace {

// Una ejecución modal para su proceso, no el mundo: mientras dura, lo suyo (relojes, llamadas
// diferidas, avisos) espera y el resto de procesos sigue a su hora. Al acabar, lo que le venció
// corre ya, una vez, como al volver el bucle a su modo normal.
class EjecucionModal {
 public:
  explicit EjecucionModal(interno::Proceso& p) : p_(p) { interno::mundo().agenda.bloquear(&p_); }
  ~EjecucionModal() {
    if (interno::EstadoMundo* m = interno::mundoSiHay()) m->agenda.desbloquear(&p_);
  }
  EjecucionModal(const EjecucionModal&) = delete;
  EjecucionModal& operator=(const EjecucionModal&) = delete;

 private:
  interno::Proceso& p_;
};

}  // namespace

int PanelAbrir::ejecutarModal(const std::string& directorio, const std::string&,
                              const std::vector<std::string>& tipos) {
  auto& m = interno::mundo();
  auto& a = m.alrededor;
  interno::Proceso& p = interno::procesoActualOAbortar("ejecutarModal");
  sim::PanelAbrirVisto visto{m.agenda.ahora(), directorio, tipos, carpetas_, multiple_, {}};
  std::optional<std::string> r;
  {
    EjecucionModal modal(p);
    // Sólo se cuenta cuando el tiempo puede pasar con él abierto: si no, abre y cierra en el acto.
    auto anotar = [&](const char* que) {
      m.anotar("panel de abrir", interno::nombreYPid(p) + que + directorio);
    };
    if (a.preguntaPanelAbrir) {
      anotar(" lo abre en ");
      r = a.preguntaPanelAbrir(visto);
      anotar(" cierra el de ");
    } else if (!a.respuestasPanelAbrir.empty()) {
      auto respuesta = std::move(a.respuestasPanelAbrir.front());
      a.respuestasPanelAbrir.pop_front();
      if (respuesta.esperaS > 0) {
        anotar(" lo abre en ");
        m.agenda.correrHasta(m.agenda.ahora() + respuesta.esperaS);
        anotar(" cierra el de ");
      }
      r = std::move(respuesta.ruta);
    }
  }
  visto.elegido = r;
  m.guardar(a.panelesAbrir, std::move(visto));
  nombres_.clear();
  if (!r) return 0;
  nombres_.push_back(*r);
  return respuestaAceptar;
}

}  // namespace plataforma::ui

namespace plataforma::interno {

Diferidas* diferidasDelProceso(const char* servicio, bool exigir) {
  if (exigir) return &procesoActualOAbortar(servicio).diferidas;
  Proceso* p = procesoActual();
  return p != nullptr ? &p->diferidas : nullptr;
}

}  // namespace plataforma::interno
