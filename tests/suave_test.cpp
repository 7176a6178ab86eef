// El animador del desplazamiento suave por el camino entero: muesca -> tap -> tics -> eventos
// de píxeles marcados que vuelven a pasar por el tap -> aplicaciones.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <random>

#include "agent/suave.h"
#include "plataforma/eventos.h"
#include "soporte/ayudas.h"

namespace {

using namespace plataforma;
using pruebas::ConMundo;
using ::testing::ElementsAre;

constexpr double tic = 1.0 / 60.0;
constexpr std::int64_t marca = 0x56445237;

struct Suave : ::testing::Test {
  explicit Suave(sim::Sistema sistema = sim::Sistema::leopard)
      : c(sim::Opciones{.sistema = sistema}) {}

  int arrancar(std::vector<pruebas::Clave> claves = {}) {
    claves.push_back({"ModoRueda", Valor::entero(2)});
    c.guardar(claves);
    pid = c.iniciarAgente();
    return pid;
  }

  // La próxima fecha del reloj del animador (el segundo que crea el agente).
  bool dormido() const {
    auto r = c.mundo.relojes(pid);
    return r.size() >= 2 && r[1].proximaFecha > c.mundo.ahora() + 1e8;
  }

  std::vector<std::int64_t> pixelesV() const { return campo(campoRuedaPuntos1); }
  std::vector<std::int64_t> campo(CampoEvento k) const {
    std::vector<std::int64_t> r;
    for (const auto& e : c.mundo.entregados()) r.push_back(e.campo(k));
    return r;
  }

