// Los controles del panel y las preferencias: la carga con sus valores por defecto, la
// escritura de los 19 ajustes con sus redondeos y tipos, los textos y estados, y la petición
// de recarga al agente, una sola por ráfaga.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "soporte/avisos.h"
#include "soporte/ayudas_archivos.h"
#include "soporte/ayudas_panel.h"

namespace {

using namespace plataforma;
using panel::VadriloPane;
using pruebas::ConPanel;

// The suffix comes from the program's own constant, so the count follows it if the name changes.
std::size_t recargas(const sim::Mundo& m) {
  return pruebas::cuantosPublicados(m, vadrilo::sufijoRecargar);
}

// Nothing is saved, so each text comes from a default value and also fixes its format: decimals,
// units and the × sign.
TEST(PanelValores, SinPreferenciasEnsenaLosValoresPorDefecto) {
  ConPanel c;
  VadriloPane& p = c.cargar();
  EXPECT_EQ(p.modo->itemSeleccionado()->titulo, "Suave");
  EXPECT_EQ(p.txtLineas->texto(), "3");
  EXPECT_EQ(p.txtPixeles->texto(), "60 px");
  EXPECT_EQ(p.txtDuracion->texto(), "160 ms");
  EXPECT_EQ(p.txtVelocidad->texto(), "1.50");
  EXPECT_EQ(p.tSens->texto(), "× 1.00");
  EXPECT_EQ(p.tAcel->texto(), "0.40");
  EXPECT_EQ(p.tUmbral->texto(), "2.0 cuentas");
  EXPECT_EQ(p.tExp->texto(), "1.50");
  EXPECT_EQ(p.tTope->texto(), "× 6.0 máx.");
  // The rows go from 1 to 4, like the numbers in the BotonN keys, so index 0 is not used.
  for (int n = 1; n <= 4; ++n) {
    EXPECT_EQ(p.accion[n]->itemSeleccionado()->titulo, "Normal");
    EXPECT_TRUE(p.grabador[n]->oculta());
    EXPECT_TRUE(p.elegirApp[n]->oculta());
    EXPECT_EQ(p.detalle[n]->texto(), "");
  }
  // Entre los deslizadores, sólo la distancia y la duración.
  for (auto* d : {p.lineas, p.velocidad, p.cSens, p.cAcel, p.cUmbral, p.cExp, p.cTope}) {
    // Lines need mode 1, the speed needs pointer control and the curve sliders need their own
    // switch; by default none of these holds.
    EXPECT_FALSE(d->habilitado());
  }
  EXPECT_TRUE(p.pixeles->habilitado());
  EXPECT_TRUE(p.duracion->habilitado());
  EXPECT_FALSE(p.invertirV->estado() || p.invertirH->estado() || p.controlarPuntero->estado() ||
               p.sinAceleracion->estado() || p.curva->estado());
}

TEST(PanelValores, CargarNoEscribeNadaNiPideRecargar) {
  ConPanel c;
  c.cargar();
  // Five seconds are well beyond the 0.15 s delay of a reload request, so a late one would be
  // counted.
  c.mundo.avanzar(5);
  EXPECT_EQ(recargas(c.mundo), 0u);
  EXPECT_FALSE(
      std::filesystem::exists(c.mundo.carpetaPreferencias() / "org.vadrilo.Vadrilo.plist"));
}

// Hand-edited or older preferences may hold another type, so loading converts instead of
// rejecting: 1 and "YES" switch a box on and "1" selects mode 1.
TEST(PanelValores, CargaLoGuardadoLeyendoNumerosTextosYBooleanos) {
  ConPanel c;
  c.guardar({{"InvertirVertical", Valor::entero(1)},
             {"InvertirHorizontal", Valor::cadena("YES")},
             {"ModoRueda", Valor::cadena("1")},
             {"LineasPorPaso", Valor::real(7)},
             {"PixelesPorPaso", Valor::cadena(" 120.5 px")},
             {"DuracionSuaveMs", Valor::booleano(true)},  // vale 1: el deslizador lo sube a 60
             {"ControlarPuntero", Valor::booleano(true)},
             {"Velocidad", Valor::real(3.01)},
             {"CurvaSensibilidad", Valor::entero(3)},
             {"Boton2Accion", Valor::real(6.9)},
             {"Boton3Accion", Valor::entero(13)},  // lo que usa el agente: 12
             {"Boton4Accion", Valor::real(std::numeric_limits<double>::quiet_NaN())}});
  VadriloPane& p = c.cargar();
  EXPECT_EQ(p.invertirV->estado(), 1);
  EXPECT_EQ(p.invertirH->estado(), 1);
  EXPECT_EQ(p.modo->indiceSeleccionado(), 1);
  EXPECT_EQ(p.lineas->valor(), 7);
  // The leading space and the unit after the number are ignored: " 120.5 px" gives 120.5.
  EXPECT_EQ(p.pixeles->valor(), 120.5);
  EXPECT_EQ(p.duracion->valor(), 60);
  EXPECT_EQ(p.txtVelocidad->texto(), "3.01 (más que Apple)");
  EXPECT_EQ(p.cSens->valor(), 3);
  // Decimals are cut, not rounded: 6.9 is action 6.
  EXPECT_EQ(p.accion[2]->etiquetaSeleccionada(), 6);
  EXPECT_EQ(p.accion[3]->etiquetaSeleccionada(), 12);
  // NaN is no usable number and falls back to action 0, "Normal".
  EXPECT_EQ(p.accion[4]->etiquetaSeleccionada(), 0);
  EXPECT_TRUE(p.lineas->habilitado());
  EXPECT_TRUE(p.velocidad->habilitado());
}

// The mode is clamped to 0–2 and its decimals are cut: 7 gives 2, −3 gives 0 and 1.9 gives 1,
// where rounding would give 2. The panel has to show the mode the agent really applies.
TEST(PanelValores, UnModoFueraDeIntervaloEnsenaElQueUsaElAgente) {
  for (auto [guardado, esperado] : {std::pair{7.0, 2}, std::pair{-3.0, 0}, std::pair{1.9, 1}}) {
    ConPanel c;
    c.guardar({{"ModoRueda", Valor::real(guardado)}});
    EXPECT_EQ(c.cargar().modo->indiceSeleccionado(), esperado) << guardado;
  }
}

// Several controls are set first and cambio is called once, with one of them as sender. All the
// settings must reach the disk, not just the sender's, each with the type and rounding that the
// agent will read.
TEST(PanelValores, CambioEscribeLos19AjustesConSusRedondeosYTipos) {
  ConPanel c;
  c.cargar();
  c.enPanel([](VadriloPane& p) {
    p.invertirH->ponerEstado(1);
    p.modo->seleccionarIndice(1);
    p.lineas->ponerValor(2.5);
    p.pixeles->ponerValor(59.7);
    p.duracion->ponerValor(160.9);
    p.velocidad->ponerValor(2.345);
    p.curva->ponerEstado(1);
    p.cSens->ponerValor(1.234);
    p.cTope->ponerValor(7.77);
    p.accion[3]->seleccionarEtiqueta(12);
    p.cambio(p.lineas);
  });
  Diccionario d = pruebas::preferenciasEnDisco(c.mundo);
  EXPECT_EQ(d.size(), 19u);
  EXPECT_EQ(d.at("InvertirVertical"), Valor::booleano(false));
  EXPECT_EQ(d.at("InvertirHorizontal"), Valor::booleano(true));
  EXPECT_EQ(d.at("ModoRueda"), Valor::entero(1));
  // Lines go to the nearest integer, so 2.5 becomes 3; distance and duration are cut instead, 59.7
  // to 59 and 160.9 to 160. Speed and curve values keep their decimals.
  EXPECT_EQ(d.at("LineasPorPaso"), Valor::real(3));
  EXPECT_EQ(d.at("PixelesPorPaso"), Valor::real(59));
  EXPECT_EQ(d.at("DuracionSuaveMs"), Valor::real(160));
  EXPECT_EQ(d.at("ControlarPuntero"), Valor::booleano(false));
  EXPECT_EQ(d.at("Velocidad"), Valor::real(2.345));
  EXPECT_EQ(d.at("SinAceleracion"), Valor::booleano(false));
  EXPECT_EQ(d.at("CurvaPropia"), Valor::booleano(true));
  EXPECT_EQ(d.at("CurvaSensibilidad"), Valor::real(1.234));
  // This slider was not touched: its default is written too.
  EXPECT_EQ(d.at("CurvaAceleracion"), Valor::real(0.4));
  EXPECT_EQ(d.at("CurvaUmbral"), Valor::real(2));
  EXPECT_EQ(d.at("CurvaExponente"), Valor::real(1.5));
  EXPECT_EQ(d.at("CurvaTope"), Valor::real(7.77));
  EXPECT_EQ(d.at("Boton1Accion"), Valor::entero(0));
  EXPECT_EQ(d.at("Boton3Accion"), Valor::entero(12));
  EXPECT_EQ(d.at("Boton4Accion"), Valor::entero(0));
  c.enPanel([](VadriloPane& p) {
    // The other side of the half: 2.49 goes down to 2.
    p.lineas->ponerValor(2.49);
    p.cambio(p.lineas);
  });
  EXPECT_EQ(pruebas::preferenciasEnDisco(c.mundo).at("LineasPorPaso"), Valor::real(2));
}

// The shortcut and the application are saved by other means, and cambio must leave them alone. The
// final size shows it: the 19 settings plus these 3 keys make 22.
TEST(PanelValores, CambioNoTocaTeclaModsTextoNiApp) {
  ConPanel c;
  c.guardar({{"Boton1Texto", Valor::cadena("⌘K")},
             {"Boton1Tecla", Valor::entero(40)},
             {"Boton1App", Valor::cadena("/Applications/Mail.app")}});
  c.cargar();
  c.enPanel([](VadriloPane& p) { p.cambio(nullptr); });
  Diccionario d = pruebas::preferenciasEnDisco(c.mundo);
  EXPECT_EQ(d.at("Boton1Texto"), Valor::cadena("⌘K"));
  EXPECT_EQ(d.at("Boton1Tecla"), Valor::entero(40));
  EXPECT_EQ(d.at("Boton1App"), Valor::cadena("/Applications/Mail.app"));
  EXPECT_EQ(d.size(), 22u);
}

// The limit is exclusive: 3.00 goes without the suffix and 3.01 already carries it.
TEST(PanelValores, ElTextoDeLaVelocidadLlevaSufijoSoloPorEncimaDe3) {
  ConPanel c;
  c.cargar();
  c.enPanel([](VadriloPane& p) {
    p.velocidad->ponerValor(3.0);
    p.refrescarTextos();
    EXPECT_EQ(p.txtVelocidad->texto(), "3.00");
    p.velocidad->ponerValor(3.01);
    p.refrescarTextos();
    EXPECT_EQ(p.txtVelocidad->texto(), "3.01 (más que Apple)");
  });
}

// The first four fields are what is set on the controls; the other five are which ones must end up
// enabled.
struct CasoHabilitado {
  int modo;
  bool control, sinAcel, curva;
  bool lineas, distancia, sinAcelHab, velocidad, curvaHab;
};

// Lines depend on mode 1, and distance and duration on mode 2. The no-acceleration box needs
// pointer control and no custom curve; the speed also needs that box unticked. The curve sliders
// depend on the curve switch alone, as the last case shows with pointer control off.
TEST(PanelValores, LosEstadosHabilitadosSiguenALosControles) {
  const CasoHabilitado casos[] = {
      {0, false, false, false, false, false, false, false, false},
      {1, false, false, false, true, false, false, false, false},
      {2, true, false, false, false, true, true, true, false},
      {2, true, true, false, false, true, true, false, false},
      {2, true, false, true, false, true, false, false, true},
      {0, false, true, true, false, false, false, false, true},
  };
  // One panel goes through all the cases in order, so refrescarTextos must enable again what an
  // earlier case disabled, not just disable.
  ConPanel c;
  c.cargar();
  for (const auto& k : casos) {
    c.enPanel([&](VadriloPane& p) {
      p.modo->seleccionarIndice(k.modo);
      p.controlarPuntero->ponerEstado(k.control);
      p.sinAceleracion->ponerEstado(k.sinAcel);
      p.curva->ponerEstado(k.curva);
      p.refrescarTextos();
      EXPECT_EQ(p.lineas->habilitado(), k.lineas);
      EXPECT_EQ(p.pixeles->habilitado(), k.distancia);
      EXPECT_EQ(p.duracion->habilitado(), k.distancia);
      EXPECT_EQ(p.sinAceleracion->habilitado(), k.sinAcelHab);
      EXPECT_EQ(p.velocidad->habilitado(), k.velocidad);
      for (auto* d : {p.cSens, p.cAcel, p.cUmbral, p.cExp, p.cTope}) {
        EXPECT_EQ(d->habilitado(), k.curvaHab);
      }
      // These two switches stay enabled in every case; otherwise the user could not get out of a
      // combination.
      EXPECT_TRUE(p.controlarPuntero->habilitado() && p.curva->habilitado());
    });
  }
}

// An empty texto or app means that the key is not saved, which differs from saving an empty
// string. tituloGrabador is checked just when the recorder is visible.
struct CasoFila {
  const char* nombre;
  int accion;
  std::optional<Valor> texto, app;
  bool grabadorVisible, elegirVisible;
  std::string tituloGrabador, detalle;
};

// Same purpose as in the sheet cases: a failure names the row instead of dumping the bytes of the
// struct.
void PrintTo(const CasoFila& c, std::ostream* os) {
  *os << c.nombre;
}

class FilaBoton : public ::testing::TestWithParam<CasoFila> {};

// The keys are saved before loading, so this checks what a panel shows when it is opened, not how
// it reacts to a change. Row 3 stands for the four.
TEST_P(FilaBoton, LaFilaEnsenaElAtajoOLaAplicacionGuardados) {
  const CasoFila& k = GetParam();
  ConPanel c;
  std::vector<pruebas::Clave> claves{{"Boton3Accion", Valor::entero(k.accion)}};
  if (k.texto) claves.push_back({"Boton3Texto", k.texto});
  if (k.app) claves.push_back({"Boton3App", k.app});
  c.guardar(claves);
  VadriloPane& p = c.cargar();
  EXPECT_EQ(!p.grabador[3]->oculta(), k.grabadorVisible);
  EXPECT_EQ(!p.elegirApp[3]->oculta(), k.elegirVisible);
  if (k.grabadorVisible) {
    EXPECT_EQ(p.grabador[3]->titulo(), k.tituloGrabador);
  }
  EXPECT_EQ(p.detalle[3]->texto(), k.detalle);
}

// Action 10 shows the recorder and 11 the application chooser; with 4 both stay hidden even though
// a shortcut and a path are saved. The application's name is the last part of its path without
// ".app", and a final slash does not leave it empty.
INSTANTIATE_TEST_SUITE_P(
    Tabla, FilaBoton,
    ::testing::Values(
        CasoFila{"atajoSinGrabar", 10, std::nullopt, std::nullopt, true, false, "Grabar atajo", ""},
        CasoFila{"atajoGrabado", 10, Valor::cadena("⌃⌥K"), std::nullopt, true, false, "⌃⌥K", ""},
        CasoFila{"appSinElegir", 11, std::nullopt, std::nullopt, false, true, "", "(ninguna)"},
        CasoFila{"appElegida", 11, std::nullopt, Valor::cadena("/Applications/Vista Previa.app"),
                 false, true, "", "Vista Previa"},
        CasoFila{"appConBarraFinal", 11, std::nullopt, Valor::cadena("/Apps/iTunes.app/"), false,
                 true, "", "iTunes"},
        CasoFila{"otraAccion", 4, Valor::cadena("⌘K"), Valor::cadena("/A.app"), false, false, "",
                 ""}),
    [](const auto& caso) { return std::string(caso.param.nombre); });

// Each change restarts the 0.15 s wait, and the changes come 0.1 s apart, so none of the first
// five gets to publish. The last one, at 1.5 s, does so at 1.65 s, which the checks bracket by a
// millisecond on each side.
TEST(PanelValores, UnaRafagaDeCambiosPideUnaSolaRecargaYElAgenteRelee) {
  ConPanel c;
  int agente = c.iniciarAgente();
  VadriloPane& p = c.cargar();
  // Arrastrar el deslizador de la duración: un cambio cada 0,1 s.
  for (int i = 0; i < 6; ++i) {
    c.mundo.avanzarHasta(1 + 0.1 * i);
    c.enPanel([&](VadriloPane&) {
      p.duracion->ponerValor(200 + 50 * i);
      p.cambio(p.duracion);
    });
  }
  c.mundo.avanzarHasta(1.5 + 0.149);
  EXPECT_EQ(recargas(c.mundo), 0u);
  c.mundo.avanzarHasta(1.5 + 0.151);
  ASSERT_EQ(recargas(c.mundo), 1u);
  // With more time no second request appears, so the earlier changes were merged and not queued.
  c.mundo.avanzar(5);
  EXPECT_EQ(recargas(c.mundo), 1u);
  // The agent's last message carries 450 ms, the final value of the drag (200 + 50 × 5), so it
  // reread after the burst.
  EXPECT_EQ(c.mensajes(agente).back(),
            "Vadrilo: ajustes: modo 2, invertir 0/0, líneas 3.0, suave 60 px 450 ms, botones "
            "0/0/0/0, curva 0 (1.00 0.40 2.0 1.50 6.0)");
}

// Although cambio covers 19 settings, they go to the file together: three changes give three
// writes, not 57.
TEST(PanelValores, CadaCambioEsUnaSolaEscrituraDelArchivo) {
  ConPanel c;
  c.cargar();
  for (int i = 0; i < 3; ++i) {
    c.enPanel([&](VadriloPane& p) {
      p.velocidad->ponerValor(1 + i);
      p.cambio(p.velocidad);
    });
  }
  // The writes are counted for the host process, where the panel runs.
  EXPECT_EQ(c.mundo.cuentasPreferencias(c.anfitrion).escrituras, 3u);
  // Un cambio que no cambia nada no escribe.
  c.enPanel([](VadriloPane& p) { p.cambio(p.velocidad); });
  EXPECT_EQ(c.mundo.cuentasPreferencias(c.anfitrion).escrituras, 3u);
}

}  // namespace
