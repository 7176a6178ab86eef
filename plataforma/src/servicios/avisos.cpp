// El centro de avisos distribuidos: un solo bus por usuario. Publicar agenda una entrega por
// observador para "ahora", detrás de lo ya agendado: nunca se entrega dentro de quien publica.
#include <algorithm>

#include "interior/estado_mundo.h"

namespace plataforma {
namespace interno {
namespace {

class Entrega final : public Agendable {
 public:
  Entrega(const Proceso* destino, std::uint64_t id, std::string nombre,
          std::optional<std::string> objeto)
      : destino_(destino), id_(id), nombre_(std::move(nombre)), objeto_(std::move(objeto)) {}
  // Un proceso dentro de una ejecución modal recibe sus avisos cuando sale de ella.
  const void* dueno() const override { return destino_; }

  void disparar() override {
    std::unique_ptr<Entrega> yo(this);
    EstadoMundo& m = mundo();
    // El observador pudo irse entre la publicación y la entrega.
    auto it = std::find_if(m.observadores.begin(), m.observadores.end(),
                           [&](const Observador& o) { return o.id == id_; });
    if (it == m.observadores.end()) return;
    Observador o = *it;
    if (!o.proceso->vivo || !o.proceso->enBucle) return;
    llamarPrograma(*o.proceso, [&] {
      o.alAviso(o.proceso->centro, o.observador, nombre_, objeto_ ? &*objeto_ : nullptr);
    });
  }

 private:
  const Proceso* destino_;
  std::uint64_t id_;
  std::string nombre_;
  std::optional<std::string> objeto_;
};

CentroProceso& comoProceso(CentroAvisos& c) {
  return static_cast<CentroProceso&>(c);
}

}  // namespace
}  // namespace interno

void CentroAvisos::observar(void* observador, AlAviso alAviso, std::string_view nombre) {
  auto& m = interno::mundo();
  interno::Proceso* p = interno::comoProceso(*this).proceso;
  m.observadores.push_back(
      interno::Observador{p, observador, alAviso, std::string(nombre), m.siguienteObservador++});
}

void CentroAvisos::dejarDeObservar(void* observador, std::string_view nombre) {
  interno::Proceso* p = interno::comoProceso(*this).proceso;
  std::erase_if(interno::mundo().observadores, [&](const interno::Observador& o) {
    return o.proceso == p && o.observador == observador && o.nombre == nombre;
  });
}

void CentroAvisos::dejarDeObservar(void* observador) {
  interno::Proceso* p = interno::comoProceso(*this).proceso;
  std::erase_if(interno::mundo().observadores, [&](const interno::Observador& o) {
    return o.proceso == p && o.observador == observador;
  });
}

void CentroAvisos::publicar(std::string_view nombre, std::optional<std::string_view> objeto) {
  auto& m = interno::mundo();
  interno::Proceso* p = interno::comoProceso(*this).proceso;
  std::optional<std::string> obj;
  if (objeto) obj = std::string(*objeto);
  m.guardar(m.avisos, sim::AvisoVisto{m.agenda.ahora(), p->pid, std::string(nombre), obj});
  m.anotar("aviso", p->nombre + "[" + std::to_string(p->pid) + "] publica " + std::string(nombre) +
                        (obj ? " «" + *obj + "»" : ""));
  for (const auto& o : m.observadores) {
    if (o.nombre != nombre || o.proceso->uid != p->uid) continue;
    auto* e = new interno::Entrega(o.proceso, o.id, o.nombre, obj);
    m.agenda.agendar(*e, m.agenda.ahora());
  }
}

CentroAvisos& centroDistribuido() {
  return interno::procesoActualOAbortar("centroDistribuido").centro;
}

}  // namespace plataforma