  ConMundo c;
  int pid = 0;
};

std::int64_t suma(const std::vector<std::int64_t>& v) {
  std::int64_t s = 0;
  for (auto x : v) s += x;
  return s;
}

TEST_F(Suave, UnaMuescaDe60PixelesEn160msSePagaConCaidaExponencial) {
  arrancar();
  c.mundo.moverCursor({120, 80});
  c.mundo.inyectarRueda(1.0, 1);
  c.mundo.avanzarHasta(3);
  EXPECT_THAT(pixelesV(), ElementsAre(16, 11, 9, 6, 5, 3, 3, 2, 1, 1, 1, 1, 1));
  EXPECT_EQ(suma(pixelesV()), 60);
  const auto& llegados = c.mundo.entregados();
  for (std::size_t i = 0; i < llegados.size(); ++i) {
    const auto& e = llegados[i];
    EXPECT_NEAR(e.tiempo, 1.0 + static_cast<double>(i) * tic,
                1e-9);  // el primer tic en el acto, luego cada 1/60 s
    EXPECT_EQ(e.tipo, tipoRueda);
    EXPECT_EQ(e.campo(campoDatosUsuario), marca);
    EXPECT_EQ(e.campo(campoRuedaPuntos2), 0);
    EXPECT_NE(e.campo(campoRuedaContinua), 0);
    EXPECT_EQ(e.ubicacion, (Punto{120, 80}));
  }
  EXPECT_TRUE(dormido());
  std::uint64_t antes = c.mundo.disparos();
  c.mundo.avanzar(60);
  EXPECT_EQ(c.mundo.entregados().size(), 13u);  // nada más llega
  EXPECT_EQ(c.mundo.disparos(), antes);         // y el reloj dormido no cuesta nada
}

struct CasoDuracion {
  double ms;
  std::int64_t primero;
};

class SuaveDuracion : public Suave, public ::testing::WithParamInterface<CasoDuracion> {};

TEST_P(SuaveDuracion, ElPrimerTicDependeDeLaDuracion) {
  arrancar({{"DuracionSuaveMs", Valor::real(GetParam().ms)}});
  c.mundo.inyectarRueda(1.0, -1);
  c.mundo.avanzarHasta(5);
  ASSERT_FALSE(pixelesV().empty());
  EXPECT_EQ(pixelesV()[0], -GetParam().primero);  // hacia abajo, simétrico
  EXPECT_EQ(suma(pixelesV()), -60);
}

INSTANTIATE_TEST_SUITE_P(Duraciones, SuaveDuracion,
                         ::testing::Values(CasoDuracion{60, 33}, CasoDuracion{160, 16},
                                           CasoDuracion{500, 5}));

TEST_F(Suave, UnCambioDeSentidoEmpiezaConExactamenteLaNuevaMuesca) {
  arrancar();
  c.mundo.inyectarRueda(1.0, 1);
  c.mundo.inyectarRueda(1.0 + 2.5 * tic, -1);  // a mitad de la animación
  c.mundo.avanzarHasta(4);
  std::int64_t antes = 0, despues = 0;
  for (const auto& e : c.mundo.entregados()) {
    (e.tiempo < 1.0 + 2.5 * tic ? antes : despues) += e.campo(campoRuedaPuntos1);
    if (e.tiempo > 1.0 + 2.5 * tic) {
      EXPECT_LT(e.campo(campoRuedaPuntos1), 0);
    }
  }
  EXPECT_EQ(antes, 16 + 11 + 9);
  EXPECT_EQ(despues, -60);  // lo pendiente hacia arriba y sus fracciones se descartan
}

TEST_F(Suave, OtraMuescaDuranteLaAnimacionSeSumaYElTicLlegaEnElActo) {
  arrancar();
  c.mundo.inyectarRueda(1.0, 1);
  c.mundo.inyectarRueda(1.0 + 1.5 * tic, 2);
  c.mundo.avanzarHasta(4);
  EXPECT_EQ(suma(pixelesV()), 180);
  bool enElActo = false;
  for (const auto& e : c.mundo.entregados()) {
    enElActo = enElActo || std::fabs(e.tiempo - (1.0 + 1.5 * tic)) < 1e-9;
  }
  EXPECT_TRUE(enElActo);
}

TEST_F(Suave, LosDosEjesViajanEnUnMismoEvento) {
  arrancar({{"PixelesPorPaso", Valor::real(30)}});
  c.mundo.inyectarRueda(1.0, 2, -1);
  c.mundo.avanzarHasta(4);
  EXPECT_EQ(suma(campo(campoRuedaPuntos1)), 60);
  EXPECT_EQ(suma(campo(campoRuedaPuntos2)), -30);
  const auto& e0 = c.mundo.entregados()[0];
  EXPECT_EQ(e0.campo(campoRuedaPuntos1), 16);
  EXPECT_EQ(e0.campo(campoRuedaPuntos2), -8);
}

TEST_F(Suave, RecargarDuranteLaAnimacionLaVacia) {
  arrancar();
  c.mundo.inyectarRueda(1.0, 1);
  c.mundo.avanzarHasta(1.0 + 2.5 * tic);
  ASSERT_EQ(c.mundo.entregados().size(), 3u);
  c.publicar(vadrilo::sufijoRecargar);
  c.mundo.avanzarHasta(3);
  EXPECT_EQ(c.mundo.entregados().size(), 3u);
  EXPECT_TRUE(dormido());
}

TEST_F(Suave, UnEventoQueNoSePuedeCrearPierdeLosPixelesDeEseTic) {
  arrancar();
  c.mundo.inyectarRueda(1.0, 1);
  c.mundo.avanzarHasta(1.0 + 0.5 * tic);  // primer tic: 16 px entregados
  // El segundo tic pide el evento vacío del puntero y el de píxeles: falla el de píxeles.
  c.mundo.fallarCreaciones(1);
  c.mundo.avanzarHasta(3);
  EXPECT_EQ(suma(pixelesV()), 60 - 11);
  EXPECT_TRUE(dormido());
}

TEST_F(Suave, UnaMuescaEnormeNoDesbordaYSeSatura) {
  arrancar({{"PixelesPorPaso", Valor::real(200)}});
  c.mundo.inyectarRueda(1.0, std::numeric_limits<std::int64_t>::max() / 4);
  c.mundo.avanzarHasta(1.0 + 3 * tic);
  ASSERT_EQ(c.mundo.entregados().size(), 4u);
  for (auto px : pixelesV()) {
    EXPECT_GT(px, 0);
    EXPECT_LE(px, std::numeric_limits<std::int32_t>::max());
  }
  EXPECT_GT(pixelesV()[0], 500'000'000);
}

// Un tic con lo pendiente puesto a mano: los casos que ninguna muesca produce (menos de 10 px).
struct CasoTic {
  const char* nombre;
  double pendienteV, pendienteH, restoV;
  std::optional<std::pair<std::int64_t, std::int64_t>> publicado;
  double quedaV, restoQueda;
  bool duerme;
};

void PrintTo(const CasoTic& c, std::ostream* os) {
  *os << c.nombre;
}

class UnTic : public Suave, public ::testing::WithParamInterface<CasoTic> {};

TEST_P(UnTic, PagaLoQueTocaYDecideSiDuerme) {
  const CasoTic& t = GetParam();
  arrancar();
  c.mundo.en(pid, [&] {
    agente::relojSuave->ponerProximaFecha(ahoraAbsoluto() + 100);  // despierto, sin disparar
    agente::suave->pendienteV = t.pendienteV;
    agente::suave->pendienteH = t.pendienteH;
    agente::suave->restoV = t.restoV;
    agente::ticSuave(nullptr, nullptr);
  });
  c.mundo.asentar();
  if (t.publicado) {
    ASSERT_EQ(c.mundo.entregados().size(), 1u);
    EXPECT_EQ(c.mundo.entregados()[0].campo(campoRuedaPuntos1), t.publicado->first);
    EXPECT_EQ(c.mundo.entregados()[0].campo(campoRuedaPuntos2), t.publicado->second);
  } else {
    EXPECT_TRUE(c.mundo.entregados().empty());
  }
  c.mundo.en(pid, [&] {
    EXPECT_NEAR(agente::suave->pendienteV, t.quedaV, 1e-12);
    EXPECT_NEAR(agente::suave->restoV, t.restoQueda, 1e-12);
  });
  EXPECT_EQ(dormido(), t.duerme);
}

INSTANTIATE_TEST_SUITE_P(
    Tabla, UnTic,
    ::testing::Values(
        CasoTic{"cuatroDecimas", 0.4, 0, 0, std::nullopt, 0, 0.4, true},
        CasoTic{"unPixel", 1.0, 0, 0, std::pair{1, 0}, 0, 0, true},
        CasoTic{"dosPixelesPasoMinimo", 2.0, 0, 0, std::pair{1, 0}, 1.0, 0, false},
        CasoTic{"negativoConFraccion", -1.0, 0, -0.7, std::pair{-1, 0}, 0, -0.7, true},
        CasoTic{"ejeQuietoAporteCero", 0, 3.0, 0, std::pair{0, 1}, 0, 0, false},
        CasoTic{"fraccionQueCompletaUnPixel", 0.5, 0, 0.6, std::pair{1, 0}, 0, 0.1, true}),
    [](const auto& caso) { return std::string(caso.param.nombre); });

TEST_F(Suave, DosPixelesSonDosTicsDeUnPixel) {
  arrancar();
  c.mundo.en(pid, [&] {
    agente::suave->pendienteV = 2.0;
    agente::relojSuave->ponerProximaFecha(ahoraAbsoluto());
  });
  c.mundo.avanzar(1);
  EXPECT_THAT(pixelesV(), ElementsAre(1, 1));
  EXPECT_NEAR(c.mundo.entregados()[1].tiempo - c.mundo.entregados()[0].tiempo, tic, 1e-9);
}

// Propiedad: sin cambios de sentido, lo entregado por eje es lo pedido menos la fracción que
// se arrastra (menos de un píxel) y menos el resto de menos de medio píxel que se descarta cada
// vez que la animación se para. Nunca se entrega de más ni en el otro sentido.
TEST(SuavePropiedad, LoEntregadoEsLoPedidoMenosLoArrastrado) {
  unsigned s = pruebas::semilla();
  std::mt19937 azar(s);
  for (int prueba = 0; prueba < 60; ++prueba) {
    SCOPED_TRACE("semilla " + std::to_string(s) + ", prueba " + std::to_string(prueba));
    double ms = std::uniform_int_distribution(60, 500)(azar);
    std::int64_t px = std::uniform_int_distribution(10, 200)(azar);
    int sentidoV = azar() % 2 ? 1 : -1, sentidoH = azar() % 3 == 0 ? 0 : (azar() % 2 ? 1 : -1);
    ConMundo c;
    c.guardar({{"ModoRueda", Valor::entero(2)},
               {"DuracionSuaveMs", Valor::real(ms)},
               {"PixelesPorPaso", Valor::real(double(px))}});
    c.iniciarAgente();
    int muescas = std::uniform_int_distribution(1, 8)(azar);
    double t = 1;
    std::int64_t pedidoV = 0, pedidoH = 0;
    for (int i = 0; i < muescas; ++i) {
      std::int64_t dv = sentidoV * std::uniform_int_distribution(1, 3)(azar);
      std::int64_t dh = sentidoH * std::uniform_int_distribution(0, 2)(azar);
      c.mundo.inyectarRueda(t, dv, dh);
      pedidoV += dv * px;
      pedidoH += dh * px;
      t += std::uniform_real_distribution(0.0, 0.6)(azar);
    }
    c.mundo.avanzarHasta(t + 30);
    std::int64_t v = 0, h = 0;
    for (const auto& e : c.mundo.entregados()) {
      v += e.campo(campoRuedaPuntos1);
      h += e.campo(campoRuedaPuntos2);
      EXPECT_GE(e.campo(campoRuedaPuntos1) * sentidoV, 0);
      EXPECT_GE(e.campo(campoRuedaPuntos2) * sentidoH, 0);
    }
    for (auto [pedido, entregado, sentido] :
         {std::tuple{pedidoV, v, sentidoV}, std::tuple{pedidoH, h, sentidoH}}) {
      double falta = double(pedido - entregado) * (sentido == 0 ? 1 : sentido);
      EXPECT_GE(falta, 0);
      EXPECT_LT(falta, 1 + 0.5 * muescas);
    }
  }
}

TEST(SuavePropiedad, UnaSolaMuescaPierdeComoMuchoUnPixel) {
  for (int ms = 60; ms <= 500; ms += 40) {
    for (int px = 10; px <= 200; px += 38) {
      ConMundo c;
      c.guardar({{"ModoRueda", Valor::entero(2)},
                 {"DuracionSuaveMs", Valor::real(ms)},
                 {"PixelesPorPaso", Valor::real(px)}});
      c.iniciarAgente();
      c.mundo.inyectarRueda(1, 1);
      c.mundo.avanzar(10);
      std::int64_t v = 0;
      for (const auto& e : c.mundo.entregados()) v += e.campo(campoRuedaPuntos1);
      EXPECT_TRUE(v == px || v == px - 1) << ms << " ms, " << px << " px: " << v;
    }
  }
}

TEST(SuavePropiedad, TrasCadaCambioDeSentidoSoloCuentaLaNuevaMuesca) {
  unsigned s = pruebas::semilla();
  std::mt19937 azar(s);
  for (int prueba = 0; prueba < 30; ++prueba) {
    SCOPED_TRACE("semilla " + std::to_string(s) + ", prueba " + std::to_string(prueba));
    ConMundo c;
    c.guardar({{"ModoRueda", Valor::entero(2)}});
    c.iniciarAgente();
    // Muescas alternas, cada una antes de que acabe la anterior.
    int sentido = 1;
    double t = 1;
    std::vector<double> cambios;
    for (int i = 0; i < 5; ++i) {
      c.mundo.inyectarRueda(t, sentido);
      cambios.push_back(t);
      sentido = -sentido;
      t += std::uniform_real_distribution(0.02, 0.15)(azar);
    }
    c.mundo.avanzarHasta(t + 10);
    for (std::size_t i = 0; i < cambios.size(); ++i) {
      double desde = cambios[i], hasta = i + 1 < cambios.size() ? cambios[i + 1] : 1e18;
      std::int64_t tramo = 0;
      for (const auto& e : c.mundo.entregados()) {
        if (e.tiempo >= desde && e.tiempo < hasta) tramo += e.campo(campoRuedaPuntos1);
      }
      int signo = i % 2 == 0 ? 1 : -1;
      // El tramo paga sólo su muesca: como mucho lo que cabe antes del siguiente cambio.
      EXPECT_GE(tramo * signo, 0);
      EXPECT_LE(tramo * signo, 60);
      if (i + 1 == cambios.size()) {
        EXPECT_EQ(tramo * signo, 60);
      }
    }
  }
}

// Sin rueda en píxeles (10.4): líneas en copias de la última muesca real.
struct SuaveTiger : Suave {
  SuaveTiger() : Suave(sim::Sistema::tiger) {}
};

TEST_F(SuaveTiger, CadaLineaEnteraSaleEnUnaCopiaDeLaMuesca) {
  arrancar();
  c.mundo.inyectarRueda(1.0, 1);
  c.mundo.avanzarHasta(3);
  // 16, 11, 9, 6... píxeles a diez por línea: una línea cada vez que se completa una.
  EXPECT_EQ(suma(campo(campoRuedaDelta1)), 6);
  for (const auto& e : c.mundo.entregados()) {
    EXPECT_EQ(e.campo(campoRuedaDelta1), 1);
    EXPECT_EQ(e.campo(campoDatosUsuario), marca);
    // Lo demás, de la muesca copiada: coma fija y píxeles de una línea, no continua.
    EXPECT_EQ(e.campo(campoRuedaFijo1), 65536);
    EXPECT_EQ(e.campo(campoRuedaPuntos1), 10);
    EXPECT_EQ(e.campo(campoRuedaContinua), 0);
  }
  EXPECT_NEAR(c.mundo.entregados()[0].tiempo, 1.0, 1e-9);        // 16 px: ya hay una línea
  EXPECT_NEAR(c.mundo.entregados()[1].tiempo, 1.0 + tic, 1e-9);  // 27 px: la segunda
}

TEST_F(SuaveTiger, LoQueNoLlegaAUnaLineaEsperaALaSiguienteMuescaEnElMismoSentido) {
  arrancar({{"PixelesPorPaso", Valor::real(25)}});
  c.mundo.inyectarRueda(1.0, 1);
  c.mundo.avanzarHasta(3);
  EXPECT_EQ(suma(campo(campoRuedaDelta1)), 2);  // 2,5 líneas: salen dos, media espera
  c.mundo.inyectarRueda(4.0, 1);
  c.mundo.avanzarHasta(6);
  EXPECT_EQ(suma(campo(campoRuedaDelta1)), 5);  // 2,5 + 0,5
  c.mundo.inyectarRueda(7.0, -1);
  c.mundo.avanzarHasta(9);
  EXPECT_EQ(suma(campo(campoRuedaDelta1)), 3);  // el otro sentido empieza de cero: -2
}

TEST_F(SuaveTiger, SinPlantillaNoSaleNadaHastaQueUnaCopiaFunciona) {
  arrancar();
  c.mundo.fallarCreaciones(1);  // la copia de la primera muesca falla
  c.mundo.inyectarRueda(1.0, 1);
  c.mundo.avanzarHasta(3);
  EXPECT_TRUE(c.mundo.entregados().empty());  // la muesca se tragó igual
  c.mundo.inyectarRueda(4.0, 1);
  c.mundo.avanzarHasta(6);
  // Las seis líneas guardadas más las seis de la segunda muesca.
  EXPECT_EQ(suma(campo(campoRuedaDelta1)), 12);
}

}  // namespace
