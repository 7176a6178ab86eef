// El arranque del agente, el tap y sus reintentos, y el protocolo de avisos con el panel.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "agent/ajustes.h"
#include "soporte/ayudas.h"
#include "soporte/ayudas_archivos.h"
#include "soporte/listas_hondas.h"

namespace {

using pruebas::ConMundo;
using ::testing::ElementsAre;

// Starts the agent in a simulated world and checks what it leaves in sight: log lines, event taps,
// timers fired and answers to notices. Every test builds its own ConMundo, so time and processes
// start afresh. Virtual time is moved with avanzar or avanzarHasta, and asentar lets pending
// notices be handled before the result is looked at. The expected log lines are constants because
// several tests match the whole log in order: the Tiger line if there is one, then the settings,
// then the tap or its absence.
const char* const lineaAjustesPorDefecto =
    "Vadrilo: ajustes: modo 2, invertir 0/0, líneas 3.0, suave 60 px 160 ms, botones 0/0/0/0, "
    "curva 0 (1.00 0.40 2.0 1.50 6.0)";
// The 0.4 also appears in the pong answers expected further down, so a change of version touches
// both places.
const char* const lineaTap = "Vadrilo 0.4: tap de la rueda y los botones activo";
const char* const lineaSinTap =
    "Vadrilo: sin tap; activa «Permitir acceso para dispositivos de ayuda» en Acceso Universal";
const char* const lineaTiger =
    "Vadrilo: sistema sin rueda en píxeles (Tiger): el modo suave va por líneas";
const char* const lineaReactivado = "Vadrilo: el sistema desactivó el tap; se vuelve a activar";

TEST(ArranqueAgente, ConAccesoInstalaElTapSinReintentos) {
  ConMundo c;
  int pid = c.iniciarAgente();
  EXPECT_THAT(c.mensajes(pid), ElementsAre(lineaAjustesPorDefecto, lineaTap));
  // Stops the test here if there is no tap, because the next lines index element 0.
  ASSERT_EQ(c.mundo.taps().size(), 1u);
  EXPECT_TRUE(c.mundo.taps()[0].habilitado);
  EXPECT_TRUE(c.mundo.taps()[0].enBucle);
  EXPECT_EQ(c.mundo.intervaloSupresion(), 0.0);
  // Sin reintentos y con los dos relojes dormidos, una hora no dispara nada.
  std::uint64_t antes = c.mundo.disparos();
  c.mundo.avanzar(3600);
  EXPECT_EQ(c.mundo.disparos(), antes);
  EXPECT_EQ(c.mensajes(pid).size(), 2u);
}

// Unas preferencias propias y globales de decenas de miles de niveles no tumban al agente: son
// ilegibles y valen los valores por defecto.
TEST(ArranqueAgente, ConPreferenciasDemasiadoHondasArrancaConLosValoresPorDefecto) {
  // A fresh world for each shape keeps one agent's log and files out of the next check.
  for (const auto& forma : pruebas::formasHondas) {
    SCOPED_TRACE(forma.nombre);
    ConMundo c;
    const std::string hondo = forma.hacer(pruebas::nivelesDeMas);
    // The bytes are written straight to disk because the normal route refuses to serialise a list
    // this deep. Both files are spoiled, since the lookup of a key goes on from the application's
    // own file to the global one.
    pruebas::escribirBytes(c.mundo.carpetaPreferencias() / "org.vadrilo.Vadrilo.plist", hondo);
    pruebas::escribirBytes(c.mundo.carpetaPreferencias() / ".GlobalPreferences.plist", hondo);
    int pid = c.iniciarAgente();
    EXPECT_TRUE(c.mundo.vivo(pid));
    EXPECT_THAT(c.mensajes(pid), ElementsAre(lineaAjustesPorDefecto, lineaTap));
  }
}

TEST(ArranqueAgente, LasLineasDelRegistroLlevanIdentidadYPid) {
  ConMundo c;
  int pid = c.iniciarAgente();
  auto lineas = c.mundo.registro(pid);
  ASSERT_FALSE(lineas.empty());
  for (const auto& l : lineas) {
    EXPECT_EQ(l.identidad, "VadriloAgent");
    EXPECT_TRUE(l.conPid);
    EXPECT_EQ(l.facilidad, plataforma::facilidadUsuario);
    EXPECT_EQ(l.nivel, plataforma::Nivel::nota);
  }
  // The full text joins the identity, the pid in brackets and the message, so this checks the
  // assembled line as well as its separate fields.
  EXPECT_EQ(lineas[0].texto(),
            "VadriloAgent[" + std::to_string(pid) + "]: " + lineaAjustesPorDefecto);
}

// The missing pixel support is only reported; the settings still load and the tap is still
// installed.
TEST(ArranqueAgente, EnTigerLaPrimeraLineaAvisaDeQueNoHayPixeles) {
  ConMundo c(sim::Opciones{.sistema = sim::Sistema::tiger});
  int pid = c.iniciarAgente();
  EXPECT_THAT(c.mensajes(pid), ElementsAre(lineaTiger, lineaAjustesPorDefecto, lineaTap));
}

TEST(ArranqueAgente, SinAccesoAvisaUnaVezYElReintentoDeLos15SegundosInstalaElTap) {
  ConMundo c(sim::Opciones{.accesibilidad = false});
  int pid = c.iniciarAgente();
  EXPECT_THAT(c.mensajes(pid), ElementsAre(lineaAjustesPorDefecto, lineaSinTap));
  EXPECT_EQ(c.mundo.registro(pid)[1].nivel, plataforma::Nivel::advertencia);
  EXPECT_TRUE(c.mundo.taps().empty());

  // Stopping at 12 leaves the attempts at 5 and 10 s behind, both made without access.
  c.mundo.avanzarHasta(12);
  c.mundo.ponerAccesibilidad(true);
  // One millisecond short of the third attempt there is still no tap, which shows that the timer
  // installs it and not the change of permission.
  c.mundo.avanzarHasta(14.999);
  EXPECT_TRUE(c.mundo.taps().empty());  // los reintentos de 5 y 10 s fallaron en silencio
  EXPECT_EQ(c.mensajes(pid).size(), 2u);

  c.mundo.avanzarHasta(15);
  ASSERT_EQ(c.mundo.taps().size(), 1u);
  auto lineas = c.mundo.registro(pid);
  ASSERT_EQ(lineas.size(), 3u);
  EXPECT_EQ(lineas[2].mensaje, lineaTap);
  EXPECT_EQ(lineas[2].tiempo, 15.0);

  // El reloj de reintento quedó invalidado: nada más se dispara.
  std::uint64_t antes = c.mundo.disparos();
  // At one attempt every 5 s, a timer left armed would fire 120 times in these 600 s.
  c.mundo.avanzar(600);
  EXPECT_EQ(c.mundo.disparos(), antes);
}

// Loading the settings must not depend on having a tap, so that they are already in force when a
// later attempt succeeds.
TEST(ArranqueAgente, SinAccesoCargaLosAjustesIgual) {
  ConMundo c(sim::Opciones{.accesibilidad = false});
  c.guardar({{"ModoRueda", plataforma::Valor::entero(1)}});
  int pid = c.iniciarAgente();
  c.mundo.en(pid, [] { EXPECT_EQ(agente::aj->modoRueda, 1); });
}

struct CasoPing {
  const char* nombre;
  bool acceso;
  // Turns the tap off after the pings are published but before they are handled.
  bool desactivarAntes;
  const char* respuesta;
};

void PrintTo(const CasoPing& c, std::ostream* os) {
  *os << c.nombre;
}

class PingPong : public ::testing::TestWithParam<CasoPing> {};

// The agent and the listener must both be in place before the first ping is published. Two pings
// are sent to show that they are answered one by one and not merged into a single pong.
TEST_P(PingPong, CadaPingTieneSuPongConElEstadoDelTap) {
  const CasoPing& caso = GetParam();
  ConMundo c(sim::Opciones{.accesibilidad = caso.acceso});
  c.iniciarAgente();
  c.escuchar(vadrilo::sufijoPong);
  c.publicar(vadrilo::sufijoPing);
  c.publicar(vadrilo::sufijoPing);
  // El sistema apaga el tap justo después de los pings: se atienden antes que su aviso.
  if (caso.desactivarAntes) c.mundo.desactivarTaps(plataforma::tipoTapDesactivadoPorTiempo);
  c.mundo.asentar();
  ASSERT_EQ(c.recibidos.size(), 2u);
  EXPECT_EQ(c.recibidos[0].nombre, "org.vadrilo.Vadrilo.pong");
  EXPECT_EQ(c.recibidos[0].objeto, std::optional<std::string>(caso.respuesta));
  EXPECT_EQ(c.recibidos[1].objeto, std::optional<std::string>(caso.respuesta));
}

// In the last row access is granted and the answer is still sin-acceso: the pong reports the state
// of the tap, not the permission.
INSTANTIATE_TEST_SUITE_P(Estados, PingPong,
                         ::testing::Values(CasoPing{"activo", true, false, "activo 0.4"},
                                           CasoPing{"sinTap", false, false, "sin-acceso 0.4"},
                                           CasoPing{"desactivado", true, true, "sin-acceso 0.4"}),
                         [](const auto& caso) { return std::string(caso.param.nombre); });

TEST(AvisosAgente, ElPongSeMandaTambienAUnOyenteCualquiera) {
  ConMundo c;
  c.iniciarAgente();
  int extrano = c.mundo.crearProceso("Otro");
  // Its address is handed over as the observer and comes back through the void pointer, so the
  // vector has to outlive the asentar below.
  std::vector<std::string> oidos;
  c.mundo.en(extrano, [&] {
    plataforma::centroDistribuido().observar(
        &oidos,
        [](plataforma::CentroAvisos&, void* o, std::string_view, const std::string* obj) {
          static_cast<std::vector<std::string>*>(o)->push_back(obj ? *obj : "");
        },
        agente::nombreAviso(vadrilo::sufijoPong));
    plataforma::centroDistribuido().publicar(agente::nombreAviso(vadrilo::sufijoPing));
  });
  c.mundo.asentar();
  EXPECT_THAT(oidos, ElementsAre("activo 0.4"));
}

// Names must match exactly: another suffix, the right one in capitals and the right one with a
// letter added are all ignored. The first two go straight to alAviso, the third through the notice
// centre.
TEST(AvisosAgente, OtroNombreNoCambiaNada) {
  ConMundo c;
  int pid = c.iniciarAgente();
  auto antes = c.mensajes(pid);
  std::size_t avisosAntes = c.mundo.avisos().size();
  c.mundo.en(pid, [] {
    agente::alAviso(plataforma::centroDistribuido(), nullptr, "org.vadrilo.Vadrilo.otro", nullptr);
    agente::alAviso(plataforma::centroDistribuido(), nullptr, "org.vadrilo.Vadrilo.RECARGAR",
                    nullptr);
  });
  c.publicar(".pingx");
  c.mundo.asentar();
  EXPECT_EQ(c.mensajes(pid), antes);
  // A pong sent by mistake would raise this count by two.
  EXPECT_EQ(c.mundo.avisos().size(), avisosAntes + 1);  // sólo el publicado por el panel
}

TEST(AvisosAgente, RecargarReleeLasPreferenciasGuardadas) {
  ConMundo c;
  int pid = c.iniciarAgente();
  c.guardar({{"ModoRueda", plataforma::Valor::entero(1)},
             {"LineasPorPaso", plataforma::Valor::real(5)},
             {"Boton3Accion", plataforma::Valor::entero(4)}});
  // 2 is the default: saving the file does not by itself change the settings of a running agent.
  c.mundo.en(pid, [] { EXPECT_EQ(agente::aj->modoRueda, 2); });  // aún no ha recargado
  c.publicar(vadrilo::sufijoRecargar);
  c.mundo.asentar();
  EXPECT_EQ(c.mensajes(pid).back(),
            "Vadrilo: ajustes: modo 1, invertir 0/0, líneas 5.0, suave 60 px 160 ms, botones "
            "0/0/4/0, curva 0 (1.00 0.40 2.0 1.50 6.0)");
}

struct CasoAviso {
  const char* nombre;
  plataforma::TipoEvento tipo;
};

void PrintTo(const CasoAviso& c, std::ostream* os) {
  *os << c.nombre;
}

class Reactivar : public ::testing::TestWithParam<CasoAviso> {};

// Going round twice shows that the recovery is not spent after the first time. The tap is seen off
// before asentar and on after it, so it is the handling of the notice that brings it back.
TEST_P(Reactivar, ElAvisoDeDesactivadoReactivaElTapEnElActo) {
  ConMundo c;
  int pid = c.iniciarAgente();
  for (int vez = 1; vez <= 2; ++vez) {
    c.mundo.desactivarTaps(GetParam().tipo);
    EXPECT_FALSE(c.mundo.taps()[0].habilitado);
    c.mundo.asentar();
    EXPECT_TRUE(c.mundo.taps()[0].habilitado);
    EXPECT_EQ(c.mensajes(pid).back(), lineaReactivado);
  }
  EXPECT_EQ(c.mensajes(pid).size(), 4u);  // ajustes, tap, y una línea por aviso
}

// The system may turn a tap off for being slow or at the user's request; the agent is expected to
// react in the same way to both.
INSTANTIATE_TEST_SUITE_P(
    Avisos, Reactivar,
    ::testing::Values(CasoAviso{"porTiempo", plataforma::tipoTapDesactivadoPorTiempo},
                      CasoAviso{"porUsuario", plataforma::tipoTapDesactivadoPorUsuario}),
    [](const auto& caso) { return std::string(caso.param.nombre); });

// Access is denied on purpose, so that the first agent dies with its retry timer armed. If that
// timer survived the process, at one attempt every 5 s it would fire 12 times in the 60 s that
// follow.
TEST(ArranqueAgente, UnAgenteTerminadoVuelveAEmpezarDeCero) {
  ConMundo c(sim::Opciones{.accesibilidad = false});
  int primero = c.iniciarAgente();
  // Signal 15 is SIGTERM, the ordinary request to terminate.
  c.mundo.senal(primero, 15);
  EXPECT_FALSE(c.mundo.vivo(primero));
  EXPECT_TRUE(c.mundo.pids("VadriloAgent").empty());
  // Sin sus relojes ni sus observadores: nada suyo vuelve a correr.
  std::uint64_t antes = c.mundo.disparos();
  c.mundo.avanzar(60);
  EXPECT_EQ(c.mundo.disparos(), antes);

  // Las globales del segundo empiezan a cero: vuelve a avisar de la falta de tap.
  int segundo = c.iniciarAgente();
  EXPECT_NE(segundo, primero);
  // The warning about the missing tap is given once per process, so seeing it again proves that
  // the second agent did not inherit the first one's state.
  EXPECT_THAT(c.mensajes(segundo), ElementsAre(lineaAjustesPorDefecto, lineaSinTap));
}

}  // namespace
