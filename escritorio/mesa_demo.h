// El documento de demostración de la mesa de pruebas, sin nada de Qt: una página larga que se
// desplaza, un cursor dibujado y marcas que se apagan. Sólo lo mueve lo que llega a las
// aplicaciones (los eventos entregados y el diario del mundo), nunca el ratón de la persona tal
// cual: así se ve lo que Vadrilo hizo con cada gesto.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "mundo/mundo.h"

namespace escritorio {

class Demostracion {
 public:
  // Lo que mide una línea dibujada de la página. Lo que baja un evento de rueda no va por ella
  // sino por sus píxeles (sesion::pixelesDeRueda), como lo cuenta la gráfica.
  static constexpr double altoLinea = 20;
  // Lo que dura una marca, en segundos del mundo.
  static constexpr double vidaMarca = 1.5;
  // Dos clics del mismo botón más juntos que esto (y casi en el mismo sitio) son un doble clic
  // aunque el evento no lo diga.
  static constexpr double intervaloDobleClic = 0.5;
  static constexpr std::size_t marcasMaximas = 24;

  struct Punto {
    double x, y;
  };
  struct Marca {
    std::string texto;
    double nacida;
    std::optional<Punto> donde;  // los clics, donde estaba el cursor; el resto, sin sitio
  };

  // La vista de la página, en píxeles: el cursor no sale de ella.
  Demostracion(double ancho, double alto);
  // La vista cambia de tamaño (la página sigue a su sitio en pantalla): el cursor y el
  // desplazamiento se quedan donde estaban mientras quepan.
  void redimensionar(double ancho, double alto);

  void entregado(const sim::Entrega& e);
  void anotado(const sim::Anotacion& a);

  // Cuánto se ha bajado la página, en píxeles (0 arriba del todo).
  double desplazamiento() const { return desplazamiento_; }
  double desplazamientoMaximo() const;
  Punto cursor() const { return cursor_; }
  double ancho() const { return ancho_; }
  double alto() const { return alto_; }
  // Las marcas que aún se ven a esa hora, de la más vieja a la más nueva.
  std::vector<const Marca*> marcasVivas(double ahora) const;
  // Cuántas veces ha cambiado lo que se ve.
  std::uint64_t cambios() const { return cambios_; }

  // El texto de la página, línea a línea (párrafos numerados separados por una línea en blanco).
  static const std::vector<std::string>& lineas();

 private:
  void rueda(const sim::Entrega& e);
  void clic(const sim::Entrega& e, int boton);
  void marcar(double t, std::string texto, std::optional<Punto> donde = std::nullopt);

  double ancho_, alto_;
  double desplazamiento_ = 0;
  Punto cursor_;
  std::deque<Marca> marcas_;
  struct UltimoClic {
    double tiempo;
    Punto donde;
    bool doble;
  };
  std::optional<std::pair<int, UltimoClic>> ultimoClic_;
  std::uint64_t cambios_ = 0;
};

}  // namespace escritorio
