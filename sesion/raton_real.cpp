#include "raton_real.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace sesion {

namespace {

using namespace plataforma;

// Un gesto enorme de una vez (un dispositivo que se vuelve loco) no llena la cola sin fin.
constexpr std::int64_t muescasPorGesto = 64;

struct TiposBoton {
  TipoEvento bajar, soltar;
};

TiposBoton tiposDe(int n) {
  if (n == 0) return {tipoIzquierdoAbajo, tipoIzquierdoArriba};
  if (n == 1) return {tipoDerechoAbajo, tipoDerechoArriba};
  return {tipoOtroAbajo, tipoOtroArriba};
}

// Acumula la fracción; lo entero sale, lo que sobra espera. Al cambiar de sentido, lo que
// sobraba del otro se olvida: no ha de restar al gesto nuevo.
std::int64_t enteras(double& resto, double cantidad) {
  if (!std::isfinite(cantidad)) return 0;
  if ((resto > 0 && cantidad < 0) || (resto < 0 && cantidad > 0)) resto = 0;
  resto += cantidad;
  const double entera = std::trunc(resto);
  resto -= entera;
  return static_cast<std::int64_t>(
      std::clamp(entera, -double(muescasPorGesto), double(muescasPorGesto)));
}

std::int64_t pixelesEnteros(double& resto, double cantidad) {
  if (!std::isfinite(cantidad)) return 0;
  resto += cantidad;
  const double entera = std::clamp(std::trunc(resto), -1e6, 1e6);
  resto -= entera;
  if (std::abs(resto) >= 1) resto = 0;
  return static_cast<std::int64_t>(entera);
}

}  // namespace

void RatonReal::rueda(double muescasV, double muescasH,
                      std::optional<std::pair<double, double>> pixeles) {
  if (pixeles && (pixeles->first != 0 || pixeles->second != 0)) {
    // Un dispositivo preciso: un evento continuo con sus píxeles y, en las líneas, lo mismo a
    // unos diez píxeles por línea, como el sistema.
    restoV_ = restoH_ = 0;
    const std::int64_t v = pixelesEnteros(restoPixelesV_, pixeles->first);
    const std::int64_t h = pixelesEnteros(restoPixelesH_, pixeles->second);
    if (v == 0 && h == 0) return;
    mundo_.inyectarEvento(ahora(), tipoRueda,
                          {{campoRuedaDelta1, v / 10},
                           {campoRuedaDelta2, h / 10},
                           {campoRuedaFijo1, v * 65536 / 10},
                           {campoRuedaFijo2, h * 65536 / 10},
                           {campoRuedaPuntos1, v},
                           {campoRuedaPuntos2, h},
                           {campoRuedaContinua, 1}},
                          banderas_, std::nullopt);
    return;
  }
  // Una rueda con muescas manda una línea por muesca, cada una su evento.
  const std::int64_t v = enteras(restoV_, muescasV), h = enteras(restoH_, muescasH);
  for (std::int64_t i = 0; i < std::abs(v); ++i)
    mundo_.inyectarRueda(ahora(), v > 0 ? 1 : -1, 0, banderas_);
  for (std::int64_t i = 0; i < std::abs(h); ++i)
    mundo_.inyectarRueda(ahora(), 0, h > 0 ? 1 : -1, banderas_);
}

void RatonReal::boton(int numero, bool abajo) {
  if (numero < 0 || numero >= botonesMaximos) return;
  if (abajo ? !pulsados_.insert(numero).second : pulsados_.erase(numero) == 0) return;
  const TiposBoton t = tiposDe(numero);
  mundo_.inyectar(ahora(), abajo ? t.bajar : t.soltar, {{campoNumeroBoton, numero}}, banderas_);
}

void RatonReal::mover(std::int64_t dx, std::int64_t dy) {
  if (dx == 0 && dy == 0) return;
  TipoEvento tipo = tipoMovido;
  int numero = 0;
  if (pulsados_.count(0) != 0) {
    tipo = tipoIzquierdoArrastrado;
  } else if (pulsados_.count(1) != 0) {
    tipo = tipoDerechoArrastrado;
    numero = 1;
  } else if (!pulsados_.empty()) {
    tipo = tipoOtroArrastrado;
    numero = *pulsados_.begin();
  }
  mundo_.inyectarMovimiento(ahora(), dx, dy, tipo, numero);
}

void RatonReal::modificadores(BanderasEvento banderas) {
  if (banderas == banderas_) return;
  banderas_ = banderas;
  mundo_.inyectar(ahora(), tipoBanderasCambiadas, {}, banderas);
}

void RatonReal::soltarTodo() {
  const std::set<int> pulsados = pulsados_;
  for (int n : pulsados) boton(n, false);
  modificadores(0);
  restoV_ = restoH_ = restoPixelesV_ = restoPixelesH_ = 0;
}

}  // namespace sesion
