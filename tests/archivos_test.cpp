// Los servicios de archivos y del espacio de trabajo en el mundo: carpetas, listas de
// propiedades, la lista de procesos, las señales, abrir aplicaciones y la Papelera.
#include "plataforma/archivos.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "mundo/mundo.h"
#include "plataforma/bucle.h"

namespace {

namespace fs = std::filesystem;
using plataforma::Diccionario;
using plataforma::Valor;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

// Body that the simulated processes run. It enters the message loop and gives back 0 once that
// loop returns, so a process started with it stays in the process list until a signal ends it.
// Tests pass it to iniciar for a living target and to registrarPrograma for an application that
// can be launched.
int quieto(int, char**) {
  plataforma::correrBucle();
  return 0;
}

// The parent folders come first because an ofstream does not create directories. The temporary
// stream closes at the end of its statement, so the bytes are on disk before the caller goes on.
void escribirTexto(const fs::path& ruta, const std::string& bytes) {
  fs::create_directories(ruta.parent_path());
  std::ofstream(ruta, std::ios::binary) << bytes;
}

// The iteration order of a directory is unspecified, so callers compare several names with
// UnorderedElementsAre. The iterator throws if the folder does not exist.
std::vector<std::string> nombresEn(const fs::path& carpeta) {
  std::vector<std::string> r;
  for (const auto& e : fs::directory_iterator(carpeta)) r.push_back(e.path().filename());
  return r;
}

// The order of the fields matters: panel is initialised by calling mundo, so mundo has to be
// declared, and therefore built, before it. Fixtures inherit this to get a fresh world per test
// with one process already in it.
struct ConPanel {
  ConPanel() : panel(mundo.crearProceso("Panel")) {}
  sim::Mundo mundo;
  int panel;
};

TEST(ArchivosSistema, LaCarpetaElUsuarioYLaVersionSonLasDelMundo) {
  struct Caso {
    sim::Sistema sistema;
    unsigned uid;
    double version;
  };
  // The rows differ in all three values, so an answer fixed for one system or one user fails on
  // the other row.
  const Caso casos[] = {{sim::Sistema::tiger, 501, 824.0}, {sim::Sistema::leopard, 502, 949.0}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.version);
    // The services below take no world as an argument, so the answer has to come from the world
    // alive in this turn of the loop.
    sim::Mundo mundo({.sistema = c.sistema, .uid = c.uid});
    EXPECT_EQ(plataforma::carpetaHome(), mundo.home().string());
    EXPECT_EQ(plataforma::idUsuarioReal(), c.uid);
    EXPECT_EQ(plataforma::versionToolkit(), c.version);
  }
}

using Registro = std::pair<int, std::string>;

struct ArchivosProcesos : ::testing::Test, ConPanel {
  // Turns the records into pid and name pairs that matchers can compare. A failed query is
  // recorded as a test failure and then read as an empty list, so the loop does not touch an
  // optional without a value.
  std::vector<Registro> lista(unsigned uid) {
    auto l = plataforma::procesosDeUsuario(uid);
    EXPECT_TRUE(l);
    std::vector<Registro> r;
    for (const auto& p : l.value_or(std::vector<plataforma::RegistroProceso>{})) {
      // The command name is cut at 16 characters: "System Preferences" has 18 and comes back as
      // "System Preferenc".
      EXPECT_LE(std::strlen(p.comando), 16u);
      r.emplace_back(p.pid, p.comando);
    }
    return r;
  }
};

TEST_F(ArchivosProcesos, LosVivosDelUsuarioEnOrdenDePidConSuNombreDeOrden) {
  int anfitrion = mundo.iniciar("System Preferences", quieto);
  int muerto = mundo.iniciar("Muerto", quieto);
  // Exactly 16 characters, the longest name that has to come back whole; a limit off by one would
  // cut its final 1.
  int justo = mundo.crearProceso("DieciseisLetras1");
  // Ended before the query, so it has to be absent although it was created between two processes
  // that are listed.
  mundo.senal(muerto, 15);
  EXPECT_THAT(lista(501),
              ElementsAre(Registro{panel, "Panel"}, Registro{anfitrion, "System Preferenc"},
                          Registro{justo, "DieciseisLetras1"}));
  // A user without processes gets a list that is present but empty, since lista also checks that
  // there is a value. The next test covers the other answer, no list at all.
  EXPECT_THAT(lista(502), IsEmpty());
}

TEST_F(ArchivosProcesos, MientrasLaConsultaFallaNoHayLista) {
  mundo.fallarListaProcesos(true);
  EXPECT_FALSE(plataforma::procesosDeUsuario(501).has_value());
  // The failure must not stick: once the query works again, the same call gives the list.
  mundo.fallarListaProcesos(false);
  EXPECT_THAT(lista(501), ElementsAre(Registro{panel, "Panel"}));
}

