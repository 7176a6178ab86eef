#include "entrada/rueda.h"

#include <linux/input-event-codes.h>

#include <algorithm>

#include "evento.h"

namespace plataforma::entrada {

const EjeRueda ejeVertical{campoRuedaDelta1, campoRuedaFijo1,  campoRuedaPuntos1,
                           REL_WHEEL,        REL_WHEEL_HI_RES, 1};
const EjeRueda ejeHorizontal{campoRuedaDelta2, campoRuedaFijo2,   campoRuedaPuntos2,
                             REL_HWHEEL,       REL_HWHEEL_HI_RES, -1};

namespace {

// Lo que llega de un programa puede ser cualquier entero de 64 bits: se acota antes de
// multiplicar, muy por encima de lo que mueve una rueda.
constexpr std::int64_t tope = std::int64_t{1} << 40;
std::int64_t acotado(std::int64_t v) {
  return std::clamp(v, -tope, tope);
}

}  // namespace

void ponerMuescas(Evento& e, const EjeRueda& eje, std::int64_t muescas) {
  muescas = acotado(muescas);
  e.campos[eje.lineas] = muescas;
  e.campos[eje.fijo] = muescas * unoEnComaFija;
  e.campos[eje.puntos] = muescas * pixelesPorLineaDeMuesca;
}

void ponerPixeles(Evento& e, const EjeRueda& eje, std::int64_t px) {
  px = acotado(px);
  // Quien sólo lee líneas ve al menos una por cada desplazamiento no nulo.
  std::int64_t lineas = px / pixelesPorLineaGruesa;
  if (lineas == 0 && px != 0) lineas = px > 0 ? 1 : -1;
  e.campos[eje.lineas] = lineas;
  e.campos[eje.fijo] = px * unoEnComaFija / pixelesPorLineaGruesa;
  e.campos[eje.puntos] = px;
}

std::int64_t pixelesDeV120(std::int64_t v120, std::int64_t& medio) {
  const std::int64_t total = acotado(v120) + medio;
  const std::int64_t px = total / v120PorPixel;
  medio = total - px * v120PorPixel;
  return px;
}

std::int64_t v120DeEvento(const Evento& e, const EjeRueda& eje, bool continuo,
                          std::int64_t& restoFijo) {
  if (continuo) return acotado(e.campos[eje.puntos]) * v120PorPixel;
  const std::int64_t total = acotado(e.campos[eje.fijo]) * v120PorLinea + restoFijo;
  const std::int64_t v = total / unoEnComaFija;
  restoFijo = total - v * unoEnComaFija;
  return v;
}

}  // namespace plataforma::entrada
