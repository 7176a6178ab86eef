#include "reloj.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "mundo/mundo.h"

namespace escritorio {

namespace {

// Lo más lejos que se arma el temporizador: un reloj dormido del agente vence dentro de 1e9 s,
// que no cabe en sus milisegundos. Al despertar sin nada que hacer se arma otra vez.
constexpr double armadoMaximoS = 24 * 3600;
// Una fecha que sólo se separa de ahora por el redondeo de la resta con la pared ya vence: si no,
// el temporizador despertaría una y otra vez sin que le llegase nunca su hora.
constexpr double redondeoS = 1e-9;

}  // namespace

Reloj::Pared Reloj::paredReal() {
  return [] {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
  };
}

Reloj::Reloj(Pared pared, QObject* padre) : QObject(padre), pared_(std::move(pared)) {
  temporizador_.setSingleShot(true);
  temporizador_.setTimerType(Qt::PreciseTimer);
  connect(&temporizador_, &QTimer::timeout, this, &Reloj::despertar);
}

void Reloj::llevar(sim::Mundo* mundo) {
  mundo_ = mundo;
  temporizador_.stop();
  armado_.reset();
  if (mundo_ == nullptr) return;
  v0_ = mundo_->ahora();
  p0_ = pared_();
  planificar();
}

double Reloj::ahoraVirtual() const {
  return v0_ + (pared_() - p0_);
}

void Reloj::planificar() {
  temporizador_.stop();
  armado_.reset();
  if (mundo_ == nullptr || ocupado()) return;
  std::optional<double> fecha = mundo_->proximaFecha();
  if (!fecha) return;
  armado_ = *fecha;
  double faltaS = std::clamp(*fecha - ahoraVirtual(), 0.0, armadoMaximoS);
  // Hacia arriba: el temporizador no despierta antes de la hora de lo que vence.
  temporizador_.start(faltaS <= redondeoS ? 0 : static_cast<int>(std::ceil(faltaS * 1000)));
}

void Reloj::correrHasta(double t) {
  std::uint64_t antes = mundo_->disparos();
  {
    Ocupado o(*this);
    mundo_->avanzarHasta(t);
  }
  if (mundo_->disparos() != antes && trasPaso_) trasPaso_();
}

void Reloj::ponerAlDia() {
  if (mundo_ == nullptr || ocupado()) return;
  correrHasta(ahoraVirtual());
  planificar();
}

void Reloj::despertar() {
  // Quien tiene ocupado el mundo vuelve a planificar al soltarlo.
  if (mundo_ == nullptr || ocupado()) return;
  ++despertares_;
  double ahora = ahoraVirtual();
  if (armado_ && *armado_ > ahora && *armado_ - ahora <= redondeoS) ahora = *armado_;
  if (armado_ && *armado_ <= ahora) {
    double retraso = ahora - *armado_;
    ++retrasados_;
    retrasoTotalS_ += retraso;
    retrasoMaximoS_ = std::max(retrasoMaximoS_, retraso);
  }
  armado_.reset();
  correrHasta(ahora);
  planificar();
}

Reloj::Retrasos Reloj::retrasos() const {
  Retrasos r;
  r.cuantos = retrasados_;
  r.maximoS = retrasoMaximoS_;
  r.mediaS = retrasados_ > 0 ? retrasoTotalS_ / static_cast<double>(retrasados_) : 0;
  return r;
}

Reloj::Ocupado::Ocupado(Reloj& r) : reloj_(r) {
  ++reloj_.ocupado_;
}

Reloj::Ocupado::~Ocupado() {
  --reloj_.ocupado_;
}

}  // namespace escritorio
