// La rueda, en una sola conversión que sirve en los dos sentidos (del ratón agarrado a los
// eventos de la plataforma, y de los eventos al ratón virtual):
//
//   1 línea de la plataforma = 1 muesca = 120 unidades v120 (REL_WHEEL_HI_RES, REL_HWHEEL_HI_RES)
//   1 píxel de la plataforma = 2 unidades v120
//
// Así la muesca suave de 60 px del agente paga justo una muesca. Un evento de muesca lleva sus
// líneas, las mismas en coma fija 16.16 y, en el campo de píxeles, diez por línea, como lo llena
// el sistema en un evento de líneas. Un evento continuo (la fracción de una muesca) lleva sus
// píxeles, y en los campos de líneas su equivalente grueso, a 60 px por línea. Las unidades
// impares (medio píxel) y los restos de la coma fija se arrastran: las sumas salen exactas.
//
// Signos: en vertical, positivo hacia arriba en los dos lados. En horizontal, el eje 2 de la
// plataforma es positivo hacia la izquierda y REL_HWHEEL hacia la derecha: se niega.
#pragma once

#include <cstdint>

#include "plataforma/eventos.h"

namespace plataforma::entrada {

inline constexpr std::int64_t v120PorLinea = 120;
inline constexpr std::int64_t v120PorPixel = 2;
inline constexpr std::int64_t pixelesPorLineaGruesa = v120PorLinea / v120PorPixel;  // 60
inline constexpr std::int64_t pixelesPorLineaDeMuesca = 10;
inline constexpr std::int64_t unoEnComaFija = 65536;

// Un eje: sus tres campos en el evento, sus dos códigos en evdev y el signo que los une.
struct EjeRueda {
  CampoEvento lineas, fijo, puntos;
  std::uint16_t codigo, codigoAlta;  // REL_WHEEL / REL_WHEEL_HI_RES...
  int signo;                         // plataforma = signo · evdev
};
extern const EjeRueda ejeVertical;
extern const EjeRueda ejeHorizontal;

// Unidades v120 de evdev en un eje, con el signo de la plataforma (y al revés: es su propia
// inversa).
inline std::int64_t cambiarSigno(const EjeRueda& eje, std::int64_t v) {
  return eje.signo * v;
}

// Escribe en el evento n muescas enteras de ese eje (n ya con el signo de la plataforma).
void ponerMuescas(Evento& e, const EjeRueda& eje, std::int64_t muescas);
// Escribe px píxeles de un desplazamiento continuo, con sus líneas gruesas.
void ponerPixeles(Evento& e, const EjeRueda& eje, std::int64_t px);

// De v120 a píxeles: el medio píxel que sobra queda en `medio` (−1, 0 o 1) para la siguiente.
std::int64_t pixelesDeV120(std::int64_t v120, std::int64_t& medio);
// Lo que mueve un eje de un evento de rueda, en v120 con el signo de la plataforma: de los
// píxeles si es continuo, si no de las líneas en coma fija (con su resto arrastrado).
std::int64_t v120DeEvento(const Evento& e, const EjeRueda& eje, bool continuo,
                          std::int64_t& restoFijo);

}  // namespace plataforma::entrada
