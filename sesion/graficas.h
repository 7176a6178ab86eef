// Las gráficas de lo que llegó a las aplicaciones, sacadas de los eventos entregados (nunca de
// una segunda copia de las fórmulas del agente): los píxeles de cada tic del último
// desplazamiento de rueda y, de los últimos movimientos del ratón, lo que salió frente a lo que
// entró. Guardan poco y acotado: una sesión larga no crece por ellas. Las dibujan igual un guion
// (en SVG) y la mesa de pruebas del escritorio.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "mundo/mundo.h"

namespace sesion {

class Graficas {
 public:
  // Un tic de rueda tal como llegó: píxeles y líneas de cada eje (vertical primero).
  struct Tic {
    double tiempo;
    std::int64_t pixelesV, pixelesH, lineasV, lineasH;
    bool continuo;
  };
  // Un movimiento: lo que mandó el ratón y lo que llegó, en píxeles por evento (la longitud del
  // desplazamiento).
  struct Par {
    double entrada, salida;
  };

  // Un tic que llega más de esto después del anterior empieza otro desplazamiento: el animador
  // reparte cada muesca en 1/60 s, una persona no gira la rueda tan deprisa.
  static constexpr double pausaEntreDesplazamientos = 0.2;
  static constexpr std::size_t ticsMaximos = 512;
  static constexpr std::size_t paresMaximos = 1024;

  void entregado(const sim::Entrega& e);
  // El último desplazamiento, tic a tic (a lo sumo ticsMaximos, los primeros).
  const std::vector<Tic>& ultimoDesplazamiento() const { return tics_; }
  // Los últimos movimientos del ratón, del más antiguo al más nuevo.
  const std::deque<Par>& movimientos() const { return pares_; }
  // La curva tal como se aplicó: por cada entrada, la media de lo que salió, por entrada creciente.
  std::vector<std::pair<double, double>> curvaMedia() const;
  // Cuántas veces ha cambiado algo: quien las dibuja en pantalla sólo repinta entonces.
  std::uint64_t cambios() const { return cambios_; }

 private:
  std::vector<Tic> tics_;
  std::deque<Par> pares_;
  std::uint64_t cambios_ = 0;
};

// Un paso de rejilla redondo (1, 2 o 5 por una potencia de diez) para que quepan unas n marcas
// hasta el tope; las dos formas de dibujarlas comparten sus ejes.
double pasoRedondo(double tope, int marcas);

// Las dos gráficas en SVG, con sus ejes y unidades; cada barra y cada punto lleva su valor (en
// el texto y en atributos data-*, para leerlo de vuelta).
std::string svgDesplazamiento(const Graficas& g);
std::string svgCurva(const Graficas& g);
// Una gráfica o lo que deja la mesa, entero o nada y sin seguir enlaces puestos de antemano
// (sim::guardarArchivo); false si no se pudo escribir.
bool guardarTexto(const std::filesystem::path& ruta, const std::string& texto);

}  // namespace sesion
