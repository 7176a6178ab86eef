// El ritmo de la salida contra un reloj falso: lo publicado que baja o suelta un botón sale a 30
// ms o más de la transición anterior (la de quien fuera), lo de detrás espera en su orden, y los
// botones del ratón de verdad no esperan mientras nada espera.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "entrada/ritmo.h"
#include "entrada_ayudas.h"

namespace pruebas_entrada {
namespace {

Marco marco(std::uint16_t tipo, std::uint16_t codigo, std::int32_t valor, bool sintetico) {
  Marco m;
  m.destino = Destino::raton;
  m.sintetico = sintetico;
  m.transicion = tipo == EV_KEY;
  m.ev[m.n++] = ev(tipo, codigo, valor);
  m.ev[m.n++] = syn();
  return m;
}

class ConRitmo : public ::testing::Test {
 protected:
  // Lo que vence el reloj del ritmo, como haría el bucle, hasta que no espere nada.
  void vencerTodo() {
    while (auto p = ritmo.proxima()) {
      ASSERT_GE(*p, entorno.hora);
      entorno.hora = *p;
      ritmo.alVencer(entorno.hora);
    }
  }
  EntornoFalso entorno;
  EscritorQueApunta escritor{entorno};
  Ritmo ritmo{escritor, entorno};
};

TEST_F(ConRitmo, UnDobleClicSaleEspaciado) {
  const double t0 = entorno.hora;
  for (int v : {1, 0, 1, 0}) ritmo.meter(marco(EV_KEY, BTN_LEFT, v, true), entorno.hora);
  // Un movimiento que llega mientras tanto espera detrás y sale con la última.
  entorno.hora = t0 + 0.010;
  ritmo.meter(marco(EV_REL, REL_X, 5, false), entorno.hora);
  vencerTodo();
  ASSERT_EQ(escritor.marcos,
            (std::vector<std::string>{"raton: BTN_LEFT 1", "raton: BTN_LEFT 0", "raton: BTN_LEFT 1",
                                      "raton: BTN_LEFT 0", "raton: REL_X 5"}));
  for (std::size_t i = 1; i < 4; ++i) {
    EXPECT_GE(escritor.horas[i] - escritor.horas[i - 1], separacionTransicionesS - 1e-9) << i;
  }
  EXPECT_DOUBLE_EQ(escritor.horas[0], t0);
  EXPECT_DOUBLE_EQ(escritor.horas[4], escritor.horas[3]);
}

// Un escritor al que el sistema para 12 ms en su primera escritura: la separación cuenta desde que
// la escritura acabó, que es cuando el núcleo le pone la hora, no desde que se pidió.
TEST(RitmoLento, LaSeparacionCuentaDesdeQueAcaboDeEscribirse) {
  struct EscritorLento final : Escritor {
    explicit EscritorLento(EntornoFalso& e) : entorno(e) {}
    void escribir(const Marco&) override {
      if (escritas.empty()) entorno.hora += 0.012;
      escritas.push_back(entorno.hora);
    }
    EntornoFalso& entorno;
    std::vector<double> escritas;
  };
  EntornoFalso entorno;
  EscritorLento escritor{entorno};
  Ritmo ritmo{escritor, entorno};
  for (int v : {1, 0, 1, 0}) ritmo.meter(marco(EV_KEY, BTN_LEFT, v, true), entorno.hora);
  while (auto p = ritmo.proxima()) {
    entorno.hora = std::max(entorno.hora, *p);
    ritmo.alVencer(entorno.hora);
  }
  ASSERT_EQ(escritor.escritas.size(), 4u);
  for (std::size_t i = 1; i < escritor.escritas.size(); ++i) {
    EXPECT_GE(escritor.escritas[i] - escritor.escritas[i - 1], separacionTransicionesS - 1e-9)
        << "entre la " << i << "ª y la siguiente";
  }
}

TEST_F(ConRitmo, LoDeDetrasEsperaEnSuOrden) {
  ritmo.meter(marco(EV_KEY, BTN_LEFT, 1, true), entorno.hora);
  ritmo.meter(marco(EV_KEY, BTN_LEFT, 0, true), entorno.hora);
  ritmo.meter(marco(EV_REL, REL_Y, 1, false), entorno.hora);
  // Un botón de verdad detrás de lo que espera también espera, y espaciado.
  ritmo.meter(marco(EV_KEY, BTN_RIGHT, 1, false), entorno.hora);
  ritmo.meter(marco(EV_REL, REL_Y, 2, false), entorno.hora);
  EXPECT_EQ(escritor.marcos, (std::vector<std::string>{"raton: BTN_LEFT 1"}));
  vencerTodo();
  EXPECT_EQ(escritor.marcos,
            (std::vector<std::string>{"raton: BTN_LEFT 1", "raton: BTN_LEFT 0", "raton: REL_Y 1",
                                      "raton: BTN_RIGHT 1", "raton: REL_Y 2"}));
  EXPECT_GE(escritor.horas[3] - escritor.horas[1], separacionTransicionesS - 1e-9);
}

// El primer botón publicado cuenta desde el último que salió, aunque fuera del ratón de verdad.
TEST_F(ConRitmo, LoPublicadoCuentaDesdeElRatonDeVerdad) {
  const double t0 = entorno.hora;
  ritmo.meter(marco(EV_KEY, BTN_SIDE, 1, false), entorno.hora);
  entorno.hora = t0 + 0.010;
  ritmo.meter(marco(EV_KEY, BTN_LEFT, 1, true), entorno.hora);
  EXPECT_EQ(escritor.marcos.size(), 1u);
  ASSERT_TRUE(ritmo.proxima());
  EXPECT_DOUBLE_EQ(*ritmo.proxima(), t0 + separacionTransicionesS);
  // Antes de su hora no sale nada.
  ritmo.alVencer(t0 + 0.020);
  EXPECT_EQ(escritor.marcos.size(), 1u);
  vencerTodo();
  EXPECT_EQ(escritor.marcos.size(), 2u);
}

// Sin nada esperando, el ratón de verdad sale al llegar: sus rebotes los quita libinput, como sin
// nosotros.
TEST_F(ConRitmo, ElRatonDeVerdadNoEspera) {
  ritmo.meter(marco(EV_KEY, BTN_LEFT, 1, false), entorno.hora);
  entorno.hora += 0.005;
  ritmo.meter(marco(EV_KEY, BTN_LEFT, 0, false), entorno.hora);
  EXPECT_EQ(escritor.marcos.size(), 2u);
  EXPECT_FALSE(ritmo.proxima());
  // Lo publicado que no es un botón tampoco espera.
  ritmo.meter(marco(EV_REL, REL_WHEEL_HI_RES, 30, true), entorno.hora);
  EXPECT_EQ(escritor.marcos.size(), 3u);
}

TEST_F(ConRitmo, DescartarAlTerminar) {
  ritmo.meter(marco(EV_KEY, BTN_LEFT, 1, true), entorno.hora);
  ritmo.meter(marco(EV_KEY, BTN_LEFT, 0, true), entorno.hora);
  ritmo.descartar();
  EXPECT_FALSE(ritmo.proxima());
  vencerTodo();
  EXPECT_EQ(escritor.marcos.size(), 1u);
}

}  // namespace
}  // namespace pruebas_entrada
