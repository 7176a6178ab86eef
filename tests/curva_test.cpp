// La curva propia del puntero por el camino entero: el movimiento del hardware, el tap, el
// salto del cursor y el evento que llega a las aplicaciones.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "agent/curva.h"
#include "plataforma/eventos.h"
#include "soporte/ayudas.h"

namespace {

using namespace plataforma;
using pruebas::Clave;
using pruebas::ConMundo;

// These tests drive a simulated world end to end: settings are saved, the agent is started, raw
// movements are injected, the clock is advanced, and then the delivered events and cursor jumps
// are inspected. The table cases give each movement its expected whole-pixel deltas and the cursor
// position after it, while the separate tests cover carried fractions, drags, the curve switched
// off and saturation. Two properties with random input check the gain function directly and the
// cursor's path as a whole. Settings are saved before the agent starts in each test that has any.
struct Movido {
  std::int64_t dx, dy;
  Punto donde;
};

// One row of the table. The extra-screen flag comes last and has a default, so single-screen rows
// can leave it out.
struct CasoCurva {
  const char* nombre;
  std::vector<Clave> claves;
  Punto desde;
  std::vector<std::pair<std::int64_t, std::int64_t>> movimientos;
  std::vector<Movido> esperado;  // lo que llega, uno por movimiento
  bool segunda = false;          // hay otra pantalla a la derecha de la principal
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type; a failing case is then shown by its name instead of a dump of its bytes.
void PrintTo(const CasoCurva& c, std::ostream* os) {
  *os << c.nombre;
}

Clave real(const char* k, double x) {
  return {k, Valor::real(x)};
}

// The unclipped products give the expected numbers: (20, 0) at the cap is 20 × 6 = 120. With
// sensitivity 0.5, a step of 1 gives 0.5, which rounds to 1 and carries -0.5, so the next step
// gives 0; a step of -1 gives -0.5, which rounds to 0 and carries -0.5, so the next gives -1. A
// cap below the sensitivity wins even for slow movement: 3 is cut to 2.
std::vector<CasoCurva> casosCurva() {
  return {
      // v = 5, t = 3^1,5 ≈ 5,196, g ≈ 3,078: 9,235 y 12,314 píxeles.
      {"tresCuatro", {}, {400, 300}, {{3, 4}}, {{9, 12, {409, 312}}}},
      {"lentoSinAcelerar", {}, {400, 300}, {{1, 0}}, {{1, 0, {401, 300}}}},
      {"rapidoAlTope", {}, {400, 300}, {{20, 0}}, {{120, 0, {520, 300}}}},
      // Los medios siempre hacia +∞; la fracción se arrastra.
      {"mediosPositivos",
       {real("CurvaSensibilidad", 0.5)},
       {400, 300},
       {{1, 0}, {1, 0}},
       {{1, 0, {401, 300}}, {0, 0, {401, 300}}}},
      {"mediosNegativos",
       {real("CurvaSensibilidad", 0.5)},
       {400, 300},
       {{-1, 0}, {-1, 0}},
       {{0, 0, {400, 300}}, {-1, 0, {399, 300}}}},
      {"velocidadIgualAlUmbral",
       {real("CurvaUmbral", 5)},
       {400, 300},
       {{3, 4}},
       {{3, 4, {403, 304}}}},
      {"topeBajoLaSensibilidad",
       {real("CurvaSensibilidad", 3), real("CurvaTope", 2)},
       {400, 300},
       {{1, 0}, {3, 4}},
       {{2, 0, {402, 300}}, {6, 8, {408, 308}}}},
      // Se queda en la pantalla: el último píxel a la derecha y abajo, el origen a la izquierda
      // y arriba. Los deltas no se recortan.
      {"bordeDerecho", {}, {1435, 500}, {{10, 0}}, {{60, 0, {1439, 500}}}},
      {"bordeInferior", {}, {400, 895}, {{0, 10}}, {{0, 60, {400, 899}}}},
      {"bordeIzquierdo", {}, {5, 300}, {{-10, 0}}, {{-60, 0, {0, 300}}}},
      {"bordeSuperior", {}, {400, 3}, {{0, -10}}, {{0, -60, {400, 0}}}},
      // En la segunda pantalla (a la derecha de la principal) el destino vale tal cual.
      {"segundaPantalla", {}, {1430, 300}, {{10, 0}}, {{60, 0, {1490, 300}}}, true},
      {"justoEnElBordeDeLaSegunda", {}, {1436, 300}, {{3, 0}}, {{4, 0, {1440, 300}}}, true},
  };
}

class Curva : public ::testing::TestWithParam<CasoCurva> {};

TEST_P(Curva, LoQueLlegaYDondeQuedaElCursor) {
  const CasoCurva& c = GetParam();
  ConMundo m;
  std::vector<Rect> pantallas{Rect{{0, 0}, {1440, 900}}};
  // It starts at x = 1440, exactly where the main screen ends, so x = 1440 is already a valid
  // position on it rather than one to be clipped to 1439.
  if (c.segunda) pantallas.push_back(Rect{{1440, 0}, {1280, 1024}});
  m.mundo.ponerPantallas(pantallas);
  auto claves = c.claves;
  claves.push_back({"CurvaPropia", Valor::booleano(true)});
  m.guardar(claves);
  m.iniciarAgente();
  m.mundo.moverCursor(c.desde);
  // Events fall at 1, 2, 3… and t ends one second past the last, so advancing by it leaves no
  // movement pending.
  double t = 1;
  for (auto [dx, dy] : c.movimientos) m.mundo.inyectarMovimiento(t++, dx, dy);
  m.mundo.avanzar(t);
  const auto& llegados = m.mundo.entregados();
  // This must abort on a mismatch, because the loop below uses the same index for both lists.
  ASSERT_EQ(llegados.size(), c.esperado.size());
  for (std::size_t i = 0; i < llegados.size(); ++i) {
    EXPECT_EQ(llegados[i].campo(campoDeltaX), c.esperado[i].dx) << i;
    EXPECT_EQ(llegados[i].campo(campoDeltaY), c.esperado[i].dy) << i;
    EXPECT_EQ(llegados[i].ubicacion, c.esperado[i].donde) << i;
  }
  EXPECT_EQ(m.mundo.cursor(), c.esperado.back().donde);
  // A movement whose result rounds to zero still counts as a jump, as in the second step of
  // "mediosPositivos".
  EXPECT_EQ(m.mundo.saltos().size(), c.esperado.size());
}

// The row name becomes part of the test name, so names must be unique and use only ASCII letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Tabla, Curva, ::testing::ValuesIn(casosCurva()),
                         [](const auto& caso) { return std::string(caso.param.nombre); });

TEST(CurvaRestos, LasFraccionesSeArrastranDeEventoEnEvento) {
  ConMundo m;
  m.guardar({{"CurvaPropia", Valor::booleano(true)}});
  m.iniciarAgente();
  // Events 10 ms apart get the same gain as a lone one in the table: the speed is the length of
  // one event's deltas, not a rate over time.
  for (int i = 0; i < 10; ++i) m.mundo.inyectarMovimiento(1 + i * 0.01, 3, 4);
  m.mundo.avanzar(2);
  std::int64_t x = 0, y = 0;
  for (const auto& e : m.mundo.entregados()) {
    x += e.campo(campoDeltaX);
    y += e.campo(campoDeltaY);
  }
  // Diez veces 9,235 y 12,314: 92 y 123, no los 90 y 120 de tirar las fracciones.
  EXPECT_EQ(x, 92);
  EXPECT_EQ(y, 123);
}

TEST(CurvaRestos, UnEventoSinMovimientoNoCambiaNada) {
  ConMundo m;
  m.guardar({{"CurvaPropia", Valor::booleano(true)}, real("CurvaSensibilidad", 0.5)});
  m.iniciarAgente();
  m.mundo.inyectarMovimiento(1, 1, 0);  // 0,5 -> 1, arrastra -0,5
  m.mundo.inyectar(2, tipoMovido, {{campoDeltaX, 0}, {campoDeltaY, 0}});
  m.mundo.inyectarMovimiento(3, 1, 0);  // 0,5 - 0,5 = 0 -> 0
  m.mundo.avanzar(4);
  const auto& llegados = m.mundo.entregados();
  ASSERT_EQ(llegados.size(), 3u);
  EXPECT_EQ(llegados[1].ubicacion, (Punto{401, 300}));
  EXPECT_EQ(llegados[1].campo(campoDeltaX), 0);
  // Si el evento quieto hubiera tocado la fracción, este movería un píxel.
  EXPECT_EQ(llegados[2].campo(campoDeltaX), 0);
  EXPECT_EQ(llegados[2].ubicacion, (Punto{401, 300}));
  // The jumps belong to the first and third events; the third rounds to 0 but arrived with a
  // non-zero delta.
  EXPECT_EQ(m.mundo.saltos().size(), 2u);  // el de deltas cero no mueve el cursor
}

// Button 1 is remapped to the left one, so its drags must come out as left drags with curved
// deltas. Both kinds of drag share one carried fraction.
TEST(CurvaDespacho, LosArrastresSeCurvanYLuegoSeReasignan) {
  ConMundo m;
  m.guardar({{"CurvaPropia", Valor::booleano(true)}, {"Boton1Accion", Valor::entero(1)}});
  m.iniciarAgente();
  m.mundo.inyectar(1, tipoDerechoAbajo, {{campoNumeroBoton, 1}});
  m.mundo.inyectarMovimiento(1.1, 3, 4);  // con el derecho pulsado: su arrastre
  m.mundo.inyectarArrastre(1.2, 0, 3, 4);
  m.mundo.inyectar(1.3, tipoDerechoArriba, {{campoNumeroBoton, 1}});
  m.mundo.avanzar(2);
  const auto& l = m.mundo.entregados();
  ASSERT_EQ(l.size(), 4u);
  EXPECT_EQ(l[1].tipo, tipoIzquierdoArrastrado);
  EXPECT_EQ(l[1].campo(campoNumeroBoton), 0);
  EXPECT_EQ(l[1].campo(campoDeltaX), 9);
  EXPECT_EQ(l[2].tipo, tipoIzquierdoArrastrado);
  EXPECT_EQ(l[2].campo(campoDeltaY), 13);  // 12,314 + 0,314 arrastrado
  EXPECT_EQ(l[3].tipo, tipoIzquierdoArriba);
}

TEST(CurvaDespacho, SinCurvaNadaCambiaNiSalta) {
  ConMundo m;
  m.iniciarAgente();
  m.mundo.inyectarMovimiento(1, 3, 4);
  m.mundo.avanzar(2);
  ASSERT_EQ(m.mundo.entregados().size(), 1u);
  EXPECT_EQ(m.mundo.entregados()[0].campo(campoDeltaX), 3);
  EXPECT_TRUE(m.mundo.saltos().empty());
}

// Half the range times the cap of 6 is far beyond what int64 holds, and converting such a double
// to an integer is undefined in C++. The deltas must therefore stop at the type's limits, while
// the position is clipped separately.
TEST(CurvaDespacho, UnMovimientoEnormeSeSaturaSinConversionIndefinida) {
  ConMundo m;
  m.guardar({{"CurvaPropia", Valor::booleano(true)}});
  m.iniciarAgente();
  m.mundo.inyectar(1, tipoMovido,
                   {{campoDeltaX, std::numeric_limits<std::int64_t>::max() / 2},
                    {campoDeltaY, std::numeric_limits<std::int64_t>::min() / 2}});
  m.mundo.avanzar(2);
  ASSERT_EQ(m.mundo.entregados().size(), 1u);
  const auto& e = m.mundo.entregados()[0];
  EXPECT_EQ(e.campo(campoDeltaX), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(e.campo(campoDeltaY), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(e.ubicacion, (Punto{1439, 0}));  // recortado a la pantalla
}

// Propiedades.
TEST(CurvaPropiedad, LaGananciaNuncaBajaAlSubirLaVelocidad) {
  std::mt19937 azar(pruebas::semilla());
  for (int i = 0; i < 2000; ++i) {
    agente::Ajustes a{};
    a.curvaSensibilidad = std::uniform_real_distribution(0.2, 4.0)(azar);
    a.curvaAceleracion = std::uniform_real_distribution(0.0, 2.0)(azar);
    a.curvaUmbral = std::uniform_real_distribution(0.0, 10.0)(azar);
    a.curvaExponente = std::uniform_real_distribution(1.0, 3.0)(azar);
    // The cap can fall below the sensitivity drawn above, so that combination is exercised too.
    a.curvaTope = std::uniform_real_distribution(1.0, 10.0)(azar);
    double v1 = std::uniform_real_distribution(0.0, 100.0)(azar);
    double v2 = v1 + std::uniform_real_distribution(0.0, 50.0)(azar);
    // Equality is allowed because the gain is flat up to the threshold and again once it reaches
    // the cap.
    EXPECT_LE(agente::gananciaCurva(v1, a), agente::gananciaCurva(v2, a)) << v1 << " " << v2;
    EXPECT_LE(agente::gananciaCurva(v2, a), a.curvaTope);
  }
}

TEST(CurvaPropiedad, ElCursorRecorreLaSumaDeLosPixelesEscritos) {
  std::mt19937 azar(pruebas::semilla());
  ConMundo m;
  // The screen is large enough that clipping never interferes: at the default cap of 6, 500 events
  // of at most 15 × 6 = 90 pixels per axis add up to 45000, less than the 50000 from the centre to
  // an edge.
  m.mundo.ponerPantallas({Rect{{0, 0}, {100000, 100000}}});
  m.guardar({{"CurvaPropia", Valor::booleano(true)},
             real("CurvaSensibilidad", std::uniform_real_distribution(0.2, 4.0)(azar)),
             real("CurvaAceleracion", std::uniform_real_distribution(0.0, 2.0)(azar))});
  m.iniciarAgente();
  m.mundo.moverCursor({50000, 50000});
  for (int i = 0; i < 500; ++i) {
    m.mundo.inyectarMovimiento(1 + i * 0.008, std::uniform_int_distribution(-15, 15)(azar),
                               std::uniform_int_distribution(-15, 15)(azar));
  }
  m.mundo.avanzar(10);
  double x = 50000, y = 50000;
  for (const auto& e : m.mundo.entregados()) {
    x += double(e.campo(campoDeltaX));
    y += double(e.campo(campoDeltaY));
    // Exact comparison works because the coordinates are whole numbers below 2^24, which a float
    // represents without loss.
    EXPECT_EQ(e.ubicacion, (Punto{float(x), float(y)}));
  }
  EXPECT_EQ(m.mundo.cursor(), (Punto{float(x), float(y)}));
}

}  // namespace
