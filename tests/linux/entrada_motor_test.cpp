// El camino entero sin dispositivos: marcos del ratón agarrado por un tap de prueba (con la
// máscara del agente) hasta lo que escriben los dispositivos virtuales, con lo que el tap
// devuelve, se traga y publica, y el reloj del ritmo falso.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "entrada/motor.h"
#include "entrada_ayudas.h"

namespace pruebas_entrada {
namespace {

// La del agente: 3, 4, 5, 6, 7, 12, 22, 25, 26 y 27.
constexpr std::uint64_t mascaraDelAgente = 0x0E4010F8;
constexpr std::int64_t marca = 0x56445237;

class ConMotor : public ::testing::Test {
 protected:
  void SetUp() override {
    tap->mascara = mascaraDelAgente;
    tap->alPasar = &llamada;
    tap->usuario = this;
    tap->enBucle = true;
    motor.agregarTap(tap, true);
  }

  static Evento* llamada(ProxyTap, TipoEvento tipo, Evento* e, void* yo) {
    auto* p = static_cast<ConMotor*>(yo);
    p->vistos.push_back(describir(*e));
    if (campoEntero(*e, campoDatosUsuario) == marca) return e;  // lo propio pasa
    return p->alPasar ? p->alPasar(tipo, e) : e;
  }

  void marco(std::vector<input_event> eventos) {
    motor.alMarco(raton, eventos.data(), eventos.size());
  }

  // Lo que el agente publica: una copia de un evento suyo, marcado.
  void publicar(TipoEvento tipo, std::vector<std::pair<CampoEvento, std::int64_t>> campos,
                BanderasEvento banderas = 0, bool marcado = true) {
    Evento e;
    e.tipo = tipo;
    e.banderas = banderas;
    for (auto [c, v] : campos) e.campos[c] = v;
    if (marcado) e.campos[campoDatosUsuario] = marca;
    motor.publicar(e);
  }

  void vencerRitmo() {
    while (entorno.armado) {
      entorno.hora = *entorno.armado;
      motor.alVencerRitmo();
    }
  }

