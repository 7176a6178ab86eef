// La curva propia. Con la aceleración del sistema a −1 (lineal) los deltas llegan sin
// acelerar; cada evento se escala por una ganancia que depende de su velocidad:
//
//   g(v) = min(tope, sens · (1 + acel · max(0, v − umbral)^exp))
//
// Por debajo del umbral el puntero va a la ganancia base: los movimientos finos no se
// aceleran. Las fracciones de píxel se arrastran de evento en evento, así que muchos
// movimientos lentos suman lo mismo que uno rápido a la misma ganancia.
#include "agent/curva.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace agente {

using plataforma::Punto;

namespace {

struct Restos {
  double x = 0, y = 0;  // fracciones de píxel aún sin mover; nunca se ponen a cero
};
plataforma::PorProceso<Restos> restos;

// Un movimiento absurdo (un dispositivo roto) no cabe en el campo de 64 bits: se satura.
std::int64_t entero64(double x) {
  constexpr double maximo = 9223372036854775807.0;  // 2^63, ya fuera del rango
  if (std::isnan(x)) return 0;
  if (x >= maximo) return std::numeric_limits<std::int64_t>::max();
  if (x < -maximo) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(x);
}

// Los medios se redondean siempre hacia +∞: -0,5 da 0 y 0,5 da 1.
double enteroConResto(double a, double& resto) {
  double n = std::floor(a + 0.5);
  resto = a - n;
  return n;
}

// El destino se queda en una pantalla: la que lo contiene, si no la del evento, si no la
// principal, recortado a su último píxel.
Punto dentroDeUnaPantalla(Punto p, Punto l) {
  plataforma::IdPantalla id = 0;
  if (plataforma::pantallasEnPunto(p, 1, &id) > 0) return p;
  if (plataforma::pantallasEnPunto(l, 1, &id) == 0) id = plataforma::pantallaPrincipal();
  plataforma::Rect r = plataforma::limitesPantalla(id);
  float maxX = r.origen.x + r.tamano.ancho - 1.0f;
  float maxY = r.origen.y + r.tamano.alto - 1.0f;
  p.x = std::min(maxX, std::max(p.x, r.origen.x));
  p.y = std::min(maxY, std::max(p.y, r.origen.y));
  return p;
}

}  // namespace

double gananciaCurva(double v, const Ajustes& a) {
  double t = v > a.curvaUmbral ? std::pow(v - a.curvaUmbral, a.curvaExponente) : 0.0;
  double g = a.curvaSensibilidad * (1.0 + a.curvaAceleracion * t);
  return g > a.curvaTope ? a.curvaTope : g;
}

void aplicarCurva(plataforma::Evento& e) {
  double dx = static_cast<double>(plataforma::campoEntero(e, plataforma::campoDeltaX));
  double dy = static_cast<double>(plataforma::campoEntero(e, plataforma::campoDeltaY));
  if (dx == 0 && dy == 0) return;
  double g = gananciaCurva(std::sqrt(dx * dx + dy * dy), *aj);
  Restos& r = *restos;
  double nx = enteroConResto(dx * g + r.x, r.x);
  double ny = enteroConResto(dy * g + r.y, r.y);
  // Donde estaba antes de su propio movimiento, movido por los píxeles de la curva.
  Punto l = plataforma::ubicacionDe(e);
  Punto p{static_cast<float>(l.x - dx + nx), static_cast<float>(l.y - dy + ny)};
  p = dentroDeUnaPantalla(p, l);
  plataforma::moverCursorA(p);
  plataforma::ponerUbicacion(e, p);
  plataforma::ponerCampoEntero(e, plataforma::campoDeltaX, entero64(nx));
  plataforma::ponerCampoEntero(e, plataforma::campoDeltaY, entero64(ny));
}

}  // namespace agente
