// El ratón y el teclado de la persona, hechos eventos del hardware simulado: lo que llega de una
// ventana de verdad (muescas de rueda, también en fracciones, píxeles de un dispositivo preciso,
// botones, movimiento relativo, modificadores) entra en la cadena de taps como entraría el de un
// ratón de verdad. Sin nada de la ventana: la mesa de pruebas lo traduce y esto decide qué evento
// es cada cosa, y que ningún botón se quede pulsado en el mundo.
#pragma once

#include <cstdint>
#include <optional>
#include <set>

#include "mundo/mundo.h"

namespace sesion {

class RatonReal {
 public:
  explicit RatonReal(sim::Mundo& mundo) : mundo_(mundo) {}

  // La rueda, en muescas (una rueda de alta resolución da fracciones: se acumulan hasta una
  // entera, que sale como el evento de una muesca) y, si el dispositivo los da, en píxeles (un
  // evento continuo con ellos: entonces las muescas no cuentan, que serían el mismo gesto dos
  // veces). Vertical primero; positivo hacia arriba y hacia la izquierda.
  void rueda(double muescasV, double muescasH, std::optional<std::pair<double, double>> pixeles);
  // Un botón baja o sube (numerados como los del mundo, sim::botonesDelRaton). Bajar uno ya
  // bajado o soltar uno suelto no hace nada: el mundo nunca ve dos bajadas seguidas ni una
  // suelta huérfana.
  void boton(int numero, bool abajo);
  // Movimiento relativo, en cuentas del ratón; con un botón pulsado, el mundo lo hace un
  // arrastre suyo.
  void mover(std::int64_t dx, std::int64_t dy);
  // Los modificadores pulsados (las banderas de los eventos): cada cambio es un evento.
  void modificadores(plataforma::BanderasEvento banderas);
  // La ventana perdió el foco (o se cierra): todo lo pulsado se suelta en el mundo.
  void soltarTodo();

  const std::set<int>& pulsados() const { return pulsados_; }
  plataforma::BanderasEvento banderas() const { return banderas_; }

 private:
  double ahora() const { return mundo_.ahora(); }

  sim::Mundo& mundo_;
  std::set<int> pulsados_;
  plataforma::BanderasEvento banderas_ = 0;
  double restoV_ = 0, restoH_ = 0;                // fracciones de muesca aún sin evento
  double restoPixelesV_ = 0, restoPixelesH_ = 0;  // y de píxel
};

}  // namespace sesion
