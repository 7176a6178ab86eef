// El botón grabador de atajos: graba la tecla en vez de ejecutarla, cede al perder el foco y
// sólo uno graba a la vez.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "pane/grabador.h"
#include "soporte/ayudas_panel.h"

namespace {

using namespace plataforma::ui;
using panel::VDRGrabador;
using ::testing::ElementsAre;

// Quien recibe lo grabado: apunta "tecla <código>" o "nada".
class Oyente : public Objeto {
 public:
  void alGrabar(Objeto* e) {
    auto* t = dynamic_cast<ObjetoTecla*>(e);
    oido.push_back(t ? "tecla " + std::to_string(t->evento.codigoTecla) : "nada");
  }
  std::vector<std::string> oido;
};

// Otra vista que acepta el foco, para quitárselo al grabador.
class Campo : public Vista {
 public:
  using Vista::Vista;
  bool aceptaPrimerRespondedor() const override { return true; }
};

struct Escena : ::testing::Test {
  Escena() : ventana(&raiz) {
    uno = raiz.agregar(std::make_unique<VDRGrabador>(Marco{0, 0, 120, 28}));
    dos = raiz.agregar(std::make_unique<VDRGrabador>(Marco{0, 40, 120, 28}));
    campo = raiz.agregar(std::make_unique<Campo>(Marco{0, 80, 100, 20}));
    for (auto* g : {uno, dos}) {
      g->ponerTitulo("Grabar atajo");
      g->prepararCon(&oyente, selector(&Oyente::alGrabar));
    }
    ventana.ponerMenus([this](const EventoTecla& e) {
      bool esSuyo = (e.banderas & 0x100000) != 0;  // los atajos con Comando son de los menús
      if (esSuyo) menus.push_back(e.codigoTecla);
      return esSuyo;
    });
  }
  EventoTecla tecla(char16_t c, std::uint16_t codigo, std::uint64_t banderas = 0) {
    return EventoTecla{teclaAbajo, std::u16string(1, c), banderas, codigo};
  }

  Vista raiz{Marco{0, 0, 200, 200}};
  Ventana ventana;
  VDRGrabador* uno;
  VDRGrabador* dos;
  Campo* campo;
  Oyente oyente;
  std::vector<int> menus;  // atajos que ejecutaron los menús
};

TEST_F(Escena, UnAtajoConComandoSeGrabaYNoSeEjecuta) {
  uno->clic();
  EXPECT_TRUE(uno->grabando());
  EXPECT_EQ(uno->titulo(), "Pulsa el atajo…");
  EXPECT_EQ(ventana.primerRespondedor(), uno);
  ventana.mandarTecla(tecla(u'k', 40, 0x100000));
  EXPECT_THAT(oyente.oido, ElementsAre("tecla 40"));
  EXPECT_TRUE(menus.empty());
  EXPECT_FALSE(uno->grabando());
  // Sin grabar, el mismo atajo es de los menús.
  ventana.mandarTecla(tecla(u'k', 40, 0x100000));
  EXPECT_THAT(menus, ElementsAre(40));
  EXPECT_EQ(oyente.oido.size(), 1u);
}

TEST_F(Escena, UnaTeclaSinModificadoresTambienSeGraba) {
  uno->clic();
  ventana.mandarTecla(tecla(u'a', 0));
  EXPECT_THAT(oyente.oido, ElementsAre("tecla 0"));
}

TEST_F(Escena, PulsarOtroGrabadorAcabaElPrimeroSinEventoYEmpiezaElSegundo) {
  uno->clic();
  dos->clic();
  EXPECT_THAT(oyente.oido, ElementsAre("nada"));
  EXPECT_FALSE(uno->grabando());
  EXPECT_TRUE(dos->grabando());
  EXPECT_EQ(ventana.primerRespondedor(), dos);
  ventana.mandarTecla(tecla(u'x', 7));
  EXPECT_THAT(oyente.oido, ElementsAre("nada", "tecla 7"));
}

TEST_F(Escena, PerderElFocoMientrasGrabaNoGrabaNada) {
  uno->clic();
  ASSERT_TRUE(ventana.hacerPrimerRespondedor(campo));
  EXPECT_THAT(oyente.oido, ElementsAre("nada"));
  EXPECT_FALSE(uno->grabando());
  ventana.mandarTecla(tecla(u'z', 6));
  EXPECT_THAT(oyente.oido, ElementsAre("nada"));
}

TEST_F(Escena, SinGrabarLaTeclaEsLaDeUnBotonCualquiera) {
  ASSERT_TRUE(ventana.hacerPrimerRespondedor(uno));
  ventana.mandarTecla(tecla(u'q', 12));
  EXPECT_TRUE(oyente.oido.empty());
  EXPECT_FALSE(uno->grabando());
  // La barra espaciadora sobre un botón con el foco es un clic: empieza a grabar.
  ventana.mandarTecla(tecla(u' ', 49));
  EXPECT_TRUE(uno->grabando());
}

TEST(GrabadorPanel, AlPerderElFocoLaFilaVuelveAEnsenarLoGuardado) {
  pruebas::ConPanel c;
  c.guardar({{"Boton2Accion", plataforma::Valor::entero(10)},
             {"Boton2Texto", plataforma::Valor::cadena("⌥F")},
             {"Boton4Accion", plataforma::Valor::entero(10)}});
  c.cargar();
  c.enPanel([](panel::VadriloPane& p) {
    p.grabador[2]->clic();
    EXPECT_EQ(p.grabador[2]->titulo(), "Pulsa el atajo…");
    p.grabador[4]->clic();  // el segundo grabador le quita el foco al primero
    EXPECT_EQ(p.grabador[2]->titulo(), "⌥F");
    EXPECT_EQ(p.grabador[4]->titulo(), "Pulsa el atajo…");
    p.ventana()->hacerPrimerRespondedor(nullptr);
    EXPECT_EQ(p.grabador[4]->titulo(), "Grabar atajo");
  });
}

}  // namespace
