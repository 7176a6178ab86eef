// El ratón del mundo es un solo dispositivo: el servidor de ventanas lleva los botones pulsados y
// los modificadores junto al cursor, y de ahí salen el tipo y las banderas de cada evento que
// entra, lo mande un guion, una prueba o el ratón de la persona.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "mundo/mundo.h"

namespace {

using namespace plataforma;
using ::testing::ElementsAreArray;

std::vector<std::string> entregados(const sim::Mundo& m) {
  std::vector<std::string> r;
  for (const auto& e : m.entregados()) r.push_back(sim::describir(e));
  return r;
}

struct CasoRaton {
  const char* nombre;
  std::function<void(sim::Mundo&)> hacer;
  std::vector<std::string> esperado;
};

void PrintTo(const CasoRaton& c, std::ostream* os) {
  *os << c.nombre;
}

class RatonDelMundo : public ::testing::TestWithParam<CasoRaton> {};

TEST_P(RatonDelMundo, CadaEventoLlevaLoPulsadoAlEntrar) {
  sim::Mundo m;  // sin agente: lo que entra llega tal cual
  GetParam().hacer(m);
  m.avanzar(1);
  EXPECT_THAT(entregados(m), ElementsAreArray(GetParam().esperado));
}

INSTANTIATE_TEST_SUITE_P(
    Casos, RatonDelMundo,
    ::testing::Values(
        CasoRaton{
            "losModificadoresVanEnLaRuedaLosBotonesYElMovimiento",
            [](sim::Mundo& m) {
              m.inyectarModificadores(0, banderaComando);
              m.inyectarRueda(0, -1);
              m.inyectarBoton(0, 2, true);
              m.inyectarMovimiento(0, 1, 0);
              m.inyectarBoton(0, 2, false);
              m.inyectarModificadores(0, 0);
              m.inyectarRueda(0, 1);
            },
            {"modificadores banderas 0x100000 en (400, 300)",
             "rueda líneas -1/0 fijo -65536/0 píxeles -10/0 banderas 0x100000 en (400, 300)",
             "otro abajo botón 2 banderas 0x100000 en (400, 300)",
             "otro arrastrado botón 2 delta 1,0 banderas 0x100000 en (401, 300)",
             "otro arriba botón 2 banderas 0x100000 en (401, 300)", "modificadores en (401, 300)",
             "rueda líneas 1/0 fijo 65536/0 píxeles 10/0 en (401, 300)"}},
        CasoRaton{
            "lasBanderasDeLaLineaMandanSobreLasPulsadas",
            [](sim::Mundo& m) {
              m.inyectarModificadores(0, banderaOpcion);
              m.inyectarRueda(0, 1, 0, banderaMayusculas);
              m.inyectarEvento(0, tipoMovido, {}, BanderasEvento{0}, std::nullopt);
              m.inyectarEvento(0, tipoMovido, {}, std::nullopt, Punto{5, 6});
            },
            {"modificadores banderas 0x80000 en (400, 300)",
             "rueda líneas 1/0 fijo 65536/0 píxeles 10/0 banderas 0x20000 en (400, 300)",
             "movido delta 0,0 en (400, 300)", "movido delta 0,0 banderas 0x80000 en (5, 6)"}},
        // Con varios pulsados, el arrastre es del izquierdo, si no del derecho, si no del menor.
        CasoRaton{"elArrastreEsDelBotonQueMandaEntreLosPulsados",
                  [](sim::Mundo& m) {
                    m.inyectarBoton(0, 4, true);
                    m.inyectarBoton(0, 3, true);
                    m.inyectarMovimiento(0, 1, 0);
                    m.inyectarBoton(0, 1, true);
                    m.inyectarMovimiento(0, 1, 0);
                    m.inyectarBoton(0, 0, true);
                    m.inyectarMovimiento(0, 1, 0);
                    for (int b : {0, 1, 3, 4}) m.inyectarBoton(0, b, false);
                    m.inyectarMovimiento(0, 1, 0);
                  },
                  {"otro abajo botón 4 en (400, 300)", "otro abajo botón 3 en (400, 300)",
                   "otro arrastrado botón 3 delta 1,0 en (401, 300)",
                   "derecho abajo botón 1 en (401, 300)",
                   "derecho arrastrado botón 1 delta 1,0 en (402, 300)",
                   "izquierdo abajo botón 0 en (402, 300)",
                   "izquierdo arrastrado botón 0 delta 1,0 en (403, 300)",
                   "izquierdo arriba botón 0 en (403, 300)", "derecho arriba botón 1 en (403, 300)",
                   "otro arriba botón 3 en (403, 300)", "otro arriba botón 4 en (403, 300)",
                   "movido delta 1,0 en (404, 300)"}},
        // Un evento cualquiera que baja o suelta un botón cuenta igual que uno del ratón.
        CasoRaton{"unEventoEnBrutoTambienCuentaParaLoPulsado",
                  [](sim::Mundo& m) {
                    m.inyectar(0, tipoDerechoAbajo, {{campoNumeroBoton, 1}});
                    m.inyectarMovimiento(0, 0, 1);
                    m.inyectar(0, tipoDerechoArriba, {{campoNumeroBoton, 1}});
                    m.inyectarMovimiento(0, 0, 1);
                  },
                  {"derecho abajo botón 1 en (400, 300)",
                   "derecho arrastrado botón 1 delta 0,1 en (400, 301)",
                   "derecho arriba botón 1 en (400, 301)", "movido delta 0,1 en (400, 302)"}},
        CasoRaton{"unArrastreExplicitoEsDeSuBotonYFueraDeRangoNoHayBoton",
                  [](sim::Mundo& m) {
                    m.inyectarArrastre(0, 0, 2, 0);
                    m.inyectarBoton(0, sim::botonesDelRaton, true);
                    m.inyectarBoton(0, -1, true);
                    m.inyectarMovimiento(0, 1, 0);
                  },
                  {"izquierdo arrastrado botón 0 delta 2,0 en (402, 300)",
                   "movido delta 1,0 en (403, 300)"}},
        CasoRaton{"losPixelesLlevanSusLineasYSuComaFijaALaMismaRazon",
                  [](sim::Mundo& m) { m.inyectarRuedaEnPixeles(0, 25, -7); },
                  {"rueda líneas 2/0 fijo 163840/-45875 píxeles 25/-7 continuo en (400, 300)"}}),
    [](const auto& i) { return std::string(i.param.nombre); });

// Lo pulsado cambia cuando el evento entra en la cadena, no cuando se pide: detrás de lo que va
// delante.
TEST(RatonDelMundoEstado, LoPulsadoCambiaAlEntrarElEvento) {
  sim::Mundo m;
  m.inyectarBoton(1, 0, true);
  m.inyectarModificadores(1, banderaControl | banderaMayusculas);
  EXPECT_EQ(m.botonesPulsados(), 0u);
  m.avanzar(1);
  EXPECT_EQ(m.botonesPulsados(), 1u);
  EXPECT_EQ(m.modificadoresPulsados(), banderaControl | banderaMayusculas);
  m.inyectarBoton(2, 0, false);
  m.avanzar(1);
  EXPECT_EQ(m.botonesPulsados(), 0u);
}

}  // namespace
