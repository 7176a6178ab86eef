#include "reloj.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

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
  if (const char* ruta = std::getenv(variableRegistro); ruta != nullptr && *ruta != '\0') {
    registro_ = std::fopen(ruta, "w");
    // Por líneas: quien mide lo lee aunque el programa acabe mal.
    if (registro_ != nullptr) std::setvbuf(registro_, nullptr, _IOLBF, 0);
  }
}

Reloj::~Reloj() {
  if (registro_ != nullptr) std::fclose(registro_);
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
  const double ahora = ahoraVirtual();
  // Lo vencido que corre aquí, antes de que despierte el temporizador, también llega tarde.
  if (armado_ && *armado_ <= ahora) contarRetraso("al-dia", ahora);
  correrHasta(ahora);
  planificar();
}

void Reloj::contarRetraso(const char* como, double ahora) {
  if (!armado_ || *armado_ > ahora) {
    if (registro_ != nullptr) std::fprintf(registro_, "%s %.6f -\n", como, pared_());
    return;
  }
  const double retraso = ahora - *armado_;
  ++retrasados_;
  retrasoTotalS_ += retraso;
  retrasoMaximoS_ = std::max(retrasoMaximoS_, retraso);
  const auto cubeta = static_cast<std::size_t>(retraso / cubetaS);
  ++histograma_[std::min(cubeta, histograma_.size() - 1)];
  if (registro_ != nullptr) {
    std::fprintf(registro_, "%s %.6f %.3f\n", como, pared_(), retraso * 1000);
  }
}

void Reloj::despertar() {
  // Quien tiene ocupado el mundo vuelve a planificar al soltarlo.
  if (mundo_ == nullptr || ocupado()) return;
  ++despertares_;
  double ahora = ahoraVirtual();
  if (armado_ && *armado_ > ahora && *armado_ - ahora <= redondeoS) ahora = *armado_;
  contarRetraso("despertar", ahora);
  armado_.reset();
  correrHasta(ahora);
  planificar();
}

Reloj::Retrasos Reloj::retrasos() const {
  Retrasos r;
  r.cuantos = retrasados_;
  r.maximoS = retrasoMaximoS_;
  r.mediaS = retrasados_ > 0 ? retrasoTotalS_ / static_cast<double>(retrasados_) : 0;
  // El percentil es el borde de arriba de su cubeta, nunca más que el máximo visto.
  auto percentil = [&](double q) {
    const auto k = static_cast<std::uint64_t>(std::ceil(q * static_cast<double>(retrasados_)));
    std::uint64_t acumulado = 0;
    for (std::size_t i = 0; i < histograma_.size(); ++i) {
      acumulado += histograma_[i];
      if (acumulado >= std::max<std::uint64_t>(k, 1)) {
        return std::min(static_cast<double>(i + 1) * cubetaS, retrasoMaximoS_);
      }
    }
    return retrasoMaximoS_;
  };
  if (retrasados_ > 0) {
    r.p50S = percentil(0.5);
    r.p99S = percentil(0.99);
  }
  return r;
}

Reloj::Ocupado::Ocupado(Reloj& r) : reloj_(r) {
  ++reloj_.ocupado_;
}

Reloj::Ocupado::~Ocupado() {
  --reloj_.ocupado_;
}

}  // namespace escritorio
