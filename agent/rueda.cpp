#include "agent/rueda.h"

#include <algorithm>
#include <cmath>

#include "agent/ajustes.h"
#include "agent/arranque.h"
#include "agent/eventos.h"
#include "agent/suave.h"

namespace agente {

using plataforma::CampoEvento;
using plataforma::Evento;

namespace {

struct Eje {
  CampoEvento lineas, fijo, puntos;
};
constexpr Eje vertical{plataforma::campoRuedaDelta1, plataforma::campoRuedaFijo1,
                       plataforma::campoRuedaPuntos1};
constexpr Eje horizontal{plataforma::campoRuedaDelta2, plataforma::campoRuedaFijo2,
                         plataforma::campoRuedaPuntos2};

// Modo 1: sólo cuenta el signo de la muesca; cada una mueve las líneas fijadas.
Evento* lineasFijas(Evento* e, double dv, double dh) {
  double lineas = aj->lineasPorPaso;
  if (dv != 0) ponerDelta(*e, 1, dv > 0 ? lineas : -lineas);
  if (dh != 0) ponerDelta(*e, 2, dh > 0 ? lineas : -lineas);
  return e;
}

// Un cambio de sentido empieza de cero: lo pendiente y las fracciones del otro sentido sobran.
void acumular(double a, double& pendiente, double& resto, double& lineas) {
  if (a * pendiente < 0) pendiente = resto = lineas = 0;
  pendiente = std::clamp(pendiente + a, -maximoPendientePx, maximoPendientePx);
}

// Modo 2: la muesca se suma a lo pendiente y el animador la paga a partir del próximo tic.
Evento* haciaSuave(Evento* e, double dv, double dh) {
  EstadoSuave& s = *suave;
  if (!hayPixeles()) s.plantillaRueda = plataforma::copiarEvento(*e);
  double pixeles = aj->pixelesPorPaso;
  acumular(dv * pixeles, s.pendienteV, s.restoV, s.lineasV);
  acumular(dh * pixeles, s.pendienteH, s.restoH, s.lineasH);
  relojSuave->ponerProximaFecha(plataforma::ahoraAbsoluto());
  return nullptr;
}

void negarEje(Evento& e, const Eje& eje) {
  // Negación en complemento a dos de 64 bits, sin desbordar con el valor mínimo.
  for (CampoEvento c : {eje.lineas, eje.fijo, eje.puntos}) {
    auto v = static_cast<std::uint64_t>(plataforma::campoEntero(e, c));
    plataforma::ponerCampoEntero(e, c, static_cast<std::int64_t>(~v + 1));
  }
}

Evento* soloInvertir(Evento* e) {
  if (aj->invertirVertical) negarEje(*e, vertical);
  if (aj->invertirHorizontal) negarEje(*e, horizontal);
  return e;
}

}  // namespace

void ponerDelta(Evento& e, int eje, double x) {
  const Eje& t = eje == 1 ? vertical : horizontal;
  // Redondeo lejos del cero: 1,5 da 2 y -1,5 da -2.
  double n = x >= 0 ? std::floor(x + 0.5) : std::ceil(x - 0.5);
  plataforma::ponerCampoEntero(e, t.lineas, static_cast<std::int64_t>(n));
  plataforma::ponerCampoEntero(e, t.fijo, static_cast<std::int64_t>(x * 65536));
  plataforma::ponerCampoEntero(e, t.puntos, static_cast<std::int64_t>(x * 10));
}

Evento* manejarRueda(Evento* e) {
  const Ajustes& a = *aj;
  double dv = static_cast<double>(plataforma::campoEntero(*e, vertical.lineas));
  double dh = static_cast<double>(plataforma::campoEntero(*e, horizontal.lineas));
  if (a.invertirVertical) dv = -dv;
  if (a.invertirHorizontal) dh = -dh;
  bool continua = plataforma::campoEntero(*e, plataforma::campoRuedaContinua) != 0;
  bool conModificador = (plataforma::banderasDe(*e) & mascaraModificadores) != 0;
  // Los trackpads y los desplazamientos con modificador (zoom, horizontal) sólo se invierten.
  if (continua || conModificador || a.modoRueda == vadrilo::modoSistema) return soloInvertir(e);
  if (a.modoRueda == vadrilo::modoLineas) return lineasFijas(e, dv, dh);
  return haciaSuave(e, dv, dh);
}

}  // namespace agente
