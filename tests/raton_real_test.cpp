// El ratón de la persona hecho eventos del hardware: lo que llega a las aplicaciones de un mundo
// sin agente es justo lo que se inyectó, así que se ve qué evento sale de cada gesto.
#include "sesion/raton_real.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace plataforma;
using ::testing::ElementsAre;

std::vector<std::string> entregados(sim::Mundo& m) {
  m.avanzar(0.001);
  std::vector<std::string> r;
  for (const auto& e : m.entregados()) r.push_back(sim::describir(e));
  return r;
}

struct CasoRueda {
  const char* nombre;
  std::vector<std::pair<double, double>> muescas;  // una llamada por par
  std::optional<std::pair<double, double>> pixeles;
  std::vector<std::string> esperado;
};

const std::string arriba = "rueda líneas 1/0 fijo 65536/0 píxeles 10/0 en (400, 300)";
const std::string abajo = "rueda líneas -1/0 fijo -65536/0 píxeles -10/0 en (400, 300)";
const std::string izquierda = "rueda líneas 0/1 fijo 0/65536 píxeles 0/10 en (400, 300)";

class RuedaReal : public ::testing::TestWithParam<CasoRueda> {};

TEST_P(RuedaReal, CadaGestoDaLosEventosDeUnaRuedaDeVerdad) {
  sim::Mundo mundo;
  sesion::RatonReal raton(mundo);
  const CasoRueda& c = GetParam();
  for (auto [v, h] : c.muescas) raton.rueda(v, h, c.pixeles);
  EXPECT_EQ(entregados(mundo), c.esperado);
}

const double nan = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Gestos, RuedaReal,
    ::testing::Values(
        CasoRueda{"unaMuesca", {{1, 0}}, std::nullopt, {arriba}},
        CasoRueda{"tresDeUnaVezSonTresEventos", {{-3, 0}}, std::nullopt, {abajo, abajo, abajo}},
        CasoRueda{
            "fraccionesQueSumanUna", {{0.25, 0}, {0.5, 0}, {0.25, 0}}, std::nullopt, {arriba}},
        CasoRueda{"fraccionesQueNoLlegan", {{0.5, 0}, {0.4, 0}}, std::nullopt, {}},
        CasoRueda{"alVolverseLaFraccionDelOtroSentidoSeOlvida",
                  {{0.75, 0}, {-0.5, 0}, {-0.5, 0}},
                  std::nullopt,
                  {abajo}},
        CasoRueda{"horizontal", {{0, 1}}, std::nullopt, {izquierda}},
        CasoRueda{"conPixelesEsUnEventoContinuoYLasMuescasNoCuentan",
                  {{1, 0}},
                  std::pair{23.0, 0.0},
                  {"rueda líneas 2/0 fijo 150732/0 píxeles 23/0 continuo en (400, 300)"}},
        CasoRueda{"pixelesEnFraccionesSeAcumulan",
                  {{0, 0}, {0, 0}},
                  std::pair{0.0, -0.75},
                  {"rueda líneas 0/0 fijo 0/-6553 píxeles 0/-1 continuo en (400, 300)"}},
        CasoRueda{"unaRuedaLocaNoLlenaLaCola",
                  {{1e12, 0}},
                  std::nullopt,
                  std::vector<std::string>(64, arriba)},
        CasoRueda{"loQueNoEsUnNumeroNoEsNada", {{nan, nan}}, std::nullopt, {}}),
    [](const auto& caso) { return std::string(caso.param.nombre); });

TEST(BotonesReales, MasAllaDelQuintoSonOtrosConSuNumeroYSinNumeroNoHayEvento) {
  sim::Mundo mundo;
  sesion::RatonReal raton(mundo);
  raton.boton(7, true);
  raton.boton(7, false);
  raton.boton(32, true);
  raton.boton(-1, true);
  EXPECT_THAT(entregados(mundo),
              ElementsAre("otro abajo botón 7 en (400, 300)", "otro arriba botón 7 en (400, 300)"));
  EXPECT_TRUE(raton.pulsados().empty());
}

TEST(BotonesReales, NuncaDosBajadasSeguidasNiUnaSueltaHuerfana) {
  sim::Mundo mundo;
  sesion::RatonReal raton(mundo);
  raton.boton(1, false);
  raton.boton(1, true);
  raton.boton(1, true);
  raton.boton(1, false);
  raton.boton(1, false);
  EXPECT_THAT(entregados(mundo), ElementsAre("derecho abajo botón 1 en (400, 300)",
                                             "derecho arriba botón 1 en (400, 300)"));
}

TEST(BotonesReales, MoverConUnBotonPulsadoEsSuArrastre) {
  sim::Mundo mundo;
  sesion::RatonReal raton(mundo);
  raton.mover(3, 0);
  raton.boton(3, true);
  raton.mover(0, 2);
  raton.boton(0, true);
  raton.mover(1, 1);
  raton.mover(0, 0);
  EXPECT_THAT(entregados(mundo),
              ElementsAre("movido delta 3,0 en (403, 300)", "otro abajo botón 3 en (403, 300)",
                          "otro arrastrado botón 3 delta 0,2 en (403, 302)",
                          "izquierdo abajo botón 0 en (403, 302)",
                          "izquierdo arrastrado botón 0 delta 1,1 en (404, 303)"));
}

// La ventana pierde el foco a media pulsación (un arrastre, un acorde): el mundo recibe la suelta
// de todo y los modificadores vuelven a cero; ningún botón se queda pulsado.
TEST(BotonesReales, AlPerderElFocoSeSueltaTodo) {
  sim::Mundo mundo;
  sesion::RatonReal raton(mundo);
  raton.modificadores(0x100000);
  raton.boton(0, true);
  raton.boton(4, true);
  raton.mover(5, 0);
  raton.soltarTodo();
  EXPECT_TRUE(raton.pulsados().empty());
  EXPECT_EQ(raton.banderas(), 0u);
  auto vistos = entregados(mundo);
  EXPECT_THAT(vistos,
              ElementsAre("modificadores banderas 0x100000 en (400, 300)",
                          "izquierdo abajo botón 0 banderas 0x100000 en (400, 300)",
                          "otro abajo botón 4 banderas 0x100000 en (400, 300)",
                          "izquierdo arrastrado botón 0 delta 5,0 banderas 0x100000 en (405, 300)",
                          "izquierdo arriba botón 0 banderas 0x100000 en (405, 300)",
                          "otro arriba botón 4 banderas 0x100000 en (405, 300)",
                          "modificadores en (405, 300)"));
  raton.soltarTodo();
  EXPECT_EQ(entregados(mundo).size(), vistos.size()) << "nada más que soltar";
}

}  // namespace
