// El registro de un evento y lo que se lee y se escribe de él: igual en todas las plataformas.
// Crearlos, publicarlos y soltarlos es de cada una.
#include "evento.h"

#include "plataforma/eventos.h"
#include "plataforma_propia.h"

namespace plataforma {

EventoPropio& EventoPropio::operator=(EventoPropio&& o) noexcept {
  if (this != &o) {
    reset();
    e_ = o.e_;
    o.e_ = nullptr;
  }
  return *this;
}

EventoPropio::~EventoPropio() {
  reset();
}

void EventoPropio::reset() {
  interno::soltarEvento(e_);
  e_ = nullptr;
}

TipoEvento tipoDe(const Evento& e) {
  return e.tipo;
}
void ponerTipo(Evento& e, TipoEvento tipo) {
  e.tipo = tipo;
}

std::int64_t campoEntero(const Evento& e, CampoEvento campo) {
  return campo < numeroDeCampos ? e.campos[campo] : 0;
}

void ponerCampoEntero(Evento& e, CampoEvento campo, std::int64_t valor) {
  if (campo < numeroDeCampos) e.campos[campo] = valor;
}

BanderasEvento banderasDe(const Evento& e) {
  return e.banderas;
}
void ponerBanderas(Evento& e, BanderasEvento banderas) {
  e.banderas = banderas;
}
Punto ubicacionDe(const Evento& e) {
  return e.ubicacion;
}
void ponerUbicacion(Evento& e, Punto p) {
  e.ubicacion = p;
}

}  // namespace plataforma
