// Las pantallas y el cursor sustituto. Por debajo del compositor, Linux no tiene una posición del
// cursor que se pueda leer ni mover en todas partes: la plataforma lleva una propia sobre el
// tamaño de las pantallas, movida por los deltas sin tocar de cada marco del ratón y retenida en
// ellas como lo haría el sistema.
//
// Las pantallas son las salidas DRM conectadas (/sys/class/drm/cardN-*, status "connected"), cada
// una con su modo preferido (la primera línea de "modes"), puestas una al lado de otra de
// izquierda a derecha por su nombre, alineadas arriba; la primera es la principal. Sin ninguna
// (una máquina sin pantalla, una virtual), una sola de 1920×1080.
#pragma once

#include <string>
#include <vector>

#include "plataforma/eventos.h"

namespace plataforma::entrada {

std::vector<Rect> leerPantallas(const std::string& carpetaDrm = "/sys/class/drm");

class Cursor {
 public:
  // Empieza en el centro de la principal.
  explicit Cursor(std::vector<Rect> pantallas);

  Punto posicion() const { return posicion_; }
  // Lo mueve un marco del ratón: si el destino cae fuera de todas, se retiene en la pantalla en
  // que estaba.
  void mover(std::int64_t dx, std::int64_t dy);
  // Donde lo pone quien salta (la curva propia del agente): tal cual.
  void poner(Punto p) { posicion_ = p; }

  std::uint32_t pantallasEn(Punto p, std::uint32_t max, IdPantalla* ids) const;
  IdPantalla principal() const { return 1; }
  Rect limites(IdPantalla id) const;
  const std::vector<Rect>& pantallas() const { return pantallas_; }

 private:
  std::vector<Rect> pantallas_;
  Punto posicion_;
};

bool contiene(const Rect& r, Punto p);

}  // namespace plataforma::entrada