  EntornoFalso entorno;
  EscritorQueApunta escritor{entorno};
  Cursor cursor{{Rect{{0, 0}, {1920, 1080}}}};
  Motor motor{escritor, entorno, cursor};
  EstadoRaton raton;
  std::shared_ptr<interno::TapImpl> tap = std::make_shared<interno::TapImpl>();
  std::vector<std::string> vistos;
  std::function<Evento*(TipoEvento, Evento*)> alPasar;
};

TEST_F(ConMotor, SaleLoQueDevuelveElTap) {
  // Como la curva: reescribe los deltas en su sitio.
  alPasar = [](TipoEvento, Evento* e) {
    e->campos[campoDeltaX] *= 2;
    return e;
  };
  marco({ev(EV_REL, REL_X, 3), syn()});
  EXPECT_EQ(vistos, (std::vector<std::string>{"5 4=3 @963,540"}));
  EXPECT_EQ(escritor.marcos, (std::vector<std::string>{"raton: REL_X 6"}));
  EXPECT_TRUE(escritor.todosConSyn);
}

TEST_F(ConMotor, LoQueElTapNoPidePasaSinLlamarlo) {
  marco({ev(EV_KEY, BTN_LEFT, 1), syn()});
  tap->habilitado = false;
  marco({ev(EV_REL, REL_Y, 1), syn()});
  tap->habilitado = true;
  tap->enBucle = false;
  marco({ev(EV_REL, REL_Y, 1), syn()});
  EXPECT_TRUE(vistos.empty());
  EXPECT_EQ(escritor.marcos,
            (std::vector<std::string>{"raton: BTN_LEFT 1", "raton: REL_Y 1", "raton: REL_Y 1"}));
}

// Un botón tragado no sale; un arrastre tragado mueve el cursor igual, como en el sistema.
TEST_F(ConMotor, LoTragado) {
  alPasar = [](TipoEvento, Evento*) -> Evento* { return nullptr; };
  marco({ev(EV_KEY, BTN_SIDE, 1), syn()});
  marco({ev(EV_REL, REL_X, 4), syn()});
  marco({ev(EV_KEY, BTN_SIDE, 0), ev(EV_REL, REL_WHEEL, 1), syn()});
  EXPECT_EQ(vistos,
            (std::vector<std::string>{"25 3=3 @960,540", "27 3=3 4=4 @964,540", "26 3=3 @964,540",
                                      "22 11=1 93=65536 96=10 @964,540"}));
  EXPECT_EQ(escritor.marcos, (std::vector<std::string>{"raton: REL_X 4"}));
}

// La acción "atrás" del agente: traga el botón y publica ⌘←. Lo publicado sale al volver la
// llamada, antes que lo que queda del marco.
TEST_F(ConMotor, LoPublicadoSaleTrasLaLlamada) {
  alPasar = [this](TipoEvento tipo, Evento* e) -> Evento* {
    if (tipo != tipoOtroAbajo) return e;
    publicar(tipoTeclaAbajo, {{campoCodigoTecla, 123}}, 0x100000, false);
    publicar(tipoTeclaArriba, {{campoCodigoTecla, 123}}, 0x100000, false);
    EXPECT_TRUE(escritor.marcos.empty());
    return nullptr;
  };
  marco({ev(EV_KEY, BTN_SIDE, 1), ev(EV_REL, REL_WHEEL, 1), syn()});
  EXPECT_EQ(escritor.marcos, (std::vector<std::string>{"teclado: KEY_BACK 1", "teclado: KEY_BACK 0",
                                                       "raton: REL_WHEEL_HI_RES 120 REL_WHEEL 1"}));
  EXPECT_TRUE(entorno.pendientes.empty());
}

// El doble clic del agente: cuatro transiciones del izquierdo publicadas a la vez salen a 30 ms
// una de otra, por el reloj del ritmo; lo que llega mientras tanto sale detrás, en su orden.
TEST_F(ConMotor, UnDobleClicPorElRitmo) {
  alPasar = [this](TipoEvento tipo, Evento* e) -> Evento* {
    if (tipo == tipoOtroAbajo) {
      for (int clic = 1; clic <= 2; ++clic) {
        publicar(tipoIzquierdoAbajo, {{campoEstadoClic, clic}});
        publicar(tipoIzquierdoArriba, {{campoEstadoClic, clic}});
      }
    }
    return tipo == tipoOtroAbajo || tipo == tipoOtroArriba ? nullptr : e;
  };
  const double t0 = entorno.hora;
  marco({ev(EV_KEY, BTN_SIDE, 1), syn()});
  ASSERT_TRUE(entorno.armado);
  EXPECT_DOUBLE_EQ(*entorno.armado, t0 + separacionTransicionesS);
  entorno.hora = t0 + 0.010;
  marco({ev(EV_KEY, BTN_SIDE, 0), ev(EV_REL, REL_X, 2), syn()});
  vencerRitmo();
  EXPECT_EQ(escritor.marcos,
            (std::vector<std::string>{"raton: BTN_LEFT 1", "raton: BTN_LEFT 0", "raton: BTN_LEFT 1",
                                      "raton: BTN_LEFT 0", "raton: REL_X 2"}));
  for (std::size_t i = 1; i < 4; ++i) {
    EXPECT_GE(escritor.horas[i] - escritor.horas[i - 1], separacionTransicionesS - 1e-9) << i;
  }
  EXPECT_FALSE(entorno.armado);  // el reloj se duerme cuando nada espera
}

// Lo publicado fuera de una llamada del tap (el animador, desde su reloj) pasa al acabar la
// llamada del bucle: por el tap (el agente lo deja pasar por su marca) y fuera.
TEST_F(ConMotor, LoPublicadoDesdeUnReloj) {
  publicar(tipoRueda, {{campoRuedaContinua, 1}, {campoRuedaPuntos1, 16}, {campoRuedaDelta1, 1}});
  publicar(tipoRueda, {{campoRuedaContinua, 1}, {campoRuedaPuntos1, 11}, {campoRuedaDelta1, 1}});
  EXPECT_TRUE(escritor.marcos.empty());
  ASSERT_EQ(entorno.pendientes.size(), 1u);
  entorno.correrPendientes();
  EXPECT_EQ(vistos.size(), 2u);
  EXPECT_EQ(escritor.marcos,
            (std::vector<std::string>{"raton: REL_WHEEL_HI_RES 32", "raton: REL_WHEEL_HI_RES 22"}));
}

// Un ratón que se va con el derecho pulsado, que el tap cambia en el izquierdo: se suelta el
// izquierdo.
TEST_F(ConMotor, LoQueTeniaUnRatonQueSeVaSeSueltaPorElTap) {
  alPasar = [](TipoEvento tipo, Evento* e) {
    if (tipo == tipoDerechoAbajo) e->tipo = tipoIzquierdoAbajo;
    if (tipo == tipoDerechoArriba) e->tipo = tipoIzquierdoArriba;
    e->campos[campoNumeroBoton] = 0;
    return e;
  };
  marco({ev(EV_KEY, BTN_RIGHT, 1), ev(EV_KEY, KEY_VOLUMEUP, 1), syn()});
  motor.alIrse(raton);
  EXPECT_EQ(vistos.back(), "4 3=1 @960,540");
  EXPECT_EQ(escritor.marcos,
            (std::vector<std::string>{"raton: BTN_LEFT 1", "teclado: KEY_VOLUMEUP 1",
                                      "raton: BTN_LEFT 0", "teclado: KEY_VOLUMEUP 0"}));
}

// Un cambio de los modificadores juntos pasa por el tap (el acorde de emergencia); el mismo
// estado otra vez, no. Cada evento lleva los de ese momento.
TEST_F(ConMotor, LosModificadoresPasanPorElTap) {
  motor.ponerModificadores(0x1E0000);
  motor.ponerModificadores(0x1E0000);
  marco({ev(EV_REL, REL_X, 1), syn()});
  motor.ponerModificadores(0);
  EXPECT_EQ(vistos, (std::vector<std::string>{"12 @960,540 ^0x1e0000", "5 4=1 @961,540 ^0x1e0000",
                                              "12 @961,540"}));
  EXPECT_EQ(escritor.marcos, (std::vector<std::string>{"raton: REL_X 1"}));
}

// Un atajo del escritorio pedido en la llamada (el aviso del Dock) sale al volver.
TEST_F(ConMotor, UnAtajoDelEscritorioSaleTrasLaLlamada) {
  alPasar = [this](TipoEvento, Evento*) -> Evento* {
    motor.teclear(TeclaEvdev{KEY_D, 8});
    return nullptr;
  };
  marco({ev(EV_KEY, BTN_MIDDLE, 1), syn()});
  EXPECT_EQ(escritor.marcos,
            (std::vector<std::string>{"teclado: KEY_LEFTMETA 1", "teclado: KEY_D 1",
                                      "teclado: KEY_D 0", "teclado: KEY_LEFTMETA 0"}));
}

TEST_F(ConMotor, UnTapQueSoloEscuchaNoCambiaNada) {
  tap->soloEscucha = true;
  alPasar = [](TipoEvento, Evento*) -> Evento* { return nullptr; };
  marco({ev(EV_KEY, BTN_RIGHT, 1), syn()});
  EXPECT_EQ(vistos.size(), 1u);
  EXPECT_EQ(escritor.marcos, (std::vector<std::string>{"raton: BTN_RIGHT 1"}));
}

}  // namespace
}  // namespace pruebas_entrada
