// La prueba del puntero en el panel, con el agente de verdad en el mismo reloj: la cuenta
// atrás, "Guardar", el deshacer del agente y el del panel, la hoja al salir y el acorde.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>

#include "agent/ajustes.h"
#include "agent/puntero.h"
#include "mundo/usuario.h"
#include "plataforma/preferencias.h"
#include "soporte/avisos.h"
#include "soporte/ayudas_panel.h"

namespace {

using namespace plataforma;
using panel::VadriloPane;
using pruebas::ConPanel;

// The text must match the panel's notice character for character, because the tests compare whole
// strings; just the seconds left, n, vary.
std::string cuentaTexto(int n) {
  return "Cambios del puntero a prueba: pulsa «Guardar» con el ratón o se deshacen en " +
         std::to_string(n) + " s.";
}

// El usuario arrastra un deslizador del panel.
void mover(ConPanel& c, ui::Deslizador* VadriloPane::*campo, double valor) {
  // campo is a pointer to member, so one helper serves for any slider of the panel; p.*campo
  // yields the stored slider pointer and the outer * gives the control to drag. The drag has a
  // single stop, so it ends on valor.
  c.enPanel([&](VadriloPane& p) { sim::arrastrar(*(p.*campo), {valor}); });
}

// Each test calls arrancar first, acts through mover or enPanel, and then moves the clock of
// c.mundo, which the panel and the agent share. Calling arrancar with conAgente false leaves
// agente at 0 and the panel has to undo by itself.
struct PruebaPanel : ::testing::Test {
  // Con el control del puntero encendido: si no, el deslizador de la velocidad está apagado y
  // el usuario no puede moverlo.
  void arrancar(bool conAgente, std::vector<pruebas::Clave> claves = {}) {
    claves.insert(claves.begin(), {"ControlarPuntero", Valor::booleano(true)});
    // The preferences go to disk before the agent starts and the panel loads, so both begin from
    // the same saved values and nothing looks like a pending change.
    c.guardar(claves);
    if (conAgente) agente = c.iniciarAgente();
    c.cargar();
  }
  VadriloPane& p() { return c.p(); }
  // Lo que un agente nuevo lee al arrancar es lo que enseña el panel.
  void unAgenteNuevoLeeLoQueEnsenaElPanel() {
    // Signal 15 goes to the running agents, if there are any, so that the comparison rests on what
    // is on disk and not on what an older agent still holds in memory. Without an agent the loop
    // does nothing.
    for (int pid : c.mundo.pids("VadriloAgent")) c.mundo.senal(pid, 15);
    int nuevo = c.iniciarAgente();
    // The body runs as the new process, so agente::aj is the settings of that agent; p() still
    // gives the panel's controls.
    c.mundo.en(nuevo, [&] {
      const agente::Ajustes& a = *agente::aj;
      EXPECT_EQ(a.velocidad, p().velocidad->valor());
      EXPECT_EQ(a.controlarPuntero, p().controlarPuntero->estado() == 1);
      EXPECT_EQ(a.curvaPropia, p().curva->estado() == 1);
      EXPECT_EQ(a.curvaSensibilidad, p().cSens->valor());
      EXPECT_EQ(a.modoRueda, p().modo->indiceSeleccionado());
    });
  }
  ConPanel c;
  int agente = 0;
};

// The panel counts 15 s from the change at 1 s and reaches zero at 16 s. The agent's trial starts
// 0.15 s later, when it rereads, so for that last stretch the panel just waits for the agent's
// notice.
TEST_F(PruebaPanel, UnCambioSinConfirmarCuentaAtrasYElAgenteLoDeshace) {
  arrancar(true);
  c.mundo.avanzarHasta(1);
  mover(c, &VadriloPane::velocidad, 4);
  EXPECT_FALSE(p().aviso->oculta());
  EXPECT_TRUE(p().guardarBtn->habilitado());
  EXPECT_EQ(p().aviso->texto(), cuentaTexto(15));
  for (int n = 14; n >= 1; --n) {
    // For n = 14 the clock goes to 2 s and for n = 1 to 15 s, so each second of the count is
    // checked right as it changes.
    c.mundo.avanzarHasta(1 + 15 - n);
    EXPECT_EQ(p().aviso->texto(), cuentaTexto(n));
  }
  c.mundo.avanzarHasta(16);
  EXPECT_EQ(p().aviso->texto(), "Deshaciendo los cambios del puntero…");
  // El agente recargó a los 1,15 s: su prueba vence a los 16,15 y avisa.
  c.mundo.avanzarHasta(16.149);
  EXPECT_FALSE(p().aviso->oculta());
  c.mundo.avanzarHasta(16.151);
  EXPECT_TRUE(p().aviso->oculta());
  EXPECT_FALSE(p().guardarBtn->habilitado());
  // No speed had been saved, so undoing takes the slider back to the default, 1.5.
  EXPECT_EQ(p().velocidad->valor(), 1.5);
  EXPECT_EQ(p().estado->texto(), "Se han deshecho los cambios del puntero.");
  // The panel's own undo would leave a different text, "Cambios del puntero deshechos."; ten more
  // seconds without it show that the agent's notice cancelled that fallback.
  c.mundo.avanzar(10);
  EXPECT_EQ(p().estado->texto(),
            "Se han deshecho los cambios del puntero.");  // el panel no deshace
  unAgenteNuevoLeeLoQueEnsenaElPanel();
}

// With no agent to answer, the panel gives one second of grace after zero: change at 1 s, zero at
// 16 s, its own undo at 17 s. It must restore absence as well as values, since a key that was
// missing has to be missing again.
TEST_F(PruebaPanel, SinAgenteElPanelVuelveALoGuardadoYQuitaLasClavesQueNoEstaban) {
  arrancar(false, {{"CurvaTope", Valor::real(5)}});
  c.mundo.avanzarHasta(1);
  mover(c, &VadriloPane::velocidad, 4);
  mover(c, &VadriloPane::cTope, 8);
  // The value is on disk as soon as the slider moves, before any confirmation; that is why undoing
  // has to rewrite the file.
  EXPECT_EQ(c.enDisco("Velocidad"), Valor::real(4));
  c.mundo.avanzarHasta(16.999);
  // Counted just before the undo, so the request sent for the original change is left out of the
  // comparison.
  std::size_t recargasAntes = pruebas::cuantosPublicados(c.mundo, ".recargar");
  c.mundo.avanzarHasta(17);
  EXPECT_EQ(c.enDisco("Velocidad"), std::nullopt);  // no tenía valor: se quita
  // This control was not touched, but a change writes the whole set of settings, so its key also
  // has to be removed.
  EXPECT_EQ(c.enDisco("SinAceleracion"), std::nullopt);
  // arrancar had saved this key, so it keeps its value instead of disappearing with the others.
  EXPECT_EQ(c.enDisco("ControlarPuntero"), Valor::booleano(true));
  EXPECT_EQ(c.enDisco("CurvaTope"), Valor::real(5));
  EXPECT_EQ(pruebas::cuantosPublicados(c.mundo, ".recargar"), recargasAntes + 1);  // en el acto
  EXPECT_EQ(p().estado->texto(), "Cambios del puntero deshechos.");
  EXPECT_TRUE(p().aviso->oculta());
  EXPECT_EQ(p().cTope->valor(), 5);
  unAgenteNuevoLeeLoQueEnsenaElPanel();
}

// The trial depends on the difference from what is saved, not on the user having moved something.
// Going from 2 to 3 opens it and returning to 2 closes it, with nothing to confirm or undo.
TEST_F(PruebaPanel, VolverAManoAlValorGuardadoAcabaLaPruebaSinConfirmar) {
  arrancar(true, {{"Velocidad", Valor::real(2)}});
  mover(c, &VadriloPane::velocidad, 3);
  EXPECT_FALSE(p().aviso->oculta());
  c.mundo.avanzar(3);
  mover(c, &VadriloPane::velocidad, 2);
  EXPECT_TRUE(p().aviso->oculta());
  // Thirty seconds exceed the 15 s of either clock, so a trial left alive on either side would
  // have shown itself by now.
  c.mundo.avanzar(30);
  EXPECT_EQ(pruebas::cuantosPublicados(c.mundo, ".confirmar"), 0u);
  EXPECT_EQ(pruebas::cuantosPublicados(c.mundo, ".deshecho"), 0u);
}

// The wheel mode is not a pointer setting, yet changing it makes the agent reread and start its
// trial again. The panel has to restart its count too, or it would reach zero 10 s ahead of the
// agent.
TEST_F(PruebaPanel, UnCambioDeLaRuedaDuranteLaCuentaReiniciaLosDosRelojes) {
  arrancar(true);
  mover(c, &VadriloPane::velocidad, 4);
  c.mundo.avanzar(10);
  EXPECT_EQ(p().aviso->texto(), cuentaTexto(5));
  c.enPanel([](VadriloPane& q) { sim::elegir(*q.modo, 1); });
  EXPECT_EQ(p().aviso->texto(), cuentaTexto(15));
  // This is 24.9 s after the first change. The agent's first trial would have expired at about
  // 15.15 s; the restarted one expires at about 10 + 0.15 + 15 = 25.15 s, between this check and
  // the next.
  c.mundo.avanzar(14.9);
  EXPECT_EQ(pruebas::cuantosPublicados(c.mundo, ".deshecho"),
            0u);  // la prueba del agente también empezó de nuevo
  c.mundo.avanzar(1);
  EXPECT_EQ(pruebas::cuantosPublicados(c.mundo, ".deshecho"), 1u);
  EXPECT_EQ(c.enDisco("ModoRueda"), Valor::entero(1));  // lo que no es del puntero queda
}

// The click at 6 s has to end both trials: the panel hides its notice and publishes one
// confirmation, and the agent, on receiving it, must not undo when its 15 s are up.
TEST_F(PruebaPanel, GuardarConfirmaYAcabaLasDosPruebas) {
  arrancar(true);
  mover(c, &VadriloPane::velocidad, 4);
  c.mundo.avanzar(6);
  c.enPanel([](VadriloPane& q) { sim::clic(*q.guardarBtn); });
  EXPECT_EQ(pruebas::cuantosPublicados(c.mundo, ".confirmar"), 1u);
  EXPECT_TRUE(p().aviso->oculta());
  EXPECT_FALSE(p().guardarBtn->habilitado());
  EXPECT_EQ(p().estado->texto(), "Cambios del puntero guardados.");
  c.mundo.avanzar(30);
  EXPECT_EQ(pruebas::cuantosPublicados(c.mundo, ".deshecho"), 0u);
  EXPECT_EQ(c.enDisco("Velocidad"), Valor::real(4));
  unAgenteNuevoLeeLoQueEnsenaElPanel();
}

// Restoring changes pointer settings, which would normally open a trial. The confirmation sent
// along with it keeps the agent from bringing the control and the curve back 15 s later.
TEST_F(PruebaPanel, RestablecerSinPruebaApagaControlYCurvaYLoConfirma) {
  arrancar(true, {{"CurvaPropia", Valor::booleano(true)}});
  c.enPanel([](VadriloPane& q) { sim::clic(*q.restablecerBtn); });
  EXPECT_EQ(p().controlarPuntero->estado(), 0);
  EXPECT_EQ(p().curva->estado(), 0);
  // The key is written as false, not removed.
  EXPECT_EQ(c.enDisco("CurvaPropia"), Valor::booleano(false));
  EXPECT_EQ(pruebas::cuantosPublicados(c.mundo, ".confirmar"), 1u);
  EXPECT_TRUE(p().aviso->oculta());
  EXPECT_EQ(p().estado->texto(), "Puntero restablecido: manda otra vez el panel Teclado y ratón.");
  c.mundo.avanzar(30);
  EXPECT_EQ(pruebas::cuantosPublicados(c.mundo, ".deshecho"), 0u);
}

// Here the pending change is the curve, switched on by the click. Restoring at 4 s replaces it and
// closes the count, and the false it writes stays on disk once the agent's time has passed.
TEST_F(PruebaPanel, RestablecerDuranteUnaPruebaLaAcaba) {
  arrancar(true);
  c.enPanel([](VadriloPane& q) { sim::clic(*q.curva); });
  EXPECT_FALSE(p().aviso->oculta());
  c.mundo.avanzar(4);
  c.enPanel([](VadriloPane& q) { sim::clic(*q.restablecerBtn); });
  EXPECT_TRUE(p().aviso->oculta());
  c.mundo.avanzar(30);
  EXPECT_EQ(pruebas::cuantosPublicados(c.mundo, ".deshecho"), 0u);
  EXPECT_EQ(c.enDisco("CurvaPropia"), Valor::booleano(false));
}

// The chord reaches the agent as an input event, not the panel; the panel finds out through the
// agent's notice, hence the same status text as when the trial expires. It switches the curve off
// without going back to the whole saved set, so the sensitivity stays at 2.
TEST_F(PruebaPanel, ElAcordeDeEmergenciaDuranteLaCuentaLaAcabaEnElPanel) {
  arrancar(true);
  c.enPanel([](VadriloPane& q) { sim::clic(*q.curva); });
  mover(c, &VadriloPane::cSens, 2);
  c.mundo.avanzar(3);
  c.mundo.inyectar(c.mundo.ahora(), tipoBanderasCambiadas, {}, 0x1E0000);
  c.mundo.asentar();
  EXPECT_TRUE(p().aviso->oculta());
  EXPECT_EQ(p().curva->estado(), 0);
  EXPECT_EQ(p().cSens->valor(), 2);  // lo demás se queda
  EXPECT_EQ(p().estado->texto(), "Se han deshecho los cambios del puntero.");
  c.mundo.avanzar(30);
  // One notice in all: the chord closed the agent's trial, so there is no second undo when the 15
  // s would have run out.
  EXPECT_EQ(pruebas::cuantosPublicados(c.mundo, ".deshecho"), 1u);
  unAgenteNuevoLeeLoQueEnsenaElPanel();
}

// With the panel itself as sender, cambio writes the values and asks for the reload as usual but
// opens no count. The trial is reserved for changes that come from a control.
TEST_F(PruebaPanel, ElPanelComoRemitenteNoDecideLaPrueba) {
  arrancar(false);
  c.enPanel([](VadriloPane& q) {
    q.velocidad->ponerValor(5);
    q.cambio(&q);
  });
  EXPECT_TRUE(p().aviso->oculta());
  EXPECT_EQ(c.enDisco("Velocidad"), Valor::real(5));
  c.mundo.avanzar(1);
  EXPECT_EQ(pruebas::cuantosPublicados(c.mundo, ".recargar"), 1u);
}

// Salir del panel.
TEST_F(PruebaPanel, SalirSinCuentaEsEnElActo) {
  arrancar(false);
  c.enPanel([](VadriloPane& q) {
    // With no count running there is nothing to ask, so the panel lets the user leave at once.
    EXPECT_EQ(q.shouldUnselect(), ui::PanelPreferencias::RespuestaSalida::ahora);
  });
}

// One way of answering the exit sheet: responder does it and confirma says whether the change
// should be kept (4) or discarded (2).
struct CasoHoja {
  const char* nombre;
  std::function<void(VadriloPane&)> responder;
  bool confirma;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of CasoHoja; failures then show the case name instead of raw bytes.
void PrintTo(const CasoHoja& c, std::ostream* os) {
  *os << c.nombre;
}

// Adding the parameter interface to the fixture lets TEST_P use arrancar and the rest unchanged.
class Hoja : public PruebaPanel, public ::testing::WithParamInterface<CasoHoja> {};

TEST_P(Hoja, SalirDuranteLaCuentaPreguntaYHaceLoElegido) {
  arrancar(false, {{"Velocidad", Valor::real(2)}});
  mover(c, &VadriloPane::velocidad, 4);
  c.mundo.avanzar(2);
  c.enPanel([&](VadriloPane& q) {
    EXPECT_EQ(q.shouldUnselect(), ui::PanelPreferencias::RespuestaSalida::despues);
    ASSERT_NE(q.ventana()->hoja(), nullptr);
    // ElementsAre also fixes the order, on which the cases rely: 0 is "Descartar" and 1 is
    // "Guardar".
    EXPECT_THAT(q.ventana()->hoja()->botones(), ::testing::ElementsAre("Descartar", "Guardar"));
    // "Guardar" del panel con la hoja abierta no hace nada.
    q.guardarCambios(nullptr);
    EXPECT_EQ(pruebas::cuantosPublicados(c.mundo, ".confirmar"), 0u);
    std::size_t recargas = pruebas::cuantosPublicados(c.mundo, ".recargar");
    GetParam().responder(q);
    // Both answers allow the exit; they differ just in what happens to the change.
    EXPECT_EQ(q.respuestaSalida(), std::optional<bool>(true));
    EXPECT_EQ(pruebas::cuantosPublicados(c.mundo, ".confirmar"), GetParam().confirma ? 1u : 0u);
    if (!GetParam().confirma) {
      // The request goes out inside the same call, with no clock movement, so discarding does not
      // wait for the usual 0.15 s.
      EXPECT_EQ(pruebas::cuantosPublicados(c.mundo, ".recargar"), recargas + 1);
    }
  });
  EXPECT_EQ(c.enDisco("Velocidad"), Valor::real(GetParam().confirma ? 4 : 2));
  EXPECT_TRUE(p().aviso->oculta());
}

// "retorno" expects the same as index 0, so Return discards. The names become part of the test
// names, where GoogleTest wants them unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Respuestas, Hoja,
    ::testing::Values(
        CasoHoja{"descartar", [](VadriloPane& q) { sim::responderHoja(*q.ventana(), 0); }, false},
        CasoHoja{"retorno", [](VadriloPane& q) { sim::pulsarRetorno(*q.ventana()); }, false},
        CasoHoja{"guardar", [](VadriloPane& q) { sim::responderHoja(*q.ventana(), 1); }, true}),
    [](const auto& caso) { return std::string(caso.param.nombre); });

// El menú del anfitrión deja pedir la salida otra vez con la hoja abierta: la hoja que se ve
// sigue siendo la que cuenta, y su respuesta contesta a las dos peticiones.
TEST_F(PruebaPanel, PedirSalirOtraVezConLaHojaAbiertaEsperaALaMisma) {
  arrancar(false, {{"Velocidad", Valor::real(2)}});
  mover(c, &VadriloPane::velocidad, 4);
  c.mundo.avanzar(2);
  c.enPanel([&](VadriloPane& q) {
    ASSERT_EQ(q.shouldUnselect(), ui::PanelPreferencias::RespuestaSalida::despues);
    // Kept to compare identity: the second request must find this very sheet, not an equal one.
    const ui::Alerta* abierta = q.ventana()->hoja();
    // The earlier answer is cleared before asking again, as for a new request; the true seen
    // further down then comes from answering the sheet.
    q.olvidarRespuestaSalida();
    EXPECT_EQ(q.shouldUnselect(), ui::PanelPreferencias::RespuestaSalida::despues);
    EXPECT_EQ(q.ventana()->hoja(), abierta);
    q.guardarCambios(nullptr);  // sigue sin hacer nada mientras la hoja está
    EXPECT_EQ(pruebas::cuantosPublicados(c.mundo, ".confirmar"), 0u);
    sim::responderHoja(*q.ventana(), 1);
    EXPECT_EQ(q.respuestaSalida(), std::optional<bool>(true));
    EXPECT_EQ(q.ventana()->hoja(), nullptr);
  });
  EXPECT_EQ(pruebas::cuantosPublicados(c.mundo, ".confirmar"), 1u);
  EXPECT_EQ(c.enDisco("Velocidad"), Valor::real(4));
  EXPECT_TRUE(p().aviso->oculta());
  c.mundo.avanzar(20);  // la cuenta se acabó con la hoja: nada se deshace después
  EXPECT_EQ(c.enDisco("Velocidad"), Valor::real(4));
}

// Con la hoja de desinstalar encima no cabe la pregunta de salir: se contesta en el acto que
// no, y la hoja que había se queda.
TEST_F(PruebaPanel, PedirSalirConLaHojaDeDesinstalarContestaYaQueNo) {
  arrancar(false, {{"Velocidad", Valor::real(2)}});
  mover(c, &VadriloPane::velocidad, 4);
  c.enPanel([&](VadriloPane& q) {
    q.desinstalar(nullptr);
    const ui::Alerta* desinstalar = q.ventana()->hoja();
    // ASSERT stops here if no sheet opened; otherwise the comparison below would pass with two
    // null pointers.
    ASSERT_NE(desinstalar, nullptr);
    EXPECT_EQ(q.shouldUnselect(), ui::PanelPreferencias::RespuestaSalida::cancelar);
    EXPECT_EQ(q.ventana()->hoja(), desinstalar);
    // q.hoja refers to the exit question, not to whatever sheet the window shows, so it must stay
    // null here.
    EXPECT_EQ(q.hoja, nullptr);
    sim::responderHoja(*q.ventana(), 0);  // "Cancelar"
  });
  // Only 2 s of the 15 have passed, so the change is still on trial and there is something to ask.
  c.mundo.avanzar(2);
  c.enPanel([&](VadriloPane& q) {
    // Ahora sí cabe: la pregunta de siempre.
    EXPECT_EQ(q.shouldUnselect(), ui::PanelPreferencias::RespuestaSalida::despues);
    EXPECT_EQ(q.ventana()->hoja()->mensaje(), "¿Guardar los cambios del puntero?");
  });
}

// The sheet opens with 5 s left and is not answered. At zero the panel closes it as a discard and
// still answers the host, which would otherwise be left waiting.
TEST_F(PruebaPanel, LaCuentaQueLlegaACeroConLaHojaAbiertaLaCierraComoDescartar) {
  arrancar(false, {{"Velocidad", Valor::real(2)}});
  mover(c, &VadriloPane::velocidad, 4);
  c.mundo.avanzar(10);
  c.enPanel([](VadriloPane& q) { q.shouldUnselect(); });
  c.mundo.avanzar(5);
  c.enPanel([](VadriloPane& q) {
    EXPECT_EQ(q.ventana()->hoja(), nullptr);
    EXPECT_EQ(q.respuestaSalida(), std::optional<bool>(true));
  });
  // The file is already back at 2 when the count ends, without the extra second the panel waits
  // when there is no sheet.
  EXPECT_EQ(c.enDisco("Velocidad"), Valor::real(2));
  c.mundo.avanzar(1);
  EXPECT_EQ(p().estado->texto(), "Cambios del puntero deshechos.");
}

// Propiedad: panel y agente nunca acaban en desacuerdo sobre lo guardado.
TEST(PruebaPropiedad, PanelYAgenteAcabanConLosMismosValores) {
  // One generator decides the whole run, so the same seed repeats the same sequence of steps.
  std::mt19937 azar(pruebas::semilla());
  for (int ronda = 0; ronda < 12; ++ronda) {
    SCOPED_TRACE("ronda " + std::to_string(ronda));
    // A new world per round, so no preference or process passes from one to the next. No key is
    // saved beforehand, so the speed slider stays disabled until a step switches the control on.
    ConPanel c;
    bool conAgente = azar() % 2;
    if (conAgente) c.iniciarAgente();
    c.cargar();
    for (int paso = 0; paso < 12; ++paso) {
      switch (azar() % 6) {
        case 0:
          c.enPanel([&](VadriloPane& q) {
            // The values go from 0.5 to 5.4 in steps of 0.1, on both sides of the default 1.5.
            sim::arrastrar(*q.velocidad, {0.5 + static_cast<double>(azar() % 50) / 10.0});
          });
          break;
        case 1:
          c.enPanel([&](VadriloPane& q) { sim::clic(*q.controlarPuntero); });
          break;
        case 2:
          c.enPanel([&](VadriloPane& q) { sim::elegir(*q.modo, int(azar() % 3)); });
          break;
        case 3:
          c.enPanel([](VadriloPane& q) { sim::clic(*q.guardarBtn); });
          break;
        case 4:
          c.mundo.inyectar(c.mundo.ahora(), tipoBanderasCambiadas, {}, 0x1E0000);
          break;
        default:
          break;
      }
      // Waits are shorter than the 15 s of a trial, so a step may land in the middle of one, while
      // several in a row can let it expire.
      c.mundo.avanzar(std::uniform_real_distribution(0.0, 9.0)(azar));
    }
    c.mundo.avanzar(40);  // que acaben todas las pruebas
    c.enPanel([&](VadriloPane& q) {
      EXPECT_TRUE(q.aviso->oculta());
      // With no trial left, the pointer settings read from the preferences must equal the snapshot
      // the panel would go back to.
      EXPECT_TRUE(panel::mismaFoto(q.punteroEnPrefs(), *q.guardado));
      // The key may be missing if it was never saved or if an undo removed it; the slider then
      // shows the default, 1.5.
      EXPECT_EQ(c.enDisco("Velocidad").value_or(Valor::real(1.5)),
                Valor::real(q.velocidad->valor()));
    });
    for (int pid : c.mundo.pids("VadriloAgent")) {
      c.mundo.en(pid, [&] {
        agente::AjustesPuntero ahora;
        agente::punteroActual(ahora);
        // What is in force in the agent is also what it holds as confirmed, so no undo is pending
        // there either. In rounds without an agent the loop has no turns.
        EXPECT_EQ(ahora, agente::prueba->confirmado);
        EXPECT_EQ(agente::aj->velocidad, c.p().velocidad->valor());
      });
    }
  }
}

}  // namespace
