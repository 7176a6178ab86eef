// Los atajos grabados y las aplicaciones elegidas en las filas de los botones.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "mundo/usuario.h"
#include "plataforma/preferencias.h"
#include "soporte/avisos.h"
#include "soporte/ayudas_panel.h"

namespace {

using namespace plataforma;
using panel::VadriloPane;
using pruebas::ConPanel;

// One row of the table: the first fields describe the key press to simulate, and texto and mods
// are what must come out of it. mods is kept apart from banderas because some flag bits of the
// event must not reach the disk.
struct CasoAtajo {
  const char* nombre;
  std::u16string caracteres;
  std::uint16_t codigo;
  std::uint64_t banderas;
  std::string texto;
  std::int64_t mods;
};

// GoogleTest finds this overload by argument-dependent lookup, so a failing case is reported by
// its name and not as a dump of the struct's bytes.
void PrintTo(const CasoAtajo& c, std::ostream* os) {
  *os << c.nombre;
}

class Atajo : public ::testing::TestWithParam<CasoAtajo> {};

TEST_P(Atajo, SeGuardaConSuTextoSuCodigoYSusModificadores) {
  const CasoAtajo& k = GetParam();
  ConPanel c;
  // The settings go to disk before the panel is loaded. The shortcut tests seed action 10, the
  // application tests 11.
  c.guardar({{"Boton3Accion", Valor::entero(10)}});
  c.cargar();
  c.enPanel([&](VadriloPane& p) {
    sim::clic(*p.grabador[3]);
    // The key goes to the window, not to the recorder, so the click has to come first to start the
    // recording. The event takes flags before code, the reverse of the order in CasoAtajo.
    sim::teclear(*p.ventana(), ui::EventoTecla{ui::teclaAbajo, k.caracteres, k.banderas, k.codigo});
    EXPECT_EQ(p.grabador[3]->titulo(), k.texto);
    EXPECT_FALSE(p.grabador[3]->grabando());
    // A finished recording must also give up the focus, not just change its title.
    EXPECT_EQ(p.ventana()->primerRespondedor(), nullptr);
  });
  EXPECT_EQ(c.enDisco("Boton3Texto"), Valor::cadena(k.texto));
  EXPECT_EQ(c.enDisco("Boton3Tecla"), Valor::entero(k.codigo));
  EXPECT_EQ(c.enDisco("Boton3Mods"), Valor::entero(k.mods));
  EXPECT_EQ(c.enDisco("Boton3Accion"), Valor::entero(10));  // cambio: lo reescribió todo
}

// Only the bits in 0x1E0000 survive: 0x1F0000 | 0x100 is saved as 0x1E0000, and the left arrow's
// 0x800000 as 0. Letters are shown in upper case, which can lengthen them (ß gives SS). Escape,
// tab, return, arrows, F5 and an empty string show "tecla" and the code, while a space stays a
// space. Case names become part of the test names, so they must be unique and use plain ASCII
// letters or digits.
INSTANTIATE_TEST_SUITE_P(
    Tabla, Atajo,
    ::testing::Values(CasoAtajo{"todosLosModificadores", u"k", 40, 0x1E0000, "⌃⌥⇧⌘K", 0x1E0000},
                      CasoAtajo{"bloqMayusNoCambiaNada", u"k", 40, 0x1F0000 | 0x100, "⌃⌥⇧⌘K",
                                0x1E0000},
                      CasoAtajo{"mayusculasConA", u"a", 0, 0x20000, "⇧A", 0x20000},
                      CasoAtajo{"escape", u"\x1b", 53, 0, "tecla 53", 0},
                      CasoAtajo{"tabulador", u"\t", 48, 0x100000, "⌘tecla 48", 0x100000},
                      CasoAtajo{"retorno", u"\r", 36, 0, "tecla 36", 0},
                      CasoAtajo{"flechaIzquierda", u"\uF702", 123, 0x800000, "tecla 123", 0},
                      CasoAtajo{"funcionF5", u"\uF708", 96, 0, "tecla 96", 0},
                      CasoAtajo{"espacio", u" ", 49, 0x40000, "⌃ ", 0x40000},
                      CasoAtajo{"minusculaEnMayuscula", u"é", 0, 0, "É", 0},
                      CasoAtajo{"dosLetras", u"ß", 27, 0x80000, "⌥SS", 0x80000},
                      CasoAtajo{"sinCaracteres", u"", 63, 0, "tecla 63", 0}),
    [](const auto& caso) { return std::string(caso.param.nombre); });

TEST(Atajos, UnGrabadorQuePierdeElFocoNoGuardaNada) {
  ConPanel c;
  c.guardar({{"Boton1Accion", Valor::entero(10)}, {"Boton1Texto", Valor::cadena("⌘J")}});
  c.cargar();
  c.enPanel([](VadriloPane& p) {
    sim::clic(*p.grabador[1]);
    EXPECT_EQ(p.grabador[1]->titulo(), "Pulsa el atajo…");
    // Taking the focus away without any key pressed ends the recording, and the title returns to
    // the saved shortcut.
    p.ventana()->hacerPrimerRespondedor(nullptr);
    EXPECT_EQ(p.grabador[1]->titulo(), "⌘J");
  });
  // The seed left this key out, so finding it on disk would mean the abandoned recording had been
  // saved.
  EXPECT_EQ(c.enDisco("Boton1Tecla"), std::nullopt);
  // Time moves on before counting, so that a notice published with a delay would be seen too.
  c.mundo.avanzar(1);
  EXPECT_EQ(pruebas::cuantosPublicados(c.mundo, vadrilo::sufijoRecargar), 0u);
}

TEST(Aplicaciones, ElegirGuardaLaRutaYLaFilaEnsenaSuNombre) {
  ConPanel c;
  c.guardar({{"Boton4Accion", Valor::entero(11)}});
  c.cargar();
  // The answer has to be ready before the click, which opens the dialog.
  c.mundo.prepararPanelAbrir("/Applications/Vista Previa.app");
  c.enPanel([](VadriloPane& p) {
    EXPECT_EQ(p.detalle[4]->texto(), "(ninguna)");
    sim::clic(*p.elegirApp[4]);
    EXPECT_EQ(p.detalle[4]->texto(), "Vista Previa");
  });
  // The disk keeps the whole path, while the row shows only the name without folder or extension.
  EXPECT_EQ(c.enDisco("Boton4App"), Valor::cadena("/Applications/Vista Previa.app"));
  ASSERT_EQ(c.mundo.panelesAbrir().size(), 1u);
  const auto& visto = c.mundo.panelesAbrir()[0];
  EXPECT_EQ(visto.directorio, "/Applications");
  EXPECT_THAT(visto.tipos, ::testing::ElementsAre("app"));
  EXPECT_FALSE(visto.carpetas);
  EXPECT_FALSE(visto.multiple);
}

// Con quien pregunta de verdad (la ventana del escritorio), su respuesta manda sobre la preparada
// y ve lo mismo que quedaría anotado.
TEST(Aplicaciones, LaPreguntaEnDirectoMandaSobreLaPreparada) {
  // The two answers differ, Mail prepared and Safari given live, so the saved path tells which one
  // won.
  ConPanel c;
  c.guardar({{"Boton3Accion", Valor::entero(11)}});
  c.cargar();
  c.mundo.prepararPanelAbrir("/Applications/Mail.app");
  std::vector<std::string> preguntas;
  c.mundo.alAbrirPanel([&](const sim::PanelAbrirVisto& v) -> std::optional<std::string> {
    preguntas.push_back(v.directorio);
    return "/Applications/Safari.app";
  });
  c.enPanel([](VadriloPane& p) { sim::clic(*p.elegirApp[3]); });
  EXPECT_THAT(preguntas, ::testing::ElementsAre("/Applications"));
  EXPECT_EQ(c.enDisco("Boton3App"), Valor::cadena("/Applications/Safari.app"));
  ASSERT_EQ(c.mundo.panelesAbrir().size(), 1u);
  EXPECT_EQ(c.mundo.panelesAbrir()[0].elegido, "/Applications/Safari.app");
  // The callback holds a reference to preguntas, which is destroyed before c, so it is removed
  // while both still exist.
  c.mundo.alAbrirPanel(nullptr);
}

TEST(Aplicaciones, CancelarElPanelNoGuardaNadaNiLlamaACambio) {
  ConPanel c;
  c.guardar({{"Boton2Accion", Valor::entero(11)}, {"Boton2App", Valor::cadena("/A/Mail.app")}});
  c.cargar();
  // An empty optional stands for cancelling the dialog.
  c.mundo.prepararPanelAbrir(std::nullopt);
  // Counted after loading, so only writes caused by the click can change it. The value alone would
  // not do: rewriting the same path would leave the disk looking equal.
  auto escrituras = c.mundo.cuentasPreferencias(c.anfitrion).escrituras;
  c.enPanel([](VadriloPane& p) { sim::clic(*p.elegirApp[2]); });
  EXPECT_EQ(c.enDisco("Boton2App"), Valor::cadena("/A/Mail.app"));
  EXPECT_EQ(c.mundo.cuentasPreferencias(c.anfitrion).escrituras, escrituras);
  c.enPanel([](VadriloPane& p) { EXPECT_EQ(p.detalle[2]->texto(), "Mail"); });
}

}  // namespace