struct ArchivosSenales : ::testing::Test, ConPanel {};

TEST_F(ArchivosSenales, MandarUnaSenalRespondeSiExisteYLaApunta) {
  struct Caso {
    const char* nombre;
    bool vivo;  // el destino existe antes
    int senal;
    int respuesta;
    bool sigue;
  };
  const Caso casos[] = {
      {"TERM a uno vivo", true, 15, 0, false},         {"KILL a uno vivo", true, 9, 0, false},
      {"0 sólo pregunta", true, 0, 0, true},           {"a uno muerto", false, 15, -1, false},
      {"una señal que no existe", true, 99, -1, true},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    int destino = mundo.iniciar("Destino", quieto);
    // Done before the count below is taken, so whatever this signal leaves in the record is not
    // charged to the call under test.
    if (!c.vivo) mundo.senal(destino, 9);
    std::size_t antes = mundo.senales().size();
    // Starts at a value that no row expects, so a call that did not run cannot pass for an answer
    // of 0 or -1.
    int respuesta = 99;
    // The call runs as the panel process, which is why the panel is expected as the sender below.
    mundo.en(panel, [&] { respuesta = plataforma::mandarSenal(destino, c.senal); });
    EXPECT_EQ(respuesta, c.respuesta);
    EXPECT_EQ(mundo.vivo(destino), c.sigue);
    // An accepted signal leaves one record, signal 0 included, and a rejected one leaves none.
    // This is an ASSERT because back() below needs a list that is not empty.
    ASSERT_EQ(mundo.senales().size(), antes + (c.respuesta == 0 ? 1 : 0));
    if (c.respuesta == 0) {
      EXPECT_EQ(mundo.senales().back().remitente, panel);
      EXPECT_EQ(mundo.senales().back().pid, destino);
      EXPECT_EQ(mundo.senales().back().senal, c.senal);
    }
    // Signals 0 and 99 leave the target alive, so it is ended here and the next row starts without
    // a leftover.
    if (mundo.vivo(destino)) mundo.senal(destino, 9);
  }
  mundo.en(panel, [] { EXPECT_EQ(plataforma::mandarSenal(99999, 0), -1); });
}

TEST_F(ArchivosSenales, LaQueSeMandaASiMismoLlegaAlVolverElTurnoAlMundo) {
  // The signal is accepted at once but takes effect later: the process is still alive inside its
  // own code and is gone after asentar. Code that signals itself can therefore still finish its
  // turn.
  mundo.en(panel, [&] {
    EXPECT_EQ(plataforma::mandarSenal(panel, 15), 0);
    EXPECT_TRUE(mundo.vivo(panel));
  });
  mundo.asentar();
  EXPECT_FALSE(mundo.vivo(panel));
}

// Una aplicación en el disco del mundo; su ejecutable, registrado si se pide.
std::string aplicacion(sim::Mundo& mundo, const std::string& nombre, bool registrada = true) {
  fs::path app = mundo.raiz() / "Applications" / (nombre + ".app");
  fs::path ejecutable = app / "Contents/MacOS" / nombre;
  // create_directories answers true when it really made the folder, so a second application with
  // the same name in one world fails here.
  EXPECT_TRUE(fs::create_directories(app / "Contents/MacOS"));
  EXPECT_TRUE(plataforma::escribirDiccionarioAtomico(
      (app / "Contents/Info.plist").string(), {{"CFBundleExecutable", Valor::cadena(nombre)}}));
  escribirTexto(ejecutable, "ejecutable");
  // The file holds plain text, so registering its path is what ties it to something that can run.
  // Without it the bundle is complete on disk but cannot be started.
  if (registrada) mundo.registrarPrograma(ejecutable.string(), quieto);
  return app.string();
}

struct ArchivosAplicaciones : ::testing::Test, ConPanel {
  // Makes the request from the panel process and brings the answer out of the lambda; r starts as
  // false so that a call that did not run is not taken for success.
  bool lanzar(const std::string& ruta) {
    bool r = false;
    mundo.en(panel, [&] { r = plataforma::lanzarAplicacion(ruta); });
    return r;
  }
};

TEST_F(ArchivosAplicaciones, LaPrimeraVezLaArrancaYLuegoSoloDiceQueCorre) {
  std::string app = aplicacion(mundo, "VadriloAgent");
  EXPECT_TRUE(lanzar(app));
  ASSERT_EQ(mundo.pids("VadriloAgent").size(), 1u);
  int pid = mundo.pids("VadriloAgent")[0];
  // The second request succeeds without a second process: the list still holds just the first pid.
  EXPECT_TRUE(lanzar(app));
  EXPECT_THAT(mundo.pids("VadriloAgent"), ElementsAre(pid));
  mundo.senal(pid, 15);
  EXPECT_TRUE(lanzar(app));
  EXPECT_EQ(mundo.pids("VadriloAgent").size(), 1u);
  EXPECT_NE(mundo.pids("VadriloAgent")[0], pid);
  // The request that found the application already running is recorded too, so three calls leave
  // three entries.
  EXPECT_THAT(mundo.aplicacionesLanzadas(), ElementsAre(app, app, app));
}

