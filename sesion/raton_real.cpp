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
    // Un dispositivo preciso: un evento continuo con sus píxeles (el mundo le pone las líneas).
    restoV_ = restoH_ = 0;
    const std::int64_t v = pixelesEnteros(restoPixelesV_, pixeles->first);
    const std::int64_t h = pixelesEnteros(restoPixelesH_, pixeles->second);
    if (v != 0 || h != 0) mundo_.inyectarRuedaEnPixeles(ahora(), v, h);
    return;
  }
  // Una rueda con muescas manda una línea por muesca, cada una su evento.
  const std::int64_t v = enteras(restoV_, muescasV), h = enteras(restoH_, muescasH);
  for (std::int64_t i = 0; i < std::abs(v); ++i) mundo_.inyectarRueda(ahora(), v > 0 ? 1 : -1, 0);
  for (std::int64_t i = 0; i < std::abs(h); ++i) mundo_.inyectarRueda(ahora(), 0, h > 0 ? 1 : -1);
}

void RatonReal::boton(int numero, bool abajo) {
  if (numero < 0 || numero >= sim::botonesDelRaton) return;
  if (abajo ? !pulsados_.insert(numero).second : pulsados_.erase(numero) == 0) return;
  mundo_.inyectarBoton(ahora(), numero, abajo);
}

// El mundo sabe qué está pulsado cuando el movimiento entra: él decide si es un arrastre.
void RatonReal::mover(std::int64_t dx, std::int64_t dy) {
  if (dx == 0 && dy == 0) return;
  mundo_.inyectarMovimiento(ahora(), dx, dy);
}

void RatonReal::modificadores(BanderasEvento banderas) {
  if (banderas == banderas_) return;
  banderas_ = banderas;
  mundo_.inyectarModificadores(ahora(), banderas);
}

void RatonReal::soltarTodo() {
  const std::set<int> pulsados = pulsados_;
  for (int n : pulsados) boton(n, false);
  modificadores(0);
  restoV_ = restoH_ = restoPixelesV_ = restoPixelesH_ = 0;
}

}  // namespace sesion
