// Las órdenes del ratón y del teclado: lo que llega al sistema como eventos.
#include <cstdint>

#include "ordenes.h"
#include "sesion.h"

namespace sesion::lectura {

namespace {

// Un movimiento mayor que todas las pantallas juntas sólo deja el cursor en el borde; con este
// tope y las pantallas dentro de ±1e5 px, las sumas del cursor del mundo siguen siendo exactas.
constexpr std::int64_t movimientoMaximoPx = 1'000'000;
// Lo que cabe en el campo del número de botón: 32 botones.
constexpr std::int64_t botonMaximo = 31;

int movimiento(const std::string& s, const char* que) {
  return static_cast<int>(entero(s, que, -movimientoMaximoPx, movimientoMaximoPx));
}

int numeroBoton(const std::string& s) {
  return enteroInt(s, "el botón", 0, botonMaximo);
}

struct TiposBoton {
  plataforma::TipoEvento bajar, arrastrar, soltar;
};
TiposBoton tiposDe(int n) {
  using namespace plataforma;
  if (n == 0) return {tipoIzquierdoAbajo, tipoIzquierdoArrastrado, tipoIzquierdoArriba};
  if (n == 1) return {tipoDerechoAbajo, tipoDerechoArrastrado, tipoDerechoArriba};
  return {tipoOtroAbajo, tipoOtroArrastrado, tipoOtroArriba};
}

}  // namespace

Hacer ordenRueda(const Palabras& p, Contexto&) {
  // Las muescas van tal cual a los campos de 64 bits del evento (el mundo satura los derivados).
  std::int64_t dv = entero(p[1], "la rueda vertical", minimo64, maximo64), dh = 0;
  std::size_t i = 2;
  if (p.size() > 2 && p[2].find_first_not_of("-0123456789") == std::string::npos) {
    dh = entero(p[2], "la rueda horizontal", minimo64, maximo64);
    i = 3;
  }
  plataforma::BanderasEvento b = 0;
  bool continua = false;
  for (; i < p.size(); ++i) {
    if (p[i] == "continua") {
      continua = true;
    } else {
      b |= modificador(p[i]);
    }
  }
  return [=](Sesion& s) { s.mundo().inyectarRueda(s.mundo().ahora(), dv, dh, b, continua); };
}

Hacer ordenMover(const Palabras& p, Contexto&) {
  int dx = movimiento(p[1], "DX"), dy = movimiento(p[2], "DY");
  return [=](Sesion& s) { s.mundo().inyectarMovimiento(s.mundo().ahora(), dx, dy); };
}

Hacer ordenBoton(const Palabras& p, Contexto&) {
  int n = numeroBoton(p[1]);
  std::string que = p[2];
  if (que != "bajar" && que != "soltar" && que != "clic") {
    throw Fallo{"se esperaba bajar, soltar o clic, no «" + que + "»"};
  }
  return [=](Sesion& s) {
    TiposBoton t = tiposDe(n);
    double ahora = s.mundo().ahora();
    if (que != "soltar") s.mundo().inyectar(ahora, t.bajar, {{plataforma::campoNumeroBoton, n}});
    if (que != "bajar") s.mundo().inyectar(ahora, t.soltar, {{plataforma::campoNumeroBoton, n}});
  };
}

Hacer ordenArrastrar(const Palabras& p, Contexto&) {
  int n = numeroBoton(p[1]), dx = movimiento(p[2], "DX"), dy = movimiento(p[3], "DY");
  return [=](Sesion& s) {
    s.mundo().inyectarMovimiento(s.mundo().ahora(), dx, dy, tiposDe(n).arrastrar, n);
  };
}

Hacer ordenModificadores(const Palabras& p, Contexto&) {
  plataforma::BanderasEvento b = 0;
  for (std::size_t i = 1; i < p.size(); ++i) b |= modificador(p[i]);
  return [=](Sesion& s) {
    s.mundo().inyectar(s.mundo().ahora(), plataforma::tipoBanderasCambiadas, {}, b);
  };
}

}  // namespace sesion::lectura