TEST_F(ArchivosAplicaciones, UnoQueYaCorreConSuNombreCuentaComoAbierto) {
  // Left unregistered on purpose: it could not be started, so the true answer has to come from the
  // running process with the same name.
  std::string app = aplicacion(mundo, "VadriloAgent", false);
  int pid = mundo.iniciar("VadriloAgent", quieto);
  EXPECT_TRUE(lanzar(app));
  EXPECT_THAT(mundo.pids("VadriloAgent"), ElementsAre(pid));
}

TEST_F(ArchivosAplicaciones, LoQueNoSePuedeAbrirRespondeFalso) {
  std::string sinRegistrar = aplicacion(mundo, "SinRegistrar", false);
  std::string sinInfo = aplicacion(mundo, "SinInfo");
  fs::remove(fs::path(sinInfo) / "Contents/Info.plist");
  std::string sinEjecutable = aplicacion(mundo, "SinEjecutable");
  // Replaces the property list with a readable one that lacks CFBundleExecutable, a different
  // failure from the missing list above.
  ASSERT_TRUE(plataforma::escribirDiccionarioAtomico(sinEjecutable + "/Contents/Info.plist",
                                                     {{"CFBundleName", Valor::cadena("x")}}));
  std::string borrado = aplicacion(mundo, "Borrado");
  // The program stays registered but its file is gone, so registration alone must not be enough to
  // launch.
  fs::remove(fs::path(borrado) / "Contents/MacOS/Borrado");
  const std::string casos[] = {sinRegistrar, sinInfo, sinEjecutable, borrado,
                               (mundo.raiz() / "no-esta.app").string()};
  for (const auto& ruta : casos) {
    SCOPED_TRACE(ruta);
    EXPECT_FALSE(lanzar(ruta));
  }
  EXPECT_THAT(mundo.pids("SinRegistrar"), IsEmpty());
  EXPECT_THAT(mundo.pids("SinInfo"), IsEmpty());
  // Failed attempts are recorded as well, five here, so this list counts requests and not
  // processes started.
  EXPECT_EQ(mundo.aplicacionesLanzadas().size(), std::size(casos));
}

struct ArchivosPapelera : ::testing::Test, ConPanel {
  // The base ConPanel is built before the fields of this class, so mundo is ready when carpeta
  // asks it for the home folder.
  ArchivosPapelera() : carpeta(mundo.home() / "Library/PreferencePanes") {
    fs::create_directories(carpeta);
  }
  bool reciclar(const std::vector<std::string>& nombres) {
    bool r = false;
    mundo.en(panel, [&] { r = plataforma::reciclar(carpeta.string(), nombres); });
    return r;
  }
  fs::path carpeta;
};

TEST_F(ArchivosPapelera, UnNombreQueYaEstaTomaElSiguienteNumero) {
  // With the plain name and number 2 taken, the next bundle has to become "Vadrilo 3.prefPane",
  // with the number before the extension. "Notas" has no extension, so its number goes at the end.
  fs::create_directories(mundo.papelera() / "Vadrilo.prefPane");
  fs::create_directories(mundo.papelera() / "Vadrilo 2.prefPane");
  escribirTexto(mundo.papelera() / "Notas", "vieja");
  escribirTexto(carpeta / "Vadrilo.prefPane/Contents/Info.plist", "nueva");
  escribirTexto(carpeta / "Notas", "nueva");
  EXPECT_TRUE(reciclar({"Vadrilo.prefPane", "Notas"}));
  EXPECT_THAT(nombresEn(carpeta), IsEmpty());
  EXPECT_THAT(nombresEn(mundo.papelera()),
              UnorderedElementsAre("Vadrilo.prefPane", "Vadrilo 2.prefPane", "Vadrilo 3.prefPane",
                                   "Notas", "Notas 2"));
  // The folder arrives with its contents under the new name.
  EXPECT_TRUE(fs::exists(mundo.papelera() / "Vadrilo 3.prefPane/Contents/Info.plist"));
}

