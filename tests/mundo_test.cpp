// El mundo simulado: la agenda en orden, los relojes del bucle, los avisos distribuidos, las
// globales por proceso y la vida de un programa.
#include "mundo/mundo.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "plataforma/archivos.h"
#include "plataforma/avisos.h"
#include "plataforma/bucle.h"
#include "plataforma/por_proceso.h"
#include "plataforma/registro.h"
#include "plataforma/ui.h"

namespace {

using plataforma::Reloj;
using ::testing::ElementsAre;

// Lo que hacen las llamadas de vuelta de estas pruebas, en orden.
std::vector<std::string>* bitacora = nullptr;

// Lends its own lineas to the global bitacora while the test lives, because the callbacks are
// plain functions and cannot capture it. At the end the destructor body clears the pointer first,
// then mundo is destroyed, and lineas goes last because it is declared before it. Whatever the
// dying world still runs finds bitacora null and writes nothing.
struct ConBitacora : ::testing::Test {
  ConBitacora() { bitacora = &lineas; }
  ~ConBitacora() override { bitacora = nullptr; }
  std::vector<std::string> lineas;
  sim::Mundo mundo;
};

void anotar(std::string s) {
  if (bitacora != nullptr) bitacora->push_back(std::move(s));
}

void alDispararNombrado(Reloj*, void* info) {
  anotar(std::string(static_cast<const char*>(info)) + "@" +
         std::to_string(plataforma::ahoraAbsoluto()));
}

// Creates the timer and adds it to the loop from inside process pid. An intervalo of 0 makes it
// fire once. The name travels as a bare pointer, so the text must outlive the timer; the string
// literals passed here do.
Reloj relojEn(int pid, sim::Mundo& m, double fecha, double intervalo, const char* nombre) {
  Reloj r;
  m.en(pid, [&] {
    r = Reloj::crear(fecha, intervalo, alDispararNombrado, const_cast<char*>(nombre));
    plataforma::agregarAlBucle(r);
  });
  return r;
}

using Relojes = ConBitacora;

TEST_F(Relojes, DisparanEnOrdenDeFechaYAIgualFechaEnOrdenDeLlegada) {
  int p = mundo.crearProceso("p");
  relojEn(p, mundo, 2, 0, "b");
  relojEn(p, mundo, 1, 0, "a");
  relojEn(p, mundo, 2, 0, "c");
  mundo.avanzar(5);
  EXPECT_THAT(lineas, ElementsAre("a@1.000000", "b@2.000000", "c@2.000000"));
}

// Quien corre el mundo en tiempo real duerme hasta lo primero que vence, y nada si no hay nada.
TEST_F(Relojes, LaAgendaDiceCuandoVenceLoPrimero) {
  int p = mundo.crearProceso("p");
  mundo.asentar();
  EXPECT_FALSE(mundo.proximaFecha());
  relojEn(p, mundo, 3, 0, "b");
  relojEn(p, mundo, 1.5, 0, "a");
  // 1.5 comes first although it was added second. Once the clock reaches 2 that timer has fired
  // and, having no interval, leaves the agenda, so the next date is 3.
  EXPECT_EQ(mundo.proximaFecha(), 1.5);
  mundo.avanzarHasta(2);
  EXPECT_EQ(mundo.proximaFecha(), 3);
  mundo.avanzarHasta(4);
  EXPECT_FALSE(mundo.proximaFecha());
}

TEST_F(Relojes, UnoRepetidoSigueSuIntervaloYUnoSueltoSeInvalida) {
  int p = mundo.crearProceso("p");
  Reloj rep = relojEn(p, mundo, 1, 0.5, "r");
  Reloj uno = relojEn(p, mundo, 1.2, 0, "u");
  // Up to 2.1 the repeated timer fires at 1, 1.5 and 2, and 2.5 falls outside; the single one
  // fires at 1.2.
  mundo.avanzarHasta(2.1);
  EXPECT_THAT(lineas, ElementsAre("r@1.000000", "u@1.200000", "r@1.500000", "r@2.000000"));
  EXPECT_FALSE(uno.valido());
  EXPECT_TRUE(rep.valido());
  rep.invalidar();
  mundo.avanzar(10);
  EXPECT_EQ(lineas.size(), 4u);
}

TEST_F(Relojes, UnRelojDormidoNoCuestaNadaYDespiertaAlMoverSuFecha) {
  int p = mundo.crearProceso("p");
  // A date of 1e9 s lies far beyond the year run below, which is 31,536,000 s. The short interval
  // plays no part until the first firing, so disparos stays where it was.
  Reloj r = relojEn(p, mundo, 1e9, 1.0 / 60.0, "s");
  std::uint64_t antes = mundo.disparos();
  mundo.avanzar(365.0 * 24 * 3600);
  EXPECT_EQ(mundo.disparos(), antes);
  EXPECT_TRUE(lineas.empty());
  // Una fecha ya pasada vence en el acto, sin ráfagas por los intervalos perdidos.
  r.ponerProximaFecha(10);
  mundo.asentar();
  ASSERT_EQ(lineas.size(), 1u);
  // The next date is counted from the present, 31,536,000 s, and not from the 10 that was set.
  EXPECT_DOUBLE_EQ(r.proximaFecha(), mundo.ahora() + 1.0 / 60.0);
}

void dormirseAlDisparar(Reloj* r, void*) {
  anotar("tic@" + std::to_string(plataforma::ahoraAbsoluto()));
  r->ponerProximaFecha(plataforma::ahoraAbsoluto() + 1e9);
}

TEST_F(Relojes, LaFechaPuestaDentroDeLaLlamadaManda) {
  int p = mundo.crearProceso("p");
  mundo.en(p, [&] {
    Reloj r = Reloj::crear(1, 0.25, dormirseAlDisparar, nullptr);
    plataforma::agregarAlBucle(r);
    // Soltar la referencia no lo invalida: el bucle lo retiene.
  });
  // If the loop wrote the date back as 1 + 0.25 after the callback, there would be a line every
  // quarter of a second up to 100. The date set inside the callback stays, and there is one line.
  mundo.avanzar(100);
  EXPECT_THAT(lineas, ElementsAre("tic@1.000000"));
}

TEST_F(Relojes, UnRelojSinAnadirAlBucleNoDispara) {
  int p = mundo.crearProceso("p");
  mundo.en(p, [&] { Reloj::crear(1, 0, alDispararNombrado, const_cast<char*>("x")); });
  mundo.avanzar(5);
  EXPECT_TRUE(lineas.empty());
}

void relojQueFalla(Reloj*, void*) {
  throw std::runtime_error("reloj roto");
}

// The first timer of p throws at 1, which ends p alone: its other timer, due at 2, is lost, while
// the one in q fires on time. The exception does not come out of avanzar.
TEST_F(Relojes, SiLaLlamadaFallaTerminaSuProcesoYLosDemasSiguen) {
  int p = mundo.crearProceso("p");
  int q = mundo.crearProceso("q");
  mundo.en(p, [] {
    Reloj r = Reloj::crear(1, 0, relojQueFalla, nullptr);
    plataforma::agregarAlBucle(r);
  });
  relojEn(p, mundo, 2, 0, "de p");
  relojEn(q, mundo, 2, 0, "de q");
  mundo.avanzar(5);
  EXPECT_FALSE(mundo.vivo(p));
  EXPECT_TRUE(mundo.vivo(q));
  EXPECT_THAT(lineas, ElementsAre("de q@2.000000"));
  EXPECT_EQ(mundo.diario().back().texto,
            "p[" + std::to_string(p) + "] terminado por una excepción: reloj roto");
  EXPECT_EQ(mundo.diario().back().tiempo, 1);
}

// Avisos: el observador apunta lo que recibe; si se le pide, publica otro desde dentro.
void alRecibir(plataforma::CentroAvisos& centro, void* yo, std::string_view nombre,
               const std::string* objeto) {
  // objeto may be null, and then the line ends at the notice's name: "A uno x" with an object, "A
  // dos" without.
  anotar(std::string(static_cast<const char*>(yo)) + " " + std::string(nombre) +
         (objeto ? " " + *objeto : ""));
  // Publishing during a delivery shows that publicar queues: "tras publicar dos" is written before
  // the "dos" lines it gives rise to.
  if (nombre == "uno") {
    centro.publicar("dos");
    anotar("tras publicar dos");
  }
}

using Avisos = ConBitacora;

TEST_F(Avisos, SeEntreganDespuesDeLaLlamadaQueLosPublicaYEnOrden) {
  int a = mundo.crearProceso("a");
  int b = mundo.crearProceso("b");
  for (auto [pid, nombre] : {std::pair{a, "A"}, std::pair{b, "B"}}) {
    mundo.en(pid, [&, n = nombre] {
      auto& c = plataforma::centroDistribuido();
      c.observar(const_cast<char*>(n), alRecibir, "uno");
      c.observar(const_cast<char*>(n), alRecibir, "dos");
    });
  }
  mundo.en(a, [] {
    plataforma::centroDistribuido().publicar("uno", "x");
    anotar("publicado");
  });
  EXPECT_THAT(lineas, ElementsAre("publicado"));  // nada llega dentro de quien publica
  mundo.asentar();
  // "uno" is delivered first. Handing it to A queues one "dos" and handing it to B queues another;
  // each "dos" then goes to A and to B, which makes the last four lines.
  EXPECT_THAT(lineas, ElementsAre("publicado", "A uno x", "tras publicar dos", "B uno x",
                                  "tras publicar dos", "A dos", "B dos", "A dos", "B dos"));
}

TEST_F(Avisos, ElQueDejaDeObservarOTerminaNoRecibe) {
  int a = mundo.crearProceso("a");
  int b = mundo.crearProceso("b");
  mundo.en(a, [] {
    plataforma::centroDistribuido().observar(const_cast<char*>("A"), alRecibir, "tres");
  });
  mundo.en(b, [] {
    plataforma::centroDistribuido().observar(const_cast<char*>("B"), alRecibir, "tres");
  });
  // Both are still observing when the notice is published, but what counts is who observes when
  // asentar delivers it. The notice itself is recorded once, with the pid of its publisher.
  mundo.en(a, [] { plataforma::centroDistribuido().publicar("tres"); });
  mundo.senal(b, 15);  // termina antes de la entrega
  mundo.en(a, [] { plataforma::centroDistribuido().dejarDeObservar(const_cast<char*>("A")); });
  mundo.asentar();
  EXPECT_TRUE(lineas.empty());
  ASSERT_EQ(mundo.avisos().size(), 1u);
  EXPECT_EQ(mundo.avisos()[0].nombre, "tres");
  EXPECT_EQ(mundo.avisos()[0].pid, a);
}

// Una ejecución modal (el panel de abrir) para su proceso, no el mundo: lo suyo espera a que se
// cierre y el resto sigue a su hora.
int abrirPanelEn(sim::Mundo& m, int pid, const char* quien) {
  int respuesta = 0;
  m.en(pid, [&] {
    anotar(std::string(quien) + " abre@" + std::to_string(plataforma::ahoraAbsoluto()));
    plataforma::ui::PanelAbrir panel;
    respuesta = panel.ejecutarModal("/Applications", "", {"app"});
    anotar(std::string(quien) + " cierra@" + std::to_string(plataforma::ahoraAbsoluto()));
  });
  return respuesta;
}

using Modal = ConBitacora;

TEST_F(Modal, LosRelojesDelProcesoEsperanYLosDeOtrosVanASuHora) {
  int panel = mundo.crearProceso("panel");
  int agente = mundo.crearProceso("agente");
  Reloj cadaSegundo = relojEn(panel, mundo, 1, 1, "panel");
  Reloj deshacer = relojEn(agente, mundo, 15, 0, "agente");
  mundo.avanzarHasta(1.5);
  // The user's answer is prepared before the panel opens: this path, given after 14 s. Opened at
  // 1.5, the panel closes at 15.5, so the agent's timer at 15 falls inside the modal run.
  mundo.prepararPanelAbrir("/Applications/Safari.app", 14);
  EXPECT_EQ(abrirPanelEn(mundo, panel, "panel"), plataforma::ui::PanelAbrir::respuestaAceptar);
  // El de 1 s no dispara en 14 s ni en ráfaga al cerrar: una vez ya, y luego a su paso.
  EXPECT_THAT(lineas, ElementsAre("panel@1.000000", "panel abre@1.500000", "agente@15.000000",
                                  "panel cierra@15.500000"));
  mundo.asentar();
  mundo.avanzarHasta(17);
  // The held firing comes out at 15.5 and the next one is counted from there, 16.5, not on the old
  // beat of 16. The following one, 17.5, is past the end.
  EXPECT_THAT(lineas, ElementsAre("panel@1.000000", "panel abre@1.500000", "agente@15.000000",
                                  "panel cierra@15.500000", "panel@15.500000", "panel@16.500000"));
}

TEST_F(Modal, LosAvisosLeLleganAlCerrarEnSuOrden) {
  int panel = mundo.crearProceso("panel");
  int otro = mundo.crearProceso("otro");
  mundo.en(panel, [] {
    auto& c = plataforma::centroDistribuido();
    c.observar(const_cast<char*>("P"), alRecibir, "tres");
    c.observar(const_cast<char*>("P"), alRecibir, "cuatro");
  });
  mundo.en(otro, [] {
    plataforma::centroDistribuido().observar(const_cast<char*>("O"), alRecibir, "tres");
  });
  // This timer just logs its name. It shows that the loop of otro keeps its time at 2, while panel
  // is in its modal run from 0 to 3.
  Reloj publica = relojEn(otro, mundo, 2, 0, "publica");
  mundo.en(otro, [] {
    plataforma::centroDistribuido().publicar("tres");
    plataforma::centroDistribuido().publicar("cuatro");
  });
  mundo.prepararPanelAbrir(std::nullopt, 3);  // cancela tras 3 s
  EXPECT_EQ(abrirPanelEn(mundo, panel, "panel"), 0);
  EXPECT_THAT(lineas, ElementsAre("panel abre@0.000000", "O tres", "publica@2.000000",
                                  "panel cierra@3.000000"));
  mundo.asentar();
  EXPECT_THAT(lineas, ElementsAre("panel abre@0.000000", "O tres", "publica@2.000000",
                                  "panel cierra@3.000000", "P tres", "P cuatro"));
}

TEST_F(Modal, SinEsperaNoPasaNadaYUnRelojQuitadoMientrasNoVuelve) {
  int panel = mundo.crearProceso("panel");
  Reloj r = relojEn(panel, mundo, 1, 0, "panel");
  mundo.prepararPanelAbrir(std::nullopt);
  abrirPanelEn(mundo, panel, "panel");
  EXPECT_THAT(lineas, ElementsAre("panel abre@0.000000", "panel cierra@0.000000"));
  mundo.prepararPanelAbrir(std::nullopt, 2);
  mundo.en(panel, [&] {
    plataforma::ui::PanelAbrir p;
    // The panel runs from 0 to 2, so r falls due at 1 and is held back. It is invalidated within
    // the same call to en, before the loop of its process gets a turn.
    p.ejecutarModal("/Applications", "", {});
    r.invalidar();  // venció mientras tanto: ya no ha de disparar
  });
  mundo.avanzar(5);
  EXPECT_THAT(lineas, ElementsAre("panel abre@0.000000", "panel cierra@0.000000"));
  EXPECT_EQ(mundo.ahora(), 7);
}

// Cada mundo trae las aplicaciones de un usuario de su sistema, paquetes de verdad que se abren.
struct CasoAplicaciones {
  sim::Sistema sistema;
  std::vector<std::string> estan, faltan;
};

class AplicacionesDelSistema : public ::testing::TestWithParam<CasoAplicaciones> {};

TEST_P(AplicacionesDelSistema, SonPaquetesDeVerdadYSeAbren) {
  namespace fs = std::filesystem;
  sim::Mundo mundo(sim::Opciones{.sistema = GetParam().sistema});
  const fs::path apps = mundo.raiz() / "Applications";
  for (const auto& n : GetParam().estan) EXPECT_TRUE(fs::is_directory(apps / n)) << n;
  for (const auto& n : GetParam().faltan) EXPECT_FALSE(fs::exists(apps / n)) << n;
  int usuario = mundo.crearProceso("Finder");
  for (const auto& entrada : fs::recursive_directory_iterator(apps)) {
    if (entrada.path().extension() != ".app") continue;
    mundo.en(usuario, [&] {
      auto info = plataforma::leerDiccionarioDeArchivo((entrada.path() / "Contents/Info.plist"));
      // A failed ASSERT leaves the lambda, not the test: the loop goes on with the next bundle.
      ASSERT_TRUE(info.has_value()) << entrada.path();
      const std::string* ejecutable = info->at("CFBundleExecutable").comoCadena();
      ASSERT_NE(ejecutable, nullptr);
      EXPECT_TRUE(fs::is_regular_file(entrada.path() / "Contents/MacOS" / *ejecutable));
    });
  }
  bool abierta = false, otraVez = false;
  mundo.en(usuario, [&] {
    abierta = plataforma::lanzarAplicacion((apps / "Safari.app").string());
    otraVez = plataforma::lanzarAplicacion((apps / "Safari.app").string());
  });
  EXPECT_TRUE(abierta);
  EXPECT_TRUE(otraVez);  // ya abierta: la misma
  EXPECT_EQ(mundo.pids("Safari").size(), 1u);
  mundo.avanzar(60);
  EXPECT_EQ(mundo.pids("Safari").size(), 1u) << "una aplicación se queda en su bucle";
}

// Como el de un panel, el ejecutable de una aplicación es un archivo de su Contents/MacOS: uno
// que nombra otro sitio no se abre.
TEST(AplicacionesAjenas, UnEjecutableFueraDelPaqueteNoSeAbre) {
  namespace fs = std::filesystem;
  sim::Mundo mundo;
  const fs::path app = mundo.raiz() / "Applications" / "Rara.app" / "Contents";
  fs::create_directories(app / "MacOS");
  int usuario = mundo.crearProceso("Finder");
  for (const char* nombre : {"../../Safari.app/Contents/MacOS/Safari", "", ".", "MacOS/Rara"}) {
    SCOPED_TRACE(nombre);
    // Starts as true so that a failure to write Info.plist, which leaves the lambda before the
    // launch, also fails the check below.
    bool abierta = true;
    mundo.en(usuario, [&] {
      ASSERT_TRUE(plataforma::escribirDiccionarioAtomico(
          (app / "Info.plist").string(),
          {{"CFBundleExecutable", plataforma::Valor::cadena(nombre)},
           {"CFBundlePackageType", plataforma::Valor::cadena("APPL")}}));
      abierta = plataforma::lanzarAplicacion((app.parent_path()).string());
    });
    EXPECT_FALSE(abierta);
  }
  EXPECT_TRUE(mundo.pids("Safari").empty());
}

// Sherlock and Time Machine stand in opposite lists, so a world that mixed up the two systems
// would fail in both cases.
INSTANTIATE_TEST_SUITE_P(
    Sistemas, AplicacionesDelSistema,
    ::testing::Values(
        CasoAplicaciones{sim::Sistema::tiger,
                         {"Safari.app", "Mail.app", "Sherlock.app", "Utilities/Terminal.app"},
                         {"Time Machine.app", "Spaces.app"}},
        CasoAplicaciones{sim::Sistema::leopard,
                         {"Safari.app", "Mail.app", "Time Machine.app", "Utilities/Terminal.app"},
                         {"Sherlock.app", "Internet Connect.app"}}),
    [](const auto& i) { return i.param.sistema == sim::Sistema::tiger ? "en104" : "en105"; });

// Globales por proceso y la vida de un programa.
struct Contador {
  int n = 0;
  // Logs the final count, so a test sees when a process's copy dies and with what value. A copy
  // destroyed after the fixture has cleared bitacora leaves no line.
  ~Contador() {
    if (bitacora) anotar("destruido " + std::to_string(n));
  }
};
plataforma::PorProceso<Contador> contador;

int programaQueSeQueda(int, char**) {
  contador->n += 1;
  anotar("antes del bucle " + std::to_string(contador->n));
  plataforma::correrBucle();
  anotar("después del bucle");
  return 0;
}

int programaQueSale(int, char**) {
  anotar("sale");
  return 3;
}

using Programas = ConBitacora;

// iniciar returns while the program waits in its loop. Signal 15 makes correrBucle return, the
// program runs to its end, and its globals are destroyed after that, hence "destruido 1" in last
// place.
TEST_F(Programas, CorreHastaSuBucleYSoloVuelveAlTerminar) {
  int p = mundo.iniciar("prog", programaQueSeQueda);
  EXPECT_THAT(lineas, ElementsAre("antes del bucle 1"));
  EXPECT_TRUE(mundo.vivo(p));
  mundo.avanzar(100);
  EXPECT_EQ(lineas.size(), 1u);
  mundo.senal(p, 15);
  EXPECT_FALSE(mundo.vivo(p));
  EXPECT_THAT(lineas, ElementsAre("antes del bucle 1", "después del bucle", "destruido 1"));
}

TEST_F(Programas, CadaProcesoTieneSusGlobalesYEmpiezaDeCero) {
  int p1 = mundo.iniciar("prog", programaQueSeQueda);
  int p2 = mundo.iniciar("prog", programaQueSeQueda);
  mundo.en(p1, [] { contador->n = 10; });
  mundo.en(p2, [] { EXPECT_EQ(contador->n, 1); });
  // p1 dies with its 10. p3 then starts with a counter of its own at 0, so its first line says 1
  // again.
  mundo.senal(p1, 15);
  int p3 = mundo.iniciar("prog", programaQueSeQueda);
  EXPECT_THAT(mundo.pids("prog"), ElementsAre(p2, p3));
  EXPECT_EQ(lineas.back(), "antes del bucle 1");
}

// Returning without running a loop ends the process within iniciar, and the diary keeps the 3 that
// the program returned.
TEST_F(Programas, UnoQueSaleSinBucleTermina) {
  int p = mundo.iniciar("breve", programaQueSale);
  EXPECT_FALSE(mundo.vivo(p));
  EXPECT_THAT(lineas, ElementsAre("sale"));
  EXPECT_EQ(mundo.diario().back().texto, "breve[" + std::to_string(p) + "] terminado con salida 3");
}

TEST(Registro, SinAbrirLaIdentidadEsElNombreDelProceso) {
  sim::Mundo mundo;
  int p = mundo.crearProceso("herramienta");
  mundo.en(p, [] { plataforma::registrar(plataforma::Nivel::advertencia, "hola %d", 7); });
  mundo.en(p, [] {
    plataforma::abrirRegistro("Otro", plataforma::opcionPid, plataforma::facilidadUsuario);
    plataforma::registrar(plataforma::Nivel::nota, "%s", std::string(600, 'x').c_str());
  });
  auto lineas = mundo.registro(p);
  ASSERT_EQ(lineas.size(), 2u);
  EXPECT_EQ(lineas[0].texto(), "herramienta: hola 7");
  EXPECT_EQ(lineas[0].nivel, plataforma::Nivel::advertencia);
  EXPECT_EQ(lineas[1].mensaje.size(), 600u);  // una línea larga no se corta
  // rfind with position 0 looks at the start alone, so this checks the prefix without writing out
  // the 600 letters.
  EXPECT_EQ(lineas[1].texto().rfind("Otro[" + std::to_string(p) + "]: xxx", 0), 0u);
}

}  // namespace
