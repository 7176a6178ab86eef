// El despachador y la rueda: inversión por eje, líneas fijas por muesca, paso al modo suave y
// los eventos propios, por el camino entero (inyectar -> tap -> aplicaciones).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "agent/rueda.h"
#include "plataforma/eventos.h"
#include "soporte/ayudas.h"

namespace {

using namespace plataforma;
using pruebas::ConMundo;

constexpr BanderasEvento mayus = banderaMayusculas;
constexpr BanderasEvento comando = banderaComando;
constexpr BanderasEvento bloqMayus = banderaBloqMayus;
constexpr std::int64_t minimo64 = std::numeric_limits<std::int64_t>::min();

// Los seis campos de desplazamiento: líneas, coma fija y píxeles, vertical y horizontal.
struct Campos {
  std::int64_t lv, fv, pv, lh, fh, ph;
  friend bool operator==(const Campos&, const Campos&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Campos& c) {
    return os << "v(" << c.lv << " " << c.fv << " " << c.pv << ") h(" << c.lh << " " << c.fh << " "
              << c.ph << ")";
  }
};

Campos camposDe(const sim::EventoVisto& e) {
  return {e.campo(campoRuedaDelta1), e.campo(campoRuedaFijo1), e.campo(campoRuedaPuntos1),
          e.campo(campoRuedaDelta2), e.campo(campoRuedaFijo2), e.campo(campoRuedaPuntos2)};
}

struct CasoRueda {
  const char* nombre;
  std::int64_t modo;
  bool invV, invH;
  double lineasPorPaso;
  BanderasEvento banderas;
  bool continua;
  Campos entrada;
  std::optional<Campos> salida;  // vacío: tragado
};

void PrintTo(const CasoRueda& c, std::ostream* os) {
  *os << c.nombre;
}

std::vector<CasoRueda> casosRueda() {
  const Campos arriba4{4, 4 * 65536, 40, 0, 0, 0};
  const Campos soloH{0, 5, 7, 1, 65536, 10};
  const Campos ambos{1, 65536, 10, -2, -131072, -20};
  return {
      {"modo1Cuatro", 1, false, false, 3, 0, false, arriba4, Campos{3, 196608, 30, 0, 0, 0}},
      {"modo1Invertido", 1, true, false, 3, 0, false, arriba4, Campos{-3, -196608, -30, 0, 0, 0}},
      // Un eje a cero se deja como estaba, aunque traiga algo en sus otros campos.
      {"modo1SoloHorizontal", 1, false, false, 3, 0, false, soloH, Campos{0, 5, 7, 3, 196608, 30}},
      {"modo1MedioPaso", 1, false, false, 1.5, 0, false, ambos,
       Campos{2, 98304, 15, -2, -98304, -15}},
      {"modo1BloqMayusNoCuenta", 1, false, false, 2, bloqMayus, false, arriba4,
       Campos{2, 131072, 20, 0, 0, 0}},
      {"modo0SinInvertir", 0, false, false, 3, 0, false, ambos, ambos},
      {"modo0InvierteV", 0, true, false, 3, 0, false, ambos,
       Campos{-1, -65536, -10, -2, -131072, -20}},
      {"modo0InvierteAmbos", 0, true, true, 3, 0, false, ambos,
       Campos{-1, -65536, -10, 2, 131072, 20}},
      {"modo1ConComandoSoloInvierte", 1, false, true, 3, comando, false, ambos,
       Campos{1, 65536, 10, 2, 131072, 20}},
      {"modo2ConMayusSoloInvierte", 2, true, false, 3, mayus, false, ambos,
       Campos{-1, -65536, -10, -2, -131072, -20}},
      {"modo2ContinuaSoloInvierte", 2, true, false, 3, 0, true, ambos,
       Campos{-1, -65536, -10, -2, -131072, -20}},
      {"modo1ContinuaSinInvertir", 1, false, false, 3, 0, true, arriba4, arriba4},
      // La negación en complemento a dos deja el mínimo de 64 bits como está, sin desbordar.
      {"negarMinimo", 0, true, false, 3, 0, false, Campos{minimo64, 1, -1, 0, 0, 0},
       Campos{minimo64, -1, 1, 0, 0, 0}},
      {"modo2Tragado", 2, false, false, 3, 0, false, arriba4, std::nullopt},
      {"modo2BloqMayusTragado", 2, false, false, 3, bloqMayus, false, arriba4, std::nullopt},
      {"modo2CerosTragado", 2, false, false, 3, 0, false, Campos{0, 0, 0, 0, 0, 0}, std::nullopt},
  };
}

class Rueda : public ::testing::TestWithParam<CasoRueda> {};

TEST_P(Rueda, LoQueLlegaALasAplicaciones) {
  const CasoRueda& c = GetParam();
  ConMundo m;
  m.guardar({{"ModoRueda", Valor::entero(c.modo)},
             {"InvertirVertical", Valor::booleano(c.invV)},
             {"InvertirHorizontal", Valor::booleano(c.invH)},
             {"LineasPorPaso", Valor::real(c.lineasPorPaso)}});
  m.iniciarAgente();
  const Campos& e = c.entrada;
  m.mundo.inyectar(1, tipoRueda,
                   {{campoRuedaDelta1, e.lv},
                    {campoRuedaFijo1, e.fv},
                    {campoRuedaPuntos1, e.pv},
                    {campoRuedaDelta2, e.lh},
                    {campoRuedaFijo2, e.fh},
                    {campoRuedaPuntos2, e.ph},
                    {campoRuedaContinua, c.continua ? 1 : 0},
                    {campoRuedaDelta3, 9}},
                   c.banderas);
  m.mundo.avanzarHasta(1);
  const auto& llegados = m.mundo.entregados();
  if (!c.salida) {
    // Tragado: lo único que llega es lo que el animador publica, con la marca.
    for (const auto& llegado : llegados) EXPECT_EQ(llegado.campo(campoDatosUsuario), 0x56445237);
    return;
  }
  ASSERT_EQ(llegados.size(), 1u);
  EXPECT_EQ(camposDe(llegados[0]), *c.salida);
  EXPECT_EQ(llegados[0].campo(campoRuedaDelta3), 9);  // el tercer eje nunca se toca
  EXPECT_EQ(llegados[0].banderas, c.banderas);
}

INSTANTIATE_TEST_SUITE_P(Tabla, Rueda, ::testing::ValuesIn(casosRueda()),
                         [](const auto& caso) { return std::string(caso.param.nombre); });

TEST(PonerDelta, RedondeaLejosDelCeroYEscribeLosTresCampos) {
  sim::Mundo mundo;
  mundo.en(mundo.crearProceso("p"), [] {
    struct {
      double x;
      Campos esperado;
    } casos[] = {{1.5, {2, 98304, 15, 0, 0, 0}},
                 {-1.5, {-2, -98304, -15, 0, 0, 0}},
                 {2.49, {2, 163184, 24, 0, 0, 0}},
                 {-0.4, {0, -26214, -4, 0, 0, 0}},
                 {12, {12, 786432, 120, 0, 0, 0}}};
    for (const auto& c : casos) {
      EventoPropio e = crearEvento();
      agente::ponerDelta(*e, 1, c.x);
      Campos leido{campoEntero(*e, campoRuedaDelta1),
                   campoEntero(*e, campoRuedaFijo1),
                   campoEntero(*e, campoRuedaPuntos1),
                   0,
                   0,
                   0};
      EXPECT_EQ(leido, c.esperado) << c.x;
      agente::ponerDelta(*e, 2, c.x);  // cualquier eje que no sea 1 es el horizontal
      EXPECT_EQ(campoEntero(*e, campoRuedaDelta2), c.esperado.lv);
    }
  });
}

// Eventos propios: la marca entera de 64 bits, ni más ni menos.
struct CasoMarca {
  const char* nombre;
  std::int64_t marca;
  bool pasa;
};

void PrintTo(const CasoMarca& c, std::ostream* os) {
  *os << c.nombre;
}

class Marca : public ::testing::TestWithParam<CasoMarca> {};

TEST_P(Marca, SoloLaMarcaExactaPasaSinTocarEnModoSuave) {
  ConMundo m;
  m.guardar({{"ModoRueda", Valor::entero(2)}, {"InvertirVertical", Valor::booleano(true)}});
  m.iniciarAgente();
  m.mundo.inyectar(1, tipoRueda, {{campoRuedaDelta1, 1}, {campoDatosUsuario, GetParam().marca}});
  m.mundo.avanzarHasta(1);
  if (GetParam().pasa) {
    ASSERT_EQ(m.mundo.entregados().size(), 1u);
    EXPECT_EQ(m.mundo.entregados()[0].campo(campoRuedaDelta1), 1);  // ni siquiera invertido
  } else {
    // Tragado por el modo suave: llega sólo el primer tic del animador, invertido y marcado.
    ASSERT_EQ(m.mundo.entregados().size(), 1u);
    EXPECT_EQ(m.mundo.entregados()[0].campo(campoDatosUsuario), 0x56445237);
    EXPECT_EQ(m.mundo.entregados()[0].campo(campoRuedaPuntos1), -16);
  }
}

INSTANTIATE_TEST_SUITE_P(Tabla, Marca,
                         ::testing::Values(CasoMarca{"propia", 0x56445237, true},
                                           CasoMarca{"mitadAltaDistinta",
                                                     0x56445237 + (std::int64_t{1} << 32), false},
                                           CasoMarca{"otra", 0x56445238, false}),
                         [](const auto& caso) { return std::string(caso.param.nombre); });

TEST(Despacho, SinAccionesNiCurvaLosDemasTiposPasanSinCambios) {
  ConMundo m;
  m.iniciarAgente();
  m.mundo.inyectar(1, tipoOtroAbajo, {{campoNumeroBoton, 2}});
  m.mundo.inyectar(1, tipoMovido, {{campoDeltaX, 3}});
  m.mundo.inyectar(1, tipoBanderasCambiadas, {}, 0x1E0000);
  m.mundo.avanzar(2);
  ASSERT_EQ(m.mundo.entregados().size(), 3u);
  EXPECT_EQ(m.mundo.entregados()[0].campo(campoNumeroBoton), 2);
  EXPECT_EQ(m.mundo.entregados()[1].campo(campoDeltaX), 3);
  EXPECT_EQ(m.mundo.entregados()[2].banderas, 0x1E0000u);
}

}  // namespace
