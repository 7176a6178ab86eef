// El panel instala, arranca y consulta al agente de verdad en el mundo simulado, por launchd en
// 10.5 y como ítem de inicio en 10.4; y desinstala.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "agent/arranque.h"
#include "mundo/anfitrion.h"
#include "mundo/usuario.h"
#include "pane/vadrilo_pane.h"
#include "plataforma/archivos.h"
#include "plataforma/avisos.h"
#include "plataforma/preferencias.h"
#include "soporte/ayudas.h"
#include "soporte/ayudas_archivos.h"
#include "soporte/listas_hondas.h"

namespace {

namespace fs = std::filesystem;
using namespace plataforma;
using panel::VadriloPane;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The texts are written out here and not taken from the panel, so a change of wording there shows
// up as a failure. The 0.4 is the version that comes in the agent's answer, "activo 0.4".
const char* const textoFuncionando = "Agente Vadrilo 0.4 funcionando.";
const char* const textoSinAcceso =
    "El agente funciona, pero falta «Permitir acceso para dispositivos de ayuda» (Acceso "
    "Universal).";
const char* const textoNoEsta = "El agente no está en marcha: cierra la sesión y vuelve a entrar.";
const char* const textoNoContesta =
    "El agente funciona, pero no contesta al panel: cierra la sesión y vuelve a entrar.";
const char* const textoNoEscribe = "No se pudo escribir el LaunchAgent en ~/Library/LaunchAgents.";

// A simulated world with the panel's bundle installed, agente::main as its agent's program, and a
// host that shows the panel. The tests act through the host and look at the traces left in the
// world: files, launchctl orders, signals and the status text. panelProc is a second process for
// preparing and reading state, so that what a test does is not counted as the panel's work.
struct Sistema {
  explicit Sistema(sim::Opciones o = {})
      : mundo(o),
        panelProc(mundo.crearProceso("Panel de pruebas")),
        rutaPaquete(pruebas::instalarPaquete(mundo, agente::main)),
        anfitrion(mundo, [] { return std::make_unique<VadriloPane>(); }) {
    mundo.cargarPaquete(anfitrion.pid(), rutaPaquete);
  }

  VadriloPane& p() { return *static_cast<VadriloPane*>(anfitrion.panel()); }
  std::string estado() { return p().estado->texto(); }
  std::string rutaLista() {
    return (mundo.home() / "Library/LaunchAgents/org.vadrilo.Vadrilo.agent.plist").string();
  }
  std::string ejecutable() {
    return rutaPaquete + "/Contents/Resources/VadriloAgent.app/Contents/MacOS/VadriloAgent";
  }
  // The list the panel must leave on disk. It is compared whole, so a key too many, one missing or
  // another value makes it a different list.
  Diccionario esperada() {
    return {{"Label", Valor::cadena("org.vadrilo.Vadrilo.agent")},
            {"ProgramArguments", Valor::arreglo({Valor::cadena(ejecutable())})},
            {"LimitLoadToSessionType", Valor::cadena("Aqua")},
            {"RunAtLoad", Valor::booleano(true)},
            {"KeepAlive", Valor::booleano(true)},
            {"ThrottleInterval", Valor::entero(10)}};
  }
  std::optional<Diccionario> listaEnDisco() {
    std::optional<Diccionario> d;
    mundo.en(panelProc, [&] { d = leerDiccionarioDeArchivo(rutaLista()); });
    return d;
  }
  void escribirLista(const Diccionario& d) {
    mundo.en(panelProc, [&] {
      crearCarpeta((mundo.home() / "Library/LaunchAgents").string());
      ASSERT_TRUE(escribirDiccionarioAtomico(rutaLista(), d));
    });
  }
  // Las órdenes de launchctl, como líneas.
  std::vector<std::string> launchctl() {
    // Joins the arguments with spaces, without the program's path, and leaves out the tasks of
    // other programs: one load gives "load -S Aqua " and the list's path.
    std::vector<std::string> r;
    for (const auto& t : mundo.tareas()) {
      std::string linea;
      for (const auto& a : t.argumentos) linea += (linea.empty() ? "" : " ") + a;
      if (t.ruta == "/bin/launchctl") r.push_back(linea);
    }
    return r;
  }
  // Counts the host's process alone, so the preferences that a test writes through panelProc do
  // not add to it.
  std::uint64_t escriturasDelPanel() {
    return mundo.cuentasPreferencias(anfitrion.pid()).escrituras;
  }
  std::vector<int> terminados() {
    std::vector<int> r;
    for (const auto& s : mundo.senales()) {
      if (s.senal == 15) r.push_back(s.pid);
    }
    return r;
  }

