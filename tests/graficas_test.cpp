// Las gráficas de un guion: se leen los SVG con libxml2 y lo dibujado se compara con la línea de
// tiempo de la misma sesión (los eventos que llegaron a las aplicaciones), no con las fórmulas.
#include "sesion/graficas.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "sesion/guion.h"
#include "sesion/sesion.h"
#include "soporte/ayudas_archivos.h"
#include "soporte/documento_xml.h"
#include "soporte/salida_en_memoria.h"

namespace {

using ::testing::ElementsAre;

// Runs the script text through sesion::correr and returns everything it wrote to the captured
// FILE. A script error fails the test without stopping it, so the caller still gets the partial
// output. The message is read only when that expectation fails, that is, when the optional holds
// an error.
std::string correrGuion(const std::string& texto) {
  std::istringstream in(texto);
  std::optional<sesion::ErrorGuion> error;
  const std::string salida =
      pruebas::escritoPor([&](std::FILE* f) { error = sesion::correr(in, f, false); });
  EXPECT_FALSE(error) << error->mensaje;
  return salida;
}

// Walks the tree depth first, parent before children, so matches come out in document order and
// the tests can pair them by index. The class must equal the whole attribute: "barra otra" would
// not match "barra". The pointers collected belong to the tree.
void buscar(const pruebas::Nodo& n, const std::string& nombre, const std::string& clase,
            std::vector<const pruebas::Nodo*>& r) {
  if (n.nombre == nombre && n.at("class") == clase) r.push_back(&n);
  for (const auto& h : n.hijos) buscar(*h, nombre, clase, r);
}

std::vector<const pruebas::Nodo*> elementos(const std::filesystem::path& svg,
                                            const std::string& nombre, const std::string& clase) {
  // The static vector keeps each parsed tree alive until the process ends, because the pointers
  // returned point into it. A local tree would leave them dangling. Each call parses the file
  // again and adds one tree.
  static std::vector<std::unique_ptr<pruebas::Nodo>> leidos;
  leidos.push_back(pruebas::leerXml(pruebas::leerBytes(svg)));
  std::vector<const pruebas::Nodo*> r;
  buscar(*leidos.back(), nombre, clase, r);
  return r;
}

// Los números de cada línea de la línea de tiempo que casa con el patrón, grupo a grupo.
std::vector<std::vector<long>> numerosDe(const std::string& salida, const std::string& patron) {
  std::vector<std::vector<long>> r;
  std::regex re(patron);
  std::istringstream in(salida);
  for (std::string l; std::getline(in, l);) {
    std::smatch m;
    // A search rather than a full match, so the pattern may sit anywhere in the line; lines
    // without it add no row.
    if (!std::regex_search(l, m, re)) continue;
    std::vector<long> fila;
    // Group 0 is the whole match, so the numbers start at group 1.
    for (std::size_t i = 1; i < m.size(); ++i) fila.push_back(std::stol(m[i]));
    r.push_back(fila);
  }
  return r;
}

TEST(Graficas, LaMuescaSuavePorDefectoSonSusTrecePagosConSuValor) {
  pruebas::CarpetaTemporal carpeta;
  const auto svg = carpeta.ruta() / "muesca.svg";
  // Dos muescas separadas: la gráfica es la del último desplazamiento, no la suma.
  const std::string salida = correrGuion(
      "abrir-panel\nesperar 3\nmenu modo 2\nesperar 1\n"
      "rueda 1\nesperar 1\nrueda 1\nesperar 0.5\n"
      "grafica desplazamiento " +
      svg.string() + "\n");
  auto pixeles = numerosDe(salida, "a las aplicaciones: rueda .* píxeles (-?[0-9]+)/");
  // Each notch pays out in 13 events, so two give 26. This must stop the test on a mismatch, since
  // the loop below indexes rows 13 to 25, the second notch.
  ASSERT_EQ(pixeles.size(), 26u);
  std::vector<long> ultimos;
  for (std::size_t i = 13; i < 26; ++i) ultimos.push_back(pixeles[i][0]);
  EXPECT_THAT(ultimos, ElementsAre(16, 11, 9, 6, 5, 3, 3, 2, 1, 1, 1, 1, 1));

  auto barras = elementos(svg, "rect", "barra");
  auto valores = elementos(svg, "text", "valor");
  ASSERT_EQ(barras.size(), 13u);
  ASSERT_EQ(valores.size(), 13u);
  // Starts below zero so that a first bar drawn at x = 0 still passes.
  double anteriorX = -1;
  for (std::size_t i = 0; i < 13; ++i) {
    EXPECT_EQ(barras[i]->num("data-valor"), double(ultimos[i])) << i;
    EXPECT_EQ(valores[i]->texto, std::to_string(ultimos[i])) << i;
    // De izquierda a derecha y más alta cuanto más paga.
    EXPECT_GT(barras[i]->num("x"), anteriorX);
    anteriorX = barras[i]->num("x");
    if (i > 0) {
      // Compares two truths: the bar gets shorter exactly when its value drops. From 16 to 11 it
      // must shrink; from 3 to 3, or along the final run of 1s, it must not.
      EXPECT_EQ(barras[i]->num("height") < barras[i - 1]->num("height"),
                ultimos[i] < ultimos[i - 1])
          << i;
    }
  }
  EXPECT_NE(salida.find("desplazamiento dibujado en " + svg.string() + " (13 tics)"),
            std::string::npos);
}

// Here a notch arrives as a single event. With only 0.05 between them, both notches belong to one
// chart, whereas a pause of 1 splits them in the test above.
TEST(Graficas, EnModoLineasCadaMuescaEsUnTicConSusPixelesYLaInversionLosVuelve) {
  pruebas::CarpetaTemporal carpeta;
  const auto svg = carpeta.ruta() / "lineas.svg";
  const std::string salida = correrGuion(
      "abrir-panel\nesperar 3\nmenu modo 1\ndeslizador lineas 5\ncasilla invertirV\nesperar 1\n"
      "rueda 1\nesperar 0.05\nrueda 1\nesperar 0.5\ngrafica desplazamiento " +
      svg.string() + "\n");
  auto pixeles = numerosDe(salida, "a las aplicaciones: rueda .* píxeles (-?[0-9]+)/");
  ASSERT_EQ(pixeles.size(), 2u);
  EXPECT_LT(pixeles[0][0], 0) << "la inversión vuelve la rueda";
  auto barras = elementos(svg, "rect", "barra");
  ASSERT_EQ(barras.size(), 2u);
  // The bar keeps the sign, so an inverted scroll is charted as negative.
  for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(barras[i]->num("data-valor"), pixeles[i][0]);
}

TEST(Graficas, LaCurvaEsLoQueLlegoFrenteALoQueMandoElRaton) {
  pruebas::CarpetaTemporal carpeta;
  const auto svg = carpeta.ruta() / "curva.svg";
  std::string guion =
      "abrir-panel\nesperar 3\ncasilla curva\nesperar 0.5\npulsar guardar\n"
      "esperar 0.5\n";
  const std::vector<int> barrido = {1, 2, 3, 4, 6, 8, 10, 12};
  for (int d : barrido) guion += "mover " + std::to_string(d) + " 0\nesperar 0.01\n";
  guion += "grafica curva " + svg.string() + "\n";
  const std::string salida = correrGuion(guion);
  auto deltas = numerosDe(salida, "a las aplicaciones: movido delta (-?[0-9]+),(-?[0-9]+)");
  // One event per movement, neither merged nor dropped; otherwise index i would pair an input with
  // another movement's output.
  ASSERT_EQ(deltas.size(), barrido.size());
  auto puntos = elementos(svg, "circle", "punto");
  ASSERT_EQ(puntos.size(), barrido.size());
  bool acelera = false;
  for (std::size_t i = 0; i < barrido.size(); ++i) {
    // Every movement is purely horizontal, so the input length is the number in the script itself.
    EXPECT_DOUBLE_EQ(puntos[i]->num("data-entrada"), barrido[i]);
    // Output is the length of the delivered vector, and the margin is the most that rounding to
    // two decimals can shift it.
    EXPECT_NEAR(puntos[i]->num("data-salida"), std::hypot(deltas[i][0], deltas[i][1]), 0.005);
    // One movement that comes out longer than it went in is enough; slow ones may stay equal or
    // shrink.
    acelera |= deltas[i][0] > barrido[i];
  }
  EXPECT_TRUE(acelera) << "con la curva, lo rápido sale más largo de lo que entró";
}

// With no data recorded, both charts must still parse as XML with an svg root and carry the text
// that says so.
TEST(Graficas, SinNadaQueDibujarLoDicenYQuedanBienFormadas) {
  sesion::Graficas g;
  for (const std::string& s : {sesion::svgDesplazamiento(g), sesion::svgCurva(g)}) {
    auto raiz = pruebas::leerXml(s);
    EXPECT_EQ(raiz->nombre, "svg");
    EXPECT_NE(s.find("todavía"), std::string::npos);
  }
}

}  // namespace
