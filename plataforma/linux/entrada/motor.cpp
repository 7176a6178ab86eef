/*
 * Takes events from mouse frames, departing mice, modifier changes and programs through the chain
 * of taps and on to the emitter. Frames come back through meter into the pacer, and rearmar keeps
 * one clock set to the pacer's next time. Published events and shortcuts share a ring, so they
 * leave in the order they were queued. The ring is drained once the running tap call returns, or
 * else when the loop's current callback ends.
 */
#include "entrada/motor.h"

namespace plataforma::entrada {

namespace {

// Mask 6 (bits 1 and 2) accepts types 1 and 2. Types from 64 up are refused first, because
// shifting a 64-bit value that far is undefined.
bool quiere(const interno::TapImpl& t, TipoEvento tipo) {
  return tipo < 64 && (t.mascara & (std::uint64_t{1} << tipo)) != 0;
}

}  // namespace

Motor::Motor(Escritor& escritor, Entorno& entorno, Cursor& cursor)
    : escritor_(escritor),
      entorno_(entorno),
      cursor_(cursor),
      emisor_(*this),
      ritmo_(escritor, entorno),
      pendientes_(8) {
  taps_.reserve(4);
}

void Motor::agregarTap(std::shared_ptr<interno::TapImpl> tap, bool alPrincipio) {
  taps_.insert(alPrincipio ? taps_.begin() : taps_.end(), std::move(tap));
}

void Motor::meter(const Marco& m) {
  ritmo_.meter(m, entorno_.ahora());
  rearmar();
}

void Motor::rearmar() {
  const std::optional<double> p = ritmo_.proxima();
  // armado_ is empty both before the first arming and when armed to sleep; armadoSabido_ tells the
  // two apart.
  if (armadoSabido_ && p == armado_) return;
  entorno_.armarRitmo(p);
  armado_ = p;
  armadoSabido_ = true;
}

void Motor::alVencerRitmo() {
  ritmo_.alVencer(entorno_.ahora());
  // El reloj ya disparó: se vuelve a poner siempre, a la siguiente hora o a dormir.
  armadoSabido_ = false;
  rearmar();
}

Evento* Motor::pasarPorTaps(Evento* e) {
  // By index, since a tap's call may add another tap and reallocate the vector.
  for (std::size_t i = 0; i < taps_.size(); ++i) {
    interno::TapImpl& t = *taps_[i];
    if (!t.habilitado || !t.enBucle || t.alPasar == nullptr || !quiere(t, e->tipo)) continue;
    ++despachando_;
    Evento* r = t.alPasar(ProxyTap{&t}, e->tipo, e, t.usuario);
    --despachando_;
    if (t.soloEscucha) continue;
    if (r == nullptr) return nullptr;
    // The replacement is copied into e, so later taps see the change and are chosen by the new
    // type.
    if (r != e) *e = *r;
  }
  return e;
}

void Motor::despachar(Evento& e, bool sintetico) {
  if (Evento* r = pasarPorTaps(&e)) {
    emisor_.emitir(*r, sintetico);
  } else if (!sintetico) {
    // A swallowed real event still reaches the emitter for its movement; a swallowed published one
    // leaves no trace.
    emisor_.moverTragado(e);
  }
  // Lo publicado durante la llamada sale ahora, detrás de lo que devolvió.
  if (despachando_ == 0) vaciarPublicados();
}

void Motor::alMarco(EstadoRaton& estado, const input_event* marco, std::size_t n) {
  traducirMarco(estado, marco, n, banderas_, cursor_, traduccion_);
  for (std::size_t i = 0; i < traduccion_.eventos; ++i) despachar(traduccion_.evento[i], false);
  emisor_.pasar(traduccion_.pasante.data(), traduccion_.pasantes);
  emisor_.cerrar();
}

void Motor::alIrse(EstadoRaton& estado) {
  soltarLoPulsado(estado, banderas_, cursor_, traduccion_);
  for (std::size_t i = 0; i < traduccion_.eventos; ++i) despachar(traduccion_.evento[i], false);
  emisor_.pasar(traduccion_.pasante.data(), traduccion_.pasantes);
  emisor_.cerrar();
}

void Motor::ponerModificadores(BanderasEvento banderas) {
  if (banderas == banderas_) return;
  banderas_ = banderas;
  // Starts from a blank event, as taps may have altered the previous one in place.
  banderasCambiadas_ = Evento{};
  banderasCambiadas_.tipo = tipoBanderasCambiadas;
  banderasCambiadas_.banderas = banderas;
  banderasCambiadas_.ubicacion = cursor_.posicion();
  despachar(banderasCambiadas_, false);
  emisor_.cerrar();
}

Motor::Pendiente& Motor::encolar() {
  // A full ring doubles and is unrolled from its head: with 8 slots and head 5, slot 5 moves to 0
  // and slot 4 to 7. The returned reference holds only until the next encolar.
  if (cuenta_ == pendientes_.size()) {
    std::vector<Pendiente> mayor(pendientes_.size() * 2);
    for (std::size_t i = 0; i < cuenta_; ++i) {
      mayor[i] = pendientes_[(cabeza_ + i) % pendientes_.size()];
    }
    pendientes_.swap(mayor);
    cabeza_ = 0;
  }
  Pendiente& p = pendientes_[(cabeza_ + cuenta_) % pendientes_.size()];
  ++cuenta_;
  return p;
}

void Motor::programar() {
  // Dentro de la llamada de un tap, o ya vaciando, se vacía al volver; si no, tras la llamada del
  // bucle que corre ahora (un reloj).
  if (despachando_ > 0 || vaciando_ || programado_) return;
  programado_ = true;
  entorno_.alAcabarLlamada(&Motor::vaciarDesdeBucle, this);
}

void Motor::publicar(const Evento& e) {
  Pendiente& p = encolar();
  p.evento = e;
  p.esAtajo = false;
  programar();
}

void Motor::teclear(TeclaEvdev t) {
  Pendiente& p = encolar();
  p.esAtajo = true;
  p.atajo = t;
  programar();
}

void Motor::vaciarPublicados() {
  // despachar calls back in here during the loop below; the outer loop picks up whatever was
  // added, keeping the order.
  if (vaciando_) return;
  vaciando_ = true;
  while (cuenta_ > 0) {
    Pendiente& p = pendientes_[cabeza_];
    const bool esAtajo = p.esAtajo;
    const TeclaEvdev atajo = p.atajo;
    // Se copia antes de soltar su sitio: lo que se publique mientras pasa puede mover el anillo.
    if (!esAtajo) publicado_ = p.evento;
    cabeza_ = (cabeza_ + 1) % pendientes_.size();
    --cuenta_;
    if (esAtajo) {
      emisor_.teclear(atajo);
    } else {
      despachar(publicado_, true);
    }
  }
  vaciando_ = false;
}

void Motor::vaciarDesdeBucle(void* yo) {
  auto* m = static_cast<Motor*>(yo);
  // Cleared first, so that a later publication can schedule another pass.
  m->programado_ = false;
  m->vaciarPublicados();
  m->emisor_.cerrar();
}

}  // namespace plataforma::entrada