  // Members are built in this order and the later ones use the earlier: the helper process, the
  // bundle and the host all need the world. Moving mundo down would hand them a world not yet
  // built.
  sim::Mundo mundo;
  int panelProc;
  std::string rutaPaquete;
  sim::Anfitrion anfitrion;
};

// From nothing, choosing the panel writes the list, has launchd load it and leaves the status
// empty. At 2.5 s it asks, and the answer arrives within that same instant.
TEST(PanelAgente, EnUnLeopardNuevoEscribeLaListaCargaYElAgenteContesta) {
  Sistema s;
  s.anfitrion.seleccionar();
  EXPECT_EQ(s.listaEnDisco(), std::optional(s.esperada()));
  EXPECT_THAT(s.launchctl(), ElementsAre("load -S Aqua " + s.rutaLista()));
  ASSERT_EQ(s.mundo.pids("VadriloAgent").size(), 1u);
  ASSERT_EQ(s.mundo.trabajos().size(), 1u);
  EXPECT_EQ(s.mundo.trabajos()[0].etiqueta, "org.vadrilo.Vadrilo.agent");
  EXPECT_EQ(s.estado(), "");  // la pregunta espera a que el agente arranque
  s.mundo.avanzarHasta(2.5);
  EXPECT_EQ(s.estado(), textoFuncionando);
  s.mundo.avanzar(10);
  EXPECT_EQ(s.estado(), textoFuncionando);  // la respuesta llegó: nada que decir a los 1,5 s
}

TEST(PanelAgente, SinAccesoElAgenteContestaQueLeFaltaElPermiso) {
  Sistema s(sim::Opciones{.accesibilidad = false});
  s.anfitrion.seleccionar();
  s.mundo.avanzarHasta(2.5);
  EXPECT_EQ(s.estado(), textoSinAcceso);
}

TEST(PanelAgente, SinAgenteNiLaunchctlAlSegundoYMedioDiceQueNoEstaEnMarcha) {
  Sistema s;
  // Without launchctl the load starts nothing. The panel asks at 2.5 s, gives the agent 1.5 s to
  // answer and gives up at 2.5 + 1.5 = 4.0; at 3.999 it is still looking.
  s.mundo.quitarPrograma("/bin/launchctl");
  s.anfitrion.seleccionar();
  s.mundo.avanzarHasta(2.5);
  EXPECT_EQ(s.estado(), "Buscando el agente…");
  s.mundo.avanzarHasta(3.999);
  EXPECT_EQ(s.estado(), "Buscando el agente…");
  s.mundo.avanzarHasta(4.0);
  EXPECT_EQ(s.estado(), textoNoEsta);
}

TEST(PanelAgente, ListaIgualYAgenteEnMarchaNoTocaNadaYPreguntaYa) {
  Sistema s;
  s.anfitrion.seleccionar();
  s.mundo.avanzar(5);
  auto tareas = s.mundo.tareas().size();
  auto escrita = fs::last_write_time(s.rutaLista());
  s.anfitrion.seleccionar();
  EXPECT_EQ(s.mundo.tareas().size(), tareas);
  EXPECT_EQ(fs::last_write_time(s.rutaLista()), escrita);
  EXPECT_THAT(s.terminados(), IsEmpty());
  EXPECT_EQ(s.estado(), "Buscando el agente…");
  // With the agent already running there is no 2.5 s wait: the question has gone out at once, and
  // settling the world is enough for the answer to arrive.
  s.mundo.asentar();
  EXPECT_EQ(s.estado(), textoFuncionando);
}

// With the right list on disk and no agent, one load is enough, with no unload before it. The
// agent is just starting, so the question still waits until 2.5.
TEST(PanelAgente, ListaIgualSinAgenteSoloCargaYEsperaParaPreguntar) {
  Sistema s;
  s.escribirLista(s.esperada());
  s.anfitrion.seleccionar();
  EXPECT_THAT(s.launchctl(), ElementsAre("load -S Aqua " + s.rutaLista()));
  s.mundo.avanzarHasta(2.499);
  EXPECT_EQ(s.estado(), "");
  s.mundo.avanzarHasta(2.5);
  EXPECT_EQ(s.estado(), textoFuncionando);
}

struct CasoLista {
  const char* nombre;
  std::function<void(Diccionario&, Sistema&)> cambiar;
};

// GoogleTest finds this by its name and argument types and uses it to show the case by its nombre;
// otherwise it would dump the bytes of the struct.
void PrintTo(const CasoLista& c, std::ostream* os) {
  *os << c.nombre;
}

class ListaDistinta : public ::testing::TestWithParam<CasoLista> {};

TEST_P(ListaDistinta, DescargaParaElAgenteReescribeYCarga) {
  Sistema s;
  s.anfitrion.seleccionar();
  // A first round leaves the agent installed and running. The altered list is then put on disk
  // from outside the panel, and the panel is chosen again.
  s.mundo.avanzar(5);
  int viejo = s.mundo.pids("VadriloAgent").at(0);
  Diccionario d = s.esperada();
  GetParam().cambiar(d, s);
  s.escribirLista(d);
  std::size_t antes = s.launchctl().size();
  s.anfitrion.seleccionar();
  auto todas = s.launchctl();
  std::vector<std::string> nuevas(todas.begin() + static_cast<std::ptrdiff_t>(antes), todas.end());
  EXPECT_THAT(nuevas, ElementsAre("unload " + s.rutaLista(), "load -S Aqua " + s.rutaLista()));
  EXPECT_FALSE(s.mundo.vivo(viejo));
  EXPECT_EQ(s.listaEnDisco(), std::optional(s.esperada()));
  ASSERT_EQ(s.mundo.pids("VadriloAgent").size(), 1u);
  EXPECT_NE(s.mundo.pids("VadriloAgent")[0], viejo);
}

INSTANTIATE_TEST_SUITE_P(
    Tabla, ListaDistinta,
    ::testing::Values(
        CasoLista{"unaClaveDeMas",
                  [](Diccionario& d, Sistema&) { d.emplace("Nice", Valor::entero(5)); }},
        CasoLista{"otroEjecutable",
                  [](Diccionario& d, Sistema&) {
                    // The difference is inside the array, so comparing the lists has to go down
                    // into nested values.
                    d.at("ProgramArguments") =
                        Valor::arreglo({Valor::cadena("/Otra/VadriloAgent.app/Contents/MacOS/"
                                                      "VadriloAgent")});
                  }},
        CasoLista{"sinUnaClave", [](Diccionario& d, Sistema&) { d.erase("KeepAlive"); }},
        CasoLista{"otroValor",
                  [](Diccionario& d, Sistema&) { d.at("ThrottleInterval") = Valor::entero(5); }}),
    [](const auto& caso) { return std::string(caso.param.nombre); });

TEST(PanelAgente, UnNumeroRealIgualAlEnteroEsLaMismaLista) {
  Sistema s;
  Diccionario d = s.esperada();
  // 10.0 and 10 are the same number, so there is no unload; the load is there because no agent is
  // running.
  d.at("ThrottleInterval") = Valor::real(10.0);
  s.escribirLista(d);
  s.anfitrion.seleccionar();
  EXPECT_THAT(s.launchctl(), ElementsAre("load -S Aqua " + s.rutaLista()));
}

// Un LaunchAgent de decenas de miles de niveles es una lista ilegible más: el panel no se cae,
// no lo descarga (no es una lista que launchctl entienda) y lo reescribe entero.
TEST(PanelAgente, UnLaunchAgentDemasiadoHondoSeReescribeComoUnoIlegible) {
  for (const auto& forma : pruebas::formasHondas) {
    SCOPED_TRACE(forma.nombre);
    Sistema s;
    pruebas::escribirBytes(s.rutaLista(), forma.hacer(pruebas::nivelesDeMas));
    s.anfitrion.seleccionar();
    EXPECT_THAT(s.launchctl(), ElementsAre("load -S Aqua " + s.rutaLista()));
    EXPECT_EQ(s.listaEnDisco(), std::optional(s.esperada()));
    s.mundo.avanzar(5);
    EXPECT_EQ(s.estado(), textoFuncionando);
  }
}

TEST(PanelAgente, SinListaYConUnAgenteSueltoLoParaEscribeYCargaSinDescargar) {
  Sistema s;
  // Started directly and not by launchd. With no list on disk there is nothing to unload, so the
  // signal is what stops it.
  int suelto = s.mundo.iniciar("VadriloAgent", agente::main);
  s.anfitrion.seleccionar();
  EXPECT_THAT(s.terminados(), ElementsAre(suelto));
  EXPECT_THAT(s.launchctl(), ElementsAre("load -S Aqua " + s.rutaLista()));
  EXPECT_EQ(s.listaEnDisco(), std::optional(s.esperada()));
}

TEST(PanelAgente, ConDosAgentesSoloElUltimoDeLaListaRecibeLaSenal) {
  Sistema s;
  int uno = s.mundo.iniciar("VadriloAgent", agente::main);
  int dos = s.mundo.iniciar("VadriloAgent", agente::main);
  s.anfitrion.seleccionar();
  // The pid decides, not the order of starting: the higher one gets the signal and the other goes
  // on running.
  EXPECT_THAT(s.terminados(), ElementsAre(std::max(uno, dos)));
  EXPECT_TRUE(s.mundo.vivo(std::min(uno, dos)));
}

TEST(PanelAgente, SiNoPuedeEscribirLoDiceNoCargaNadaYElAvisoSeQueda) {
  Sistema s;
  // Un archivo donde debería estar la carpeta: ni root puede escribir dentro.
  std::ofstream(s.mundo.home() / "Library/LaunchAgents") << "no soy una carpeta";
  s.anfitrion.seleccionar();
  EXPECT_EQ(s.estado(), textoNoEscribe);
  EXPECT_THAT(s.launchctl(), IsEmpty());
  EXPECT_TRUE(s.mundo.pids("VadriloAgent").empty());
  // Ten seconds go past 2.5 and 4.0, when the question and the lack of an answer would have
  // changed the text. After a failed write neither of them happens.
  s.mundo.avanzar(10);
  EXPECT_EQ(s.estado(), textoNoEscribe);
}

TEST(PanelAgente, UnaRespuestaTardiaSustituyeElTexto) {
  Sistema s;
  s.escribirLista(s.esperada());
  s.mundo.quitarPrograma("/bin/launchctl");
  s.anfitrion.seleccionar();
  s.mundo.avanzarHasta(4.0);
  EXPECT_EQ(s.estado(), textoNoEsta);
  // panelProc plays the agent by publishing the pong itself. The "not running" text is already on
  // show, and the answer still replaces it.
  s.mundo.en(s.panelProc,
             [] { centroDistribuido().publicar("org.vadrilo.Vadrilo.pong", "activo 0.4"); });
  s.mundo.asentar();
  EXPECT_EQ(s.estado(), textoFuncionando);
}

TEST(PanelAgente, UnActivoSinVersionNoFalla) {
  Sistema s;
  s.anfitrion.seleccionar();
  // pong is called directly, as if the notice had arrived. Without an object it reads as an agent
  // lacking access; "activo", with or without a trailing space, gives a text with no version and
  // no doubled space.
  s.anfitrion.en([&] { s.p().pong(nullptr); });
  EXPECT_EQ(s.estado(), textoSinAcceso);
  for (const char* corto : {"activo", "activo "}) {
    std::string t = corto;
    s.anfitrion.en([&] { s.p().pong(&t); });
    EXPECT_EQ(s.estado(), "Agente Vadrilo funcionando.") << corto;
  }
}

TEST(PanelAgente, UnAgenteQueNoContestaPeroCorre) {
  Sistema s;
  s.escribirLista(s.esperada());
  // It runs under the agent's name but observes nothing, so the question goes unanswered. As it is
  // already there, the panel asks at once, and the 1.5 s count from 0 and not from 2.5.
  int mudo = s.mundo.crearProceso("VadriloAgent");  // un proceso con el nombre, sin programa
  s.anfitrion.seleccionar();
  EXPECT_THAT(s.launchctl(), IsEmpty());  // lista igual y "agente" en marcha
  s.mundo.avanzar(1.5);
  EXPECT_EQ(s.estado(), textoNoContesta);
  EXPECT_TRUE(s.mundo.vivo(mudo));
}

// 10.4: ítems de inicio y el espacio de trabajo.
struct SistemaTiger : Sistema {
  SistemaTiger() : Sistema(sim::Opciones{.sistema = sim::Sistema::tiger}) {}
  std::string app() { return rutaPaquete + "/Contents/Resources/VadriloAgent.app"; }
  void ponerItems(Arreglo items) {
    // Written and synchronised from panelProc so that the panel, in another process, finds the
    // items, and so that this write stays out of escriturasDelPanel.
    mundo.en(panelProc, [&] {
      ponerValor("AutoLaunchedApplicationDictionary", Valor::arreglo(items),
                 "com.apple.loginwindow", Host::cualquiera);
      sincronizar("com.apple.loginwindow", Host::cualquiera);
    });
  }
  Arreglo items() {
    std::optional<Valor> v;
    mundo.en(panelProc, [&] {
      // Synchronises first, to see what the panel's process has written and not an earlier
      // reading.
      sincronizar("com.apple.loginwindow", Host::cualquiera);
      v = copiarValor("AutoLaunchedApplicationDictionary", "com.apple.loginwindow",
                      Host::cualquiera);
    });
    return v && v->comoArreglo() ? *v->comoArreglo() : Arreglo{};
  }
};

// The tests compare whole dictionaries, so an item with the right path and the wrong Hide does not
// match.
Valor item(const std::string& ruta, bool oculto = false) {
  return Valor::diccionario({{"Path", Valor::cadena(ruta)}, {"Hide", Valor::booleano(oculto)}});
}

TEST(PanelAgenteTiger, QuitaLosViejosAnadeElSuyoAlFinalYLanzaElAgente) {
  SistemaTiger s;
  Valor itunes = item("/Applications/iTunes.app/Contents/Resources/iTunesHelper.app");
  // Of the four, the two that end in VadriloAgent.app under other paths go. iTunes and Mail stay
  // in their order, Mail with its Hide still true, and the panel's own item comes last, hidden.
  // One write covers the removal and the addition.
  s.ponerItems({item("/Viejo/VadriloAgent.app"), itunes, item("/Otro/VadriloAgent.app"),
                item("/Applications/Mail.app", true)});
  s.anfitrion.seleccionar();
  EXPECT_THAT(s.items(),
              ElementsAre(itunes, item("/Applications/Mail.app", true), item(s.app(), true)));
  EXPECT_EQ(s.escriturasDelPanel(), 1u);
  EXPECT_THAT(s.mundo.aplicacionesLanzadas(), ElementsAre(s.app()));
  EXPECT_EQ(s.mundo.pids("VadriloAgent").size(), 1u);
  EXPECT_THAT(s.launchctl(), IsEmpty());
  s.mundo.avanzarHasta(2.5);
  EXPECT_EQ(s.estado(), textoFuncionando);
}

TEST(PanelAgenteTiger, ConSuItemYaPuestoNoEscribeNadaYConElAgenteEnMarchaNoLanza) {
  SistemaTiger s;
  // The item is just as the panel would write it, so nothing is saved. The agent is not running,
  // though, so the first choice launches it and the second, 5 s later, does not: one launch in
  // total.
  s.ponerItems({item(s.app(), true)});
  s.anfitrion.seleccionar();
  EXPECT_EQ(s.escriturasDelPanel(), 0u);
  s.mundo.avanzar(5);
  s.anfitrion.seleccionar();
  EXPECT_EQ(s.mundo.aplicacionesLanzadas().size(), 1u);
  EXPECT_EQ(s.estado(), "Buscando el agente…");  // pregunta en el acto
  s.mundo.asentar();
  EXPECT_EQ(s.estado(), textoFuncionando);
}

TEST(PanelAgenteTiger, SuItemYUnoViejoGuardaUnaVezSinElViejo) {
  SistemaTiger s;
  s.ponerItems({item(s.app(), true), item("/Viejo/VadriloAgent.app")});
  s.anfitrion.seleccionar();
  EXPECT_THAT(s.items(), ElementsAre(item(s.app(), true)));
  EXPECT_EQ(s.escriturasDelPanel(), 1u);
}

// Desinstalar.
void desinstalarYResponder(Sistema& s, int boton) {
  // cargar brings up the panel for the tests that have not chosen it before. boton is an index in
  // the order shown: 0 is "Cancelar" and 1 is "Desinstalar". A failed ASSERT leaves the lambda
  // alone, and the clock still advances below.
  s.anfitrion.cargar();
  s.anfitrion.en([&] {
    s.p().desinstalar(nullptr);
    ASSERT_NE(s.p().ventana()->hoja(), nullptr);
    const auto& hoja = *s.p().ventana()->hoja();
    EXPECT_EQ(hoja.mensaje(), "¿Desinstalar Vadrilo?");
    EXPECT_THAT(hoja.botones(), ElementsAre("Cancelar", "Desinstalar"));
    ASSERT_TRUE(sim::responderHoja(*s.p().ventana(), boton));
  });
  s.mundo.avanzar(1);  // el resto de la desinstalación, cuando el agente ya devolvió el puntero
}

TEST(Desinstalar, EnLeopardDescargaParaYLoMandaTodoALaPapelera) {
  Sistema s;
  s.anfitrion.seleccionar();
  s.mundo.avanzar(5);
  int agente = s.mundo.pids("VadriloAgent").at(0);
  desinstalarYResponder(s, 1);
  EXPECT_EQ(s.launchctl().back(), "unload " + s.rutaLista());
  EXPECT_FALSE(s.mundo.vivo(agente));
  EXPECT_TRUE(s.mundo.trabajos().empty());
  EXPECT_FALSE(fs::exists(s.rutaLista()));
  EXPECT_TRUE(fs::exists(s.mundo.papelera() / "org.vadrilo.Vadrilo.agent.plist"));
  EXPECT_FALSE(fs::exists(s.rutaPaquete));
  EXPECT_TRUE(fs::exists(s.mundo.papelera() / "Vadrilo.prefPane"));
  EXPECT_EQ(s.estado(), "Desinstalado: cierra Preferencias del Sistema.");
  // The list says KeepAlive, and 60 s is well over its ThrottleInterval of 10, so a job left
  // loaded would have brought the agent back by now.
  s.mundo.avanzar(60);
  EXPECT_TRUE(s.mundo.pids("VadriloAgent").empty());  // nadie lo vuelve a arrancar
}

TEST(Desinstalar, ElAgenteDevuelveElPunteroAntesDeParar) {
  Sistema s;
  // The user's own speed is 0.75 and the Vadrilo preference asks for 3. Synchronising puts both
  // within reach of the agent, which runs in another process.
  s.mundo.en(s.panelProc, [] {
    ponerValorApp("com.apple.mouse.scaling", Valor::real(0.75), cualquierAplicacion);
    ponerValorApp("ControlarPuntero", Valor::booleano(true), "org.vadrilo.Vadrilo");
    ponerValorApp("Velocidad", Valor::real(3), "org.vadrilo.Vadrilo");
    sincronizarApp("org.vadrilo.Vadrilo");
    sincronizarApp(cualquierAplicacion);
  });
  s.anfitrion.seleccionar();
  s.mundo.avanzar(5);
  desinstalarYResponder(s, 1);
  ASSERT_FALSE(s.mundo.aceleraciones().empty());
  EXPECT_EQ(s.mundo.aceleraciones().front().valor, 3);
  EXPECT_EQ(s.mundo.aceleraciones().back().valor, 0.75);  // la del usuario, antes de parar
  // Strictly less: the 0.75 has to be back before the signal goes out, because a stopped agent can
  // no longer restore it.
  EXPECT_LT(s.mundo.aceleraciones().back().tiempo, s.mundo.senales().back().tiempo);
  EXPECT_TRUE(s.mundo.pids("VadriloAgent").empty());
}

// Confirmada, la desinstalación se acaba aunque el anfitrión suelte el panel en el medio
// segundo de espera, y el agente devuelve antes el puntero.
TEST(Desinstalar, SoltarElPanelEnLaEsperaNoLaDejaAMedias) {
  Sistema s;
  s.mundo.en(s.panelProc, [] {
    ponerValorApp("com.apple.mouse.scaling", Valor::real(0.75), cualquierAplicacion);
    ponerValorApp("ControlarPuntero", Valor::booleano(true), "org.vadrilo.Vadrilo");
    sincronizarApp("org.vadrilo.Vadrilo");
    sincronizarApp(cualquierAplicacion);
  });
  s.anfitrion.seleccionar();
  s.mundo.avanzar(5);
  s.anfitrion.en([&] { s.p().desinstalar(nullptr); });
  s.anfitrion.en([&] { ASSERT_TRUE(sim::responderHoja(*s.p().ventana(), 1)); });
  // 0.2 s leaves the half-second wait unfinished. soltar has to do the rest itself, and the checks
  // on the result come straight after it, without moving the clock.
  s.mundo.avanzar(0.2);
  s.anfitrion.soltar();
  EXPECT_EQ(s.launchctl().back(), "unload " + s.rutaLista());
  EXPECT_TRUE(s.mundo.pids("VadriloAgent").empty());
  EXPECT_TRUE(fs::exists(s.mundo.papelera() / "Vadrilo.prefPane"));
  ASSERT_FALSE(s.mundo.aceleraciones().empty());
  EXPECT_EQ(s.mundo.aceleraciones().back().valor, 0.75);
  EXPECT_LT(s.mundo.aceleraciones().back().tiempo, s.mundo.senales().back().tiempo);
  s.mundo.avanzar(60);
  EXPECT_TRUE(s.mundo.pids("VadriloAgent").empty());
  EXPECT_TRUE(s.mundo.trabajos().empty());
}

// Una segunda confirmación no desinstala dos veces ni cambia lo que se dijo de la primera.
TEST(Desinstalar, ConfirmarDosVecesDesinstalaYAvisaUnaSola) {
  Sistema s;
  s.anfitrion.seleccionar();
  s.mundo.avanzar(5);
  // The second round comes 0.1 s after the first, inside the wait, when there may be no sheet:
  // hence the null check before answering. The third try, at 0.2 s, requires that there be none.
  for (int vez = 0; vez < 2; ++vez) {
    s.anfitrion.en([&] {
      s.p().desinstalar(nullptr);
      if (s.p().ventana()->hoja() != nullptr) sim::responderHoja(*s.p().ventana(), 1);
    });
    s.mundo.avanzar(0.1);
  }
  s.anfitrion.en([&] {
    s.p().desinstalar(nullptr);
    EXPECT_EQ(s.p().ventana()->hoja(), nullptr);  // ya no hay nada que preguntar
  });
  s.mundo.avanzar(2);
  EXPECT_EQ(s.estado(), "Desinstalado: cierra Preferencias del Sistema.");
  auto ordenes = s.launchctl();
  EXPECT_EQ(std::count(ordenes.begin(), ordenes.end(), "unload " + s.rutaLista()), 1);
  EXPECT_EQ(s.terminados().size(), 1u);
}

// Acabada una pasada, el panel sigue cargado y otra confirmación hace otra pasada entera: sin
// paquete que mover, acaba pidiendo quitarlo a mano. Entre las dos, elegir el panel lo instala
// otra vez, y la segunda pasada lo vuelve a quitar.
struct CasoOtraPasada {
  const char* nombre;
  // Whether the panel is chosen between the two passes, which writes and loads the list again and
  // so gives the second pass something to unload.
  bool elegirloEntreMedias;
};

class OtraPasada : public ::testing::TestWithParam<CasoOtraPasada> {};

TEST_P(OtraPasada, VuelveAPreguntarYAcabaPidiendoQuitarloAMano) {
  Sistema s;
  s.anfitrion.seleccionar();
  s.mundo.avanzar(5);
  desinstalarYResponder(s, 1);
  ASSERT_EQ(s.estado(), "Desinstalado: cierra Preferencias del Sistema.");
  // Counts over the whole history, so the totals add up across passes: 1 after the first, then 2
  // if the list was loaded again and still 1 if not.
  auto unloads = [&] {
    auto ordenes = s.launchctl();
    return std::count(ordenes.begin(), ordenes.end(), "unload " + s.rutaLista());
  };
  EXPECT_EQ(unloads(), 1);
  if (GetParam().elegirloEntreMedias) {
    // The list comes back, but the program it names went to the trash with the bundle, so no agent
    // starts; that is why the signals stay at one further down.
    s.anfitrion.seleccionar();
    EXPECT_EQ(s.launchctl().back(), "load -S Aqua " + s.rutaLista());
    EXPECT_EQ(s.listaEnDisco(), std::optional(s.esperada()));
    s.mundo.avanzar(5);
  }
  desinstalarYResponder(s, 1);  // la hoja sale otra vez
  EXPECT_EQ(s.estado(), "Agente parado. Quita el panel a mano (clic derecho → Eliminar).");
  EXPECT_EQ(unloads(), GetParam().elegirloEntreMedias ? 2 : 1);
  EXPECT_FALSE(fs::exists(s.rutaLista()));
  EXPECT_TRUE(s.mundo.trabajos().empty());
  EXPECT_EQ(s.terminados().size(), 1u);  // el agente ya estaba parado
}

INSTANTIATE_TEST_SUITE_P(Casos, OtraPasada,
                         ::testing::Values(CasoOtraPasada{"seguida", false},
                                           CasoOtraPasada{"trasElegirloOtraVez", true}),
                         [](const auto& caso) { return std::string(caso.param.nombre); });

// Confirmada dos veces en su espera, también la segunda pasada da un solo último paso.
TEST(Desinstalar, DosConfirmacionesEnLaEsperaDeLaSegundaPasadaDanUnSoloPaso) {
  Sistema s;
  s.anfitrion.seleccionar();
  s.mundo.avanzar(5);
  desinstalarYResponder(s, 1);
  s.anfitrion.en([&] {
    s.p().desinstalar(nullptr);
    ASSERT_TRUE(sim::responderHoja(*s.p().ventana(), 1));
    // Called straight after the sheet's own answer, this imitates a second confirmation. The call
    // at 0.2 s falls inside the wait too, and the three together must lead to one last step.
    s.p().desinstalarFin(nullptr, 1001, nullptr);
  });
  s.mundo.avanzar(0.2);
  s.anfitrion.en([&] {
    s.p().desinstalar(nullptr);
    EXPECT_EQ(s.p().ventana()->hoja(), nullptr);  // en la espera no hay nada que preguntar
    s.p().desinstalarFin(nullptr, 1001, nullptr);
  });
  s.mundo.avanzar(2);
  // Cada último paso intenta mover el paquete, que ya no está.
  const std::string noEsta = "no está ~/Library/PreferencePanes/Vadrilo.prefPane";
  // The first pass did move the bundle and left no such entry, so this counts the last steps of
  // the second pass, one entry per attempt.
  EXPECT_EQ(std::ranges::count_if(
                s.mundo.diario(),
                [&](const auto& a) { return a.clase == "papelera" && a.texto == noEsta; }),
            1);
  EXPECT_EQ(s.estado(), "Agente parado. Quita el panel a mano (clic derecho → Eliminar).");
}

TEST(Desinstalar, EnTigerQuitaLosDosItemsViejosYDejaLosDemas) {
  SistemaTiger s;
  Valor mail = item("/Applications/Mail.app");
  // Both old items go although neither has the path of the installed bundle, and Mail is left as
  // it was. The panel was not chosen before, so uninstalling does not depend on having installed.
  s.ponerItems({item("/A/VadriloAgent.app"), mail, item("/B/VadriloAgent.app")});
  desinstalarYResponder(s, 1);
  EXPECT_THAT(s.items(), ElementsAre(mail));
  EXPECT_THAT(s.launchctl(), IsEmpty());
}

TEST(Desinstalar, SinNadaQueQuitarSoloParaYMueveElPanel) {
  Sistema s;
  int agente = s.mundo.iniciar("VadriloAgent", agente::main);
  desinstalarYResponder(s, 1);
  EXPECT_THAT(s.launchctl(), IsEmpty());
  // With no login items to remove, nothing is saved; a needless write would leave behind a
  // preferences file that was not there before.
  EXPECT_FALSE(fs::exists(s.mundo.carpetaPreferencias() / "com.apple.loginwindow.plist"));
  EXPECT_THAT(s.terminados(), ElementsAre(agente));
  EXPECT_EQ(s.estado(), "Desinstalado: cierra Preferencias del Sistema.");
}

TEST(Desinstalar, UnPanelQueNoSePuedeMoverPideQuitarloAMano) {
  Sistema s;
  fs::remove_all(s.rutaPaquete);
  desinstalarYResponder(s, 1);
  EXPECT_EQ(s.estado(), "Agente parado. Quita el panel a mano (clic derecho → Eliminar).");
}

TEST(Desinstalar, CancelarNoTocaNadaYLasPreferenciasSeQuedan) {
  Sistema s;
  s.mundo.en(s.panelProc, [] {
    ponerValorApp("ModoRueda", Valor::entero(1), "org.vadrilo.Vadrilo");
    sincronizarApp("org.vadrilo.Vadrilo");
  });
  s.anfitrion.seleccionar();
  s.mundo.avanzar(5);
  // Counted once the installation has settled, so a difference could come from the cancelled sheet
  // alone.
  auto tareas = s.mundo.tareas().size();
  auto senales = s.mundo.senales().size();
  s.anfitrion.en([&] {
    s.p().desinstalar(nullptr);
    ASSERT_TRUE(sim::pulsarRetorno(*s.p().ventana()));  // Retorno: "Cancelar", el de por defecto
  });
  EXPECT_EQ(s.mundo.tareas().size(), tareas);
  EXPECT_EQ(s.mundo.senales().size(), senales);
  EXPECT_TRUE(fs::exists(s.rutaLista()));
  EXPECT_TRUE(fs::exists(s.rutaPaquete));
  EXPECT_EQ(s.estado(), textoFuncionando);
  desinstalarYResponder(s, 1);
  EXPECT_TRUE(fs::exists(s.mundo.carpetaPreferencias() / "org.vadrilo.Vadrilo.plist"));
}

}  // namespace
