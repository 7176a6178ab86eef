/*
 * Gives access to a preferences store with its own folder and host id, forwarding reads, writes
 * and synchronisation to the internal implementation after turning the application name into a
 * domain.
 */
#include "mundo/almacen_aparte.h"

#include "almacen_preferencias.h"

namespace sim {

namespace interno = plataforma::interno;

// Defined here so that the public header can name the state without including the internal store.
struct AlmacenAparte::Estado {
  interno::AlmacenPreferencias almacen;
};

namespace {
// Reads, writes and synchronisation share this conversion, so the same app reaches the same domain
// in the three.
interno::Dominio dominio(std::string_view app) {
  return interno::Dominio{app, false};
}
}  // namespace

AlmacenAparte::AlmacenAparte(std::filesystem::path carpeta, std::string idHost)
    : estado_(new Estado{interno::AlmacenPreferencias(std::move(carpeta), std::move(idHost))}) {}
AlmacenAparte::~AlmacenAparte() = default;

std::optional<plataforma::Valor> AlmacenAparte::copiar(std::string_view app,
                                                       std::string_view clave) {
  return estado_->almacen.copiar(dominio(app), clave);
}

void AlmacenAparte::poner(std::string_view app, std::string_view clave,
                          std::optional<plataforma::Valor> valor) {
  estado_->almacen.poner(dominio(app), clave, std::move(valor));
}

bool AlmacenAparte::sincronizar(std::string_view app) {
  return estado_->almacen.sincronizar(dominio(app));
}

}  // namespace sim
