// Las gráficas de lo que llegó a las aplicaciones, sacadas de los eventos entregados (nunca de
// una segunda copia de las fórmulas del agente): los píxeles de cada tic del último
// desplazamiento de rueda y, de los últimos movimientos del ratón, lo que salió frente a lo que
// entró. Guardan poco y acotado: una sesión larga no crece por ellas. Se dibujan una sola vez, en
// SVG: lo escribe un guion y la mesa de pruebas del escritorio lo pinta.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "mundo/mundo.h"

namespace sesion {

// Lo que una aplicación desplaza con un evento de rueda, en píxeles (vertical, horizontal): uno
// continuo, los píxeles que trae; uno de líneas, sus líneas a los píxeles por línea del sistema
// (sim::pixelesPorLinea), que en 10.4 son lo único que hay. La gráfica y la página de la mesa
// cuentan así lo mismo, con una sola conversión.
struct PixelesRueda {
  std::int64_t v, h;
};
PixelesRueda pixelesDeRueda(const sim::Entrega& e);

class Graficas {
 public:
  // Un tic de rueda tal como llegó: píxeles y líneas de cada eje (vertical primero).
  struct Tic {
    double tiempo;
    std::int64_t pixelesV, pixelesH, lineasV, lineasH;
    bool continuo;
  };
  // Un movimiento: lo que mandó el ratón y lo que llegó, en píxeles por evento (la longitud del
  // desplazamiento), con su número de orden desde el principio (el primero, 0).
  struct Par {
    double entrada, salida;
    std::uint64_t numero = 0;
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
  // Cuántos movimientos han llegado desde el principio: el número que tendrá el siguiente.
  std::uint64_t movimientosTotales() const { return totalPares_; }
  // La curva tal como se aplicó: por cada entrada, la media de lo que salió, por entrada
  // creciente; sólo de los movimientos a partir del número desde.
  std::vector<std::pair<double, double>> curvaMedia(std::uint64_t desde = 0) const;
  // Cuántas veces ha cambiado algo (y cada gráfica por separado): quien las dibuja en pantalla
  // sólo repinta entonces.
  std::uint64_t cambios() const { return cambiosDesplazamiento_ + cambiosCurva_; }
  std::uint64_t cambiosDesplazamiento() const { return cambiosDesplazamiento_; }
  std::uint64_t cambiosCurva() const { return cambiosCurva_; }

 private:
  std::vector<Tic> tics_;
  std::deque<Par> pares_;
  std::uint64_t totalPares_ = 0;
  std::uint64_t cambiosDesplazamiento_ = 0, cambiosCurva_ = 0;
};

// Lo que se dibuja además de lo entregado y a qué tamaño (el de los SVG del README, si no se
// dice; la mesa las pide al de su sitio en pantalla, con la letra al mismo tamaño).
struct Lienzo {
  double ancho = 720, alto = 400;
};
struct OpcionesCurva {
  // Los movimientos anteriores a este número son de otros ajustes del puntero: se ven apagados y
  // no entran en la curva aplicada ni en la escala.
  std::uint64_t desde = 0;
  // La curva tal como está configurada, medida por el agente (MundoAparte): salida por entrada.
  std::optional<std::vector<std::pair<double, double>>> configurada;
  Lienzo lienzo;
};

// Un paso de rejilla redondo (1, 2 o 5 por una potencia de diez) para que quepan unas n marcas
// hasta el tope.
double pasoRedondo(double tope, int marcas);

// Las dos gráficas en SVG, con sus ejes y unidades; cada barra y cada punto lleva su valor (en
// el texto y en atributos data-*, para leerlo de vuelta).
// La letra de las gráficas, como la lista de familias de CSS que lleva el SVG.
inline constexpr const char* familiasDeLasGraficas = "Lucida Grande, Helvetica, Arial, sans-serif";

std::string svgDesplazamiento(const Graficas& g, Lienzo lienzo = {});
std::string svgCurva(const Graficas& g, const OpcionesCurva& opciones = {});
// Una gráfica o lo que deja la mesa, entero o nada y sin seguir enlaces puestos de antemano
// (sim::guardarArchivo); false si no se pudo escribir.
bool guardarTexto(const std::filesystem::path& ruta, const std::string& texto);

}  // namespace sesion