TEST_F(ArchivosPapelera, UnoQueFaltaDaFalsoPeroLosDemasVan) {
  // The Trash does not exist yet, so the recycling below also has to create it.
  ASSERT_FALSE(fs::exists(mundo.papelera()));
  escribirTexto(carpeta / "a", "a");
  escribirTexto(carpeta / "b", "b");
  // The missing name sits in the middle, so finding "b" in the Trash shows that the work goes on
  // after a failure, while the answer covers the whole batch.
  EXPECT_FALSE(reciclar({"a", "falta", "b"}));
  EXPECT_THAT(nombresEn(mundo.papelera()), UnorderedElementsAre("a", "b"));
  escribirTexto(carpeta / "c", "c");
  // Names such as ".." and "../c" lead out of the folder; they are refused and the file "c" stays
  // where it is.
  const std::vector<std::string> raros[] = {{""}, {".."}, {"../c"}};
  for (const auto& nombres : raros) EXPECT_FALSE(reciclar(nombres));
  EXPECT_THAT(nombresEn(carpeta), ElementsAre("c"));
}

TEST(ArchivosCarpetas, CrearCarpetaHaceSoloElUltimoComponente) {
  sim::Mundo mundo;
  const fs::path raiz = mundo.raiz();
  escribirTexto(raiz / "archivo", "x");
  fs::create_directory(raiz / "carpeta");
  struct Caso {
    const char* nombre;
    fs::path ruta;
    bool crea;
  };
  const Caso casos[] = {
      {"nueva", raiz / "nueva", true},
      {"sin padre", raiz / "falta/nueva", false},
      {"ya es un archivo", raiz / "archivo", false},
      {"ya es una carpeta", raiz / "carpeta", false},
      {"bajo un archivo", raiz / "archivo/nueva", false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    bool existia = plataforma::existeArchivo(c.ruta.string());
    EXPECT_EQ(plataforma::crearCarpeta(c.ruta.string()), c.crea);
    // A failed call must leave things as they were: what existed still exists, and a path without
    // a parent folder has not appeared.
    EXPECT_EQ(plataforma::existeArchivo(c.ruta.string()), existia || c.crea);
    if (c.crea) {
      EXPECT_TRUE(fs::is_directory(c.ruta));
    }
  }
  EXPECT_FALSE(plataforma::existeArchivo(""));
}

TEST(ArchivosListas, LoEscritoSeLeeIgualYEsXml) {
  sim::Mundo mundo;
  const std::string ruta = (mundo.raiz() / "lista.plist").string();
  // Mixes a string, a boolean, an integer and an array, so the comparison after reading also
  // catches a value that comes back as another type.
  const Diccionario d{{"Label", Valor::cadena("org.vadrilo.Vadrilo.agent")},
                      {"KeepAlive", Valor::booleano(true)},
                      {"ThrottleInterval", Valor::entero(10)},
                      {"ProgramArguments", Valor::arreglo({Valor::cadena("/ruta")})}};
  ASSERT_TRUE(plataforma::escribirDiccionarioAtomico(ruta, d));
  EXPECT_EQ(plataforma::leerDiccionarioDeArchivo(ruta), d);
  std::ifstream archivo(ruta);
  std::string primera;
  std::getline(archivo, primera);
  EXPECT_TRUE(primera.starts_with("<?xml"));
  // Overwrites the earlier list with an empty one. Reading it gives an empty dictionary, not
  // nullopt, which is kept for what cannot be read as a dictionary.
  ASSERT_TRUE(plataforma::escribirDiccionarioAtomico(ruta, {}));
  EXPECT_EQ(plataforma::leerDiccionarioDeArchivo(ruta), Diccionario{});
}

TEST(ArchivosListas, EscribirFallaSiElPadreNoEsUnaCarpeta) {
  sim::Mundo mundo;
  escribirTexto(mundo.raiz() / "archivo", "x");
  const fs::path casos[] = {mundo.raiz() / "archivo/lista.plist",
                            mundo.raiz() / "falta/lista.plist", mundo.raiz()};
  for (const auto& ruta : casos) {
    SCOPED_TRACE(ruta);
    EXPECT_FALSE(plataforma::escribirDiccionarioAtomico(ruta.string(), {{"a", Valor::entero(1)}}));
  }
  // The exact contents of the root show that the failed writes left no partial or temporary file
  // behind; "Applications" and "Users" come with the world.
  EXPECT_THAT(nombresEn(mundo.raiz()), UnorderedElementsAre("Applications", "Users", "archivo"));
}

TEST(ArchivosListas, LoQueNoEsUnDiccionarioSeLeeVacio) {
  sim::Mundo mundo;
  const fs::path raiz = mundo.raiz();
  escribirTexto(raiz / "arreglo.plist",
                "<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>");
  escribirTexto(raiz / "basura.plist", "no es una lista");
  // Four ways of having no dictionary: no file, a valid list whose root is an array, text that is
  // no list, and a folder. They all give nullopt.
  const fs::path casos[] = {raiz / "falta.plist", raiz / "arreglo.plist", raiz / "basura.plist",
                            raiz};
  for (const auto& ruta : casos) {
    SCOPED_TRACE(ruta);
    EXPECT_EQ(plataforma::leerDiccionarioDeArchivo(ruta.string()), std::nullopt);
  }
}

}  // namespace
