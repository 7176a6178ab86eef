// El animador: cada tic paga una parte fija de lo pendiente (caída exponencial), así que el
// desplazamiento empieza rápido y frena. Con la constante de tiempo tau = duración / 3, tres
// constantes caben en la duración fijada: a su final queda e^-3, un 5 % de la muesca.
//
//   despierto --(ambos pendientes < 0,5 px al final de un tic)--> dormido (fecha + 1e9 s)
//   dormido   --(muesca de rueda en modo suave: fecha = ahora)--> despierto (cada 1/60 s)
#include "agent/suave.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "agent/ajustes.h"
#include "agent/arranque.h"
#include "agent/eventos.h"
#include "agent/nombres.h"

namespace agente {

plataforma::PorProceso<EstadoSuave> suave;
plataforma::PorProceso<plataforma::Reloj> relojSuave;

namespace {

constexpr double pasoMinimoPx = 1.0;  // por debajo la cola de la caída se eternizaría
constexpr double umbralParadaPx = 0.5;
constexpr double pixelesPorLinea = 10.0;

// Las fracciones sumadas tic a tic en coma flotante quedan a unos 1e-15 de un entero: sin esta
// tolerancia una muesca de 60 px entregaría 59 y arrastraría 0,9999999999999993.
constexpr double tolerancia = 1e-9;

// Enteros de una cantidad, hacia cero, con la tolerancia de arriba. Lo pendiente tiene tope,
// así que los píxeles siempre caben; las líneas sin plantilla pueden crecer sin fin, y por eso
// se satura en vez de caer en una conversión indefinida.
std::int32_t enteros(double x) {
  x += x >= 0 ? tolerancia : -tolerancia;
  constexpr double maximo = std::numeric_limits<std::int32_t>::max();
  constexpr double minimo = std::numeric_limits<std::int32_t>::min();
  if (!(x < maximo)) return std::numeric_limits<std::int32_t>::max();
  if (!(x > minimo)) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(x);
}

double paso(double p, double k) {
  if (std::fabs(p) <= pasoMinimoPx) return p;
  double s = p * k;
  if (std::fabs(s) < pasoMinimoPx) s = p > 0 ? pasoMinimoPx : -pasoMinimoPx;
  return s;
}

// Descuenta el paso de lo pendiente y devuelve los píxeles enteros; la fracción se arrastra.
std::int32_t pagar(double& pendiente, double& resto, double k) {
  double s = paso(pendiente, k);
  pendiente -= s;
  double total = s + resto;
  std::int32_t w = enteros(total);
  resto = total - w;
  return w;
}

void marcarYPublicar(plataforma::Evento& e) {
  // Si el evento vacío no se puede crear, el nuevo se queda con la posición con que nació.
  if (plataforma::EventoPropio vacio = plataforma::crearEvento()) {
    plataforma::ponerUbicacion(e, plataforma::ubicacionDe(*vacio));
  }
  plataforma::ponerCampoEntero(e, plataforma::campoDatosUsuario, vadrilo::marcaVadrilo);
  plataforma::publicarEvento(plataforma::LugarTap::sesion, e);
}

void publicarPixeles(std::int32_t v, std::int32_t h) {
  plataforma::EventoPropio e = plataforma::crearEventoRuedaPixeles(v, h);
  if (e) marcarYPublicar(*e);
}

// Sin rueda en píxeles (10.4): diez píxeles por línea, en copias de la última muesca real.
void publicarLineas(EstadoSuave& s, std::int32_t v, std::int32_t h) {
  s.lineasV += v / pixelesPorLinea;
  s.lineasH += h / pixelesPorLinea;
  std::int32_t lv = enteros(s.lineasV);
  std::int32_t lh = enteros(s.lineasH);
  if ((lv == 0 && lh == 0) || !s.plantillaRueda) return;
  s.lineasV -= lv;
  s.lineasH -= lh;
  plataforma::EventoPropio e = plataforma::copiarEvento(*s.plantillaRueda);
  if (!e) return;
  plataforma::ponerCampoEntero(*e, plataforma::campoRuedaDelta1, lv);
  plataforma::ponerCampoEntero(*e, plataforma::campoRuedaDelta2, lh);
  marcarYPublicar(*e);
}

}  // namespace

void ticSuave(plataforma::Reloj*, void*) {
  EstadoSuave& s = *suave;
  double tauS = aj->duracionSuaveMs / 1000.0 / 3.0;
  double k = 1.0 - std::exp(-ticSuaveS / tauS);
  std::int32_t wv = pagar(s.pendienteV, s.restoV, k);
  std::int32_t wh = pagar(s.pendienteH, s.restoH, k);
  if (wv != 0 || wh != 0) {
    if (hayPixeles()) {
      publicarPixeles(wv, wh);
    } else {
      publicarLineas(s, wv, wh);
    }
  }
  if (std::fabs(s.pendienteV) < umbralParadaPx && std::fabs(s.pendienteH) < umbralParadaPx) {
    s.pendienteV = s.pendienteH = 0;
    relojSuave->ponerProximaFecha(plataforma::ahoraAbsoluto() + dormidoS);
  }
}

}  // namespace agente
