// Lo del conjunto de controles que depende del mundo simulado: el panel de abrir, modal para su
// proceso, y las llamadas diferidas del bucle principal de cada proceso.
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

namespace {

using interno::Diferida;

std::vector<std::shared_ptr<Diferida>>& diferidas() {
  return interno::procesoActualOAbortar("llamarDespues").diferidas;
}

void alVencer(Reloj*, void* info) {
  auto* d = static_cast<Diferida*>(info);
  auto& lista = diferidas();
  auto it = std::find_if(lista.begin(), lista.end(), [&](const auto& x) { return x.get() == d; });
  if (it == lista.end()) return;
  std::shared_ptr<Diferida> guarda = *it;
  lista.erase(it);
  enviar(guarda->objetivo, guarda->selector, guarda->arg);
}

}  // namespace

void llamarDespues(Objeto* objetivo, Selector s, Objeto* arg, double retrasoS) {
  auto d = std::make_shared<Diferida>(Diferida{objetivo, s, arg, Reloj()});
  d->reloj = Reloj::crear(ahoraAbsoluto() + retrasoS, 0, alVencer, d.get());
  agregarAlBucle(d->reloj);
  diferidas().push_back(std::move(d));
}

void cancelarLlamadas(Objeto* objetivo, Selector s, Objeto* arg) {
  std::erase_if(diferidas(), [&](const std::shared_ptr<Diferida>& d) {
    bool es = d->objetivo == objetivo && d->selector == s && d->arg == arg;
    if (es) d->reloj.invalidar();
    return es;
  });
}

void cancelarLlamadas(Objeto* objetivo) {
  if (interno::procesoActual() == nullptr) return;
  std::erase_if(diferidas(), [&](const std::shared_ptr<Diferida>& d) {
    bool es = d->objetivo == objetivo;
    if (es) d->reloj.invalidar();
    return es;
  });
}

}  // namespace plataforma::ui
