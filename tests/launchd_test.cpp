// launchd y launchctl en el mundo: cargar, arrancar, mantener vivo con su intervalo, descargar;
// el paquete del panel y su agente; el cierre y la apertura de la sesión.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "agent/arranque.h"
#include "mundo/mundo.h"
#include "plataforma/archivos.h"
#include "plataforma/avisos.h"
#include "plataforma/bucle.h"
#include "plataforma/eventos.h"
#include "plataforma/preferencias.h"
#include "plataforma/ui.h"
#include "soporte/ayudas.h"

namespace {

namespace fs = std::filesystem;
using plataforma::Arreglo;
using plataforma::Diccionario;
using plataforma::Valor;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Drives the simulated launchd the way a preference panel would: a process of the world runs
// launchctl on job lists written to disk, and the tests then look at the loaded jobs, the live
// processes, the signals and the diary. Programs are plain functions registered under a path, so a
// job can start one without a real executable. Escena holds the world and the helpers, and the
// fixtures inherit it; tests that depend on absolute times build a new one per case, so that the
// virtual clock begins at 0. The order is mostly the same: register the program, write its list,
// load it, advance the clock and check. The last groups do this with the installed package and its
// real agent, and with closing and opening the user's session.
int quieto(int, char**) {
  plataforma::correrBucle();
  return 0;
}

// Ends at once, with a code other than 0 so that its exit can be told apart from the 0 reported
// for a program that is still running.
int breve(int, char**) {
  return 7;
}

// Never reaches a loop: the exception leaves its entry point, which the world has to turn into the
// end of that process alone.
int fallaAlArrancar(int, char**) {
  throw std::runtime_error("sin memoria");
}

// Fuera de la raíz del mundo: corre por estar registrado, sin archivo.
std::string rutaDe(const std::string& nombre) {
  return "/Applications/" + nombre + ".app/Contents/MacOS/" + nombre;
}
// The program that jobs run unless a test names another one. Escena registers quieto under this
// path, and a test may register a different function over it before loading the job.
const std::string prueba = rutaDe("Prueba");

Valor si() {
  return Valor::booleano(true);
}

// Writes the bytes exactly as given, creating the folders on the way. The stream is a temporary,
// so it is flushed and closed before the function returns and whoever reads the file next finds it
// complete.
void escribirTexto(const fs::path& ruta, const std::string& bytes) {
  fs::create_directories(ruta.parent_path());
  std::ofstream(ruta, std::ios::binary) << bytes;
}

// Un mundo con un proceso que hace de panel y lanza launchctl.
struct Escena {
  // Creates the panel as a process with no program of its own: it has a pid and code can be run in
  // its name, but there is no loop behind it.
  explicit Escena(sim::Opciones o = {}) : mundo(o), panel(mundo.crearProceso("Panel")) {
    mundo.registrarPrograma(prueba, quieto);
  }

  fs::path agentes() const { return mundo.home() / "Library" / "LaunchAgents"; }

  // La lista de un trabajo en ~/Library/LaunchAgents: su etiqueta, su programa y lo demás.
  std::string lista(const std::string& etiqueta, Diccionario claves = {},
                    const std::string& programa = prueba) {
    // The dictionary is a copy, so these additions don't reach the constant tables from which the
    // tests take it.
    claves.emplace("Label", Valor::cadena(etiqueta));
    claves.emplace("ProgramArguments", Valor::arreglo({Valor::cadena(programa)}));
    fs::create_directories(agentes());
    // The file takes its name from the label. Writing a second list with the same label replaces
    // the first, so tests with several jobs use different labels.
    std::string ruta = (agentes() / (etiqueta + ".plist")).string();
    // A failed write is recorded but the path is still returned; the load that usually follows
    // will then fail too.
    EXPECT_TRUE(plataforma::escribirDiccionarioAtomico(ruta, claves));
    return ruta;
  }

  // Runs launchctl in the name of the panel and returns its exit status. The tests tell three
  // results apart: 0 when it did what was asked, 1 when it could not, and 64 when it did not
  // understand the order.
  int launchctl(const std::vector<std::string>& argumentos) {
    // No test expects -1, so the value gives away a run in which the status was never assigned.
    int estado = -1;
    mundo.en(panel, [&] { estado = plataforma::ejecutarTarea("/bin/launchctl", argumentos); });
    return estado;
  }
  // Loads for the graphical session, the usual case in these tests. The path may also be a folder,
  // and then its lists are loaded together.
  int cargar(const std::string& ruta) { return launchctl({"load", "-S", "Aqua", ruta}); }

  // Returns a copy of the job as it is now, or nothing if the label isn't loaded. The copy doesn't
  // follow the world: after moving the clock or sending a signal it has to be asked for again to
  // see the new pid or count.
  std::optional<sim::Trabajo> trabajo(const std::string& etiqueta) const {
    for (const auto& t : mundo.trabajos()) {
      if (t.etiqueta == etiqueta) return t;
    }
    return std::nullopt;
  }

  // Cuándo empezó cada proceso con ese nombre, según el diario.
  std::vector<double> arranques(const std::string& nombre) const {
    // Reads the past from the diary instead of the live processes, so programs that have already
    // ended count too. An entry looks like «Prueba[203] empieza»; including the bracket in the
    // prefix keeps a program whose name merely begins the same way from being counted.
    std::vector<double> r;
    for (const auto& a : mundo.diario()) {
      if (a.clase == "proceso" && a.texto.starts_with(nombre + "[") &&
          a.texto.ends_with("] empieza")) {
        r.push_back(a.tiempo);
      }
    }
    return r;
  }

  // Uses at, which throws if there is no launchd process, where an index would read outside the
  // vector.
  int launchd() const { return mundo.pids("launchd").at(0); }

  // Has to be declared before panel: members are built in this order, and the pid of the panel
  // comes from a world that must already exist.
  sim::Mundo mundo;
  int panel;
};

// The test framework builds a new fixture for each test, so each one gets its own world, and the
// bodies can use the members of Escena by name.
struct Launchd : ::testing::Test, Escena {};

// A process is listed under at most 16 characters of its file name, while the job keeps its whole
// label. «DieciseisLetras1» has exactly 16 and stays whole; «HerramientaDePruebaLarga» becomes
// «HerramientaDePru». Searching for the long name would find nothing.
TEST_F(Launchd, ConRunAtLoadArrancaElProgramaConSuNombreDeOrden) {
  struct Caso {
    std::string archivo, orden;
  };
  const Caso casos[] = {{"Corto", "Corto"},
                        {"DieciseisLetras1", "DieciseisLetras1"},
                        {"HerramientaDePruebaLarga", "HerramientaDePru"}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.archivo);
    mundo.registrarPrograma(rutaDe(c.archivo), quieto);
    std::string ruta = lista(c.archivo, {{"RunAtLoad", si()}}, rutaDe(c.archivo));
    EXPECT_EQ(cargar(ruta), 0);
    auto t = trabajo(c.archivo);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->plist, ruta);
    EXPECT_EQ(t->arranques, 1);
    // Checks two things at once: there is a single process with that name, and it is the one the
    // job claims as its own.
    EXPECT_THAT(mundo.pids(c.orden), ElementsAre(t->pid));
  }
}

// Being loaded and being started are separate: every case ends up loaded, but those that neither
// ask to run at load nor to be kept alive stay with pid 0 and no starts. OnDemand set to false
// counts as a request to stay alive.
TEST_F(Launchd, ArrancaAlCargarSiLoPideOSiDebeSeguirVivo) {
  struct Caso {
    const char* etiqueta;
    Diccionario claves;
    bool arranca;
  };
  const Caso casos[] = {
      {"nada", {}, false},
      {"runatload", {{"RunAtLoad", si()}}, true},
      {"runatload-falso", {{"RunAtLoad", Valor::booleano(false)}}, false},
      {"keepalive", {{"KeepAlive", si()}}, true},
      {"ondemand-falso", {{"OnDemand", Valor::booleano(false)}}, true},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.etiqueta);
    EXPECT_EQ(cargar(lista(c.etiqueta, c.claves)), 0);
    auto t = trabajo(c.etiqueta);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->arranques, c.arranca ? 1 : 0);
    EXPECT_EQ(t->pid != 0, c.arranca);
  }
}

// The interval is 10 s unless the list changes it, and it runs from the last start, not from the
// death. Started at 0 and killed at 3, the program returns at 10, not at 13; killed at 100 its
// interval is long over, so it returns at 100. With ThrottleInterval 30 the death at 3 means a
// return at 30, and with 0 a return at 3.
TEST(LaunchdKeepAlive, VuelveAArrancarNoAntesDelIntervaloDesdeElUltimoArranque) {
  struct Caso {
    const char* nombre;
    Diccionario claves;
    double muere;
    std::optional<double> vuelve;
  };
  const Caso casos[] = {
      {"a los 3 s: espera a los 10", {{"KeepAlive", si()}}, 3, 10},
      {"mucho después: vuelve en el acto", {{"KeepAlive", si()}}, 100, 100},
      {"ThrottleInterval 30",
       {{"KeepAlive", si()}, {"ThrottleInterval", Valor::entero(30)}},
       3,
       30},
      {"ThrottleInterval 0", {{"KeepAlive", si()}, {"ThrottleInterval", Valor::entero(0)}}, 3, 3},
      {"OnDemand falso, como en 10.4", {{"OnDemand", Valor::booleano(false)}}, 3, 10},
      {"sin KeepAlive no vuelve", {{"RunAtLoad", si()}}, 3, std::nullopt},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    // A world per case, because the expected times are absolute and count from a first start at 0.
    Escena e;
    ASSERT_EQ(e.cargar(e.lista("t", c.claves)), 0);
    e.mundo.avanzarHasta(c.muere);
    // The pid is read before the signal, since the job forgets it as soon as the process dies.
    int primero = e.trabajo("t")->pid;
    e.mundo.senal(primero, 15);
    EXPECT_EQ(e.trabajo("t")->pid, 0);  // nunca dentro de la propia muerte
    // Looks just before the return, for example at 9.999 s, to show that it isn't early. When the
    // return happens at the moment of death there is no such gap to look at, and the clock would
    // be asked to go back.
    if (c.vuelve && *c.vuelve > c.muere) {
      e.mundo.avanzarHasta(*c.vuelve - 0.001);
      EXPECT_THAT(e.mundo.pids("Prueba"), IsEmpty());
    }
    // Goes far past every interval in the table, so that an extra restart, or a return of the job
    // without KeepAlive, would leave its mark in the diary.
    e.mundo.avanzar(1000);
    std::vector<double> esperados{0};
    if (c.vuelve) esperados.push_back(*c.vuelve);
    EXPECT_EQ(e.arranques("Prueba"), esperados);
    EXPECT_EQ(e.trabajo("t")->arranques, static_cast<int>(esperados.size()));
    if (c.vuelve) {
      EXPECT_THAT(e.mundo.pids("Prueba"), ElementsAre(e.trabajo("t")->pid));
    }
  }
}

// Each start ends on the spot, so the job always has to wait out the interval: starts at 0, 10, 20
// and 30, and the next would be at 40. At 35 it is between two lives and has pid 0.
TEST_F(Launchd, UnoQueSaleSoloVuelveCadaIntervalo) {
  mundo.registrarPrograma(rutaDe("Breve"), breve);
  ASSERT_EQ(cargar(lista("breve", {{"KeepAlive", si()}}, rutaDe("Breve"))), 0);
  mundo.avanzarHasta(35);
  EXPECT_THAT(arranques("Breve"), ElementsAre(0, 10, 20, 30));
  EXPECT_EQ(trabajo("breve")->pid, 0);
}

// Unloading has to remove the job as well as stop its program; if KeepAlive still applied, the
// death would be followed by a new start. By 50 s the interval has passed, so that start would not
// even be delayed.
TEST_F(Launchd, DescargarLoParaConTermYNoVuelveAArrancar) {
  std::string ruta = lista("t", {{"KeepAlive", si()}});
  ASSERT_EQ(cargar(ruta), 0);
  int pid = trabajo("t")->pid;
  mundo.avanzar(50);
  EXPECT_EQ(launchctl({"unload", "-S", "Aqua", ruta}), 0);
  EXPECT_FALSE(mundo.vivo(pid));
  // Exactly one signal is expected, coming from launchd and not from the panel that ran launchctl.
  // ASSERT guards the indexing below.
  ASSERT_EQ(mundo.senales().size(), 1u);
  EXPECT_EQ(mundo.senales()[0].remitente, launchd());
  EXPECT_EQ(mundo.senales()[0].pid, pid);
  EXPECT_EQ(mundo.senales()[0].senal, 15);
  EXPECT_THAT(mundo.trabajos(), IsEmpty());
  // Longer than the restart interval by far, so an empty list of processes means that nothing is
  // pending.
  mundo.avanzar(1000);
  EXPECT_THAT(mundo.pids("Prueba"), IsEmpty());
}

// The refusals must leave things as they were: after the second load there is still one job, with
// one start and one process.
TEST_F(Launchd, CargarDosVecesODescargarLoNoCargadoNoHaceNadaYFalla) {
  std::string ruta = lista("t", {{"RunAtLoad", si()}});
  EXPECT_EQ(launchctl({"unload", ruta}), 1);
  ASSERT_EQ(cargar(ruta), 0);
  EXPECT_EQ(cargar(ruta), 1);
  EXPECT_EQ(mundo.trabajos().size(), 1u);
  EXPECT_EQ(trabajo("t")->arranques, 1);
  EXPECT_EQ(mundo.pids("Prueba").size(), 1u);
}

TEST_F(Launchd, SinElProgramaLaTareaNoSeLanzaYLanzaLaExcepcion) {
  // From here on launchctl is missing from the world, so the first path fails for having been
  // removed and the second for never having been there.
  mundo.quitarPrograma("/bin/launchctl");
  for (const std::string ruta : {"/bin/launchctl", "/usr/bin/nada"}) {
    SCOPED_TRACE(ruta);
    mundo.en(panel, [&] {
      EXPECT_THROW(plataforma::ejecutarTarea(ruta, {"load", "x.plist"}),
                   plataforma::ExcepcionToolkit);
    });
    // The attempt is recorded even though it threw, with who asked, the path and the arguments;
    // what tells it apart from a real launch is the flag.
    const sim::TareaVista& t = mundo.tareas().back();
    EXPECT_EQ(t.pid, panel);
    EXPECT_EQ(t.ruta, ruta);
    EXPECT_THAT(t.argumentos, ElementsAre("load", "x.plist"));
    EXPECT_FALSE(t.lanzada);
  }
}

// Builds a list by hand around any content. The usual helper takes a dictionary, so it could not
// write a list whose root is an array or leave out the keys that lista adds.
std::string envolver(const std::string& cuerpo) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + cuerpo +
         "</plist>\n";
}

TEST_F(Launchd, UnaListaMalaFallaYNoCargaNada) {
  // RunAtLoad is part of the fragment on purpose: if one of the bad lists that contain it were
  // accepted, its program would start and the last check of the test would see it.
  const std::string programa = "<key>ProgramArguments</key><array><string>" + prueba +
                               "</string></array><key>RunAtLoad</key><true/>";
  struct Caso {
    const char* nombre;
    std::optional<std::string> bytes;  // vacío: no hay archivo
  };
  const Caso casos[] = {
      {"no existe", std::nullopt},
      {"no es una lista", "hola"},
      {"es un arreglo", envolver("<array/>")},
      {"sin Label", envolver("<dict>" + programa + "</dict>")},
      {"Label no es texto",
       envolver("<dict><key>Label</key><integer>3</integer>" + programa + "</dict>")},
      {"sin programa", envolver("<dict><key>Label</key><string>t</string></dict>")},
      {"ProgramArguments vacío", envolver("<dict><key>Label</key><string>t</string>"
                                          "<key>ProgramArguments</key><array/></dict>")},
      {"el programa no es texto",
       envolver("<dict><key>Label</key><string>t</string><key>ProgramArguments</key>"
                "<array><integer>1</integer></array></dict>")},
      {"sesión de tipo raro", envolver("<dict><key>Label</key><string>t</string>" + programa +
                                       "<key>LimitLoadToSessionType</key><integer>1</integer>"
                                       "</dict>")},
  };
  fs::path ruta = mundo.raiz() / "mala.plist";
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    // All cases share one path, so what the previous one left is removed first; otherwise «no
    // existe» would depend on its place in the table. Removing a file that isn't there is not an
    // error.
    fs::remove(ruta);
    if (c.bytes) escribirTexto(ruta, *c.bytes);
    EXPECT_EQ(cargar(ruta.string()), 1);
    EXPECT_THAT(mundo.trabajos(), IsEmpty());
  }
  EXPECT_THAT(mundo.pids("Prueba"), IsEmpty());
}

// The list itself is valid, so what fails is the order: none at all, an unknown one, a path or an
// option value that is missing, or an option that doesn't exist. The status 64 separates these
// from a load that was understood and failed with 1.
TEST_F(Launchd, OrdenesQueNoEntiendeSonErrorDeUso) {
  std::string ruta = lista("t", {{"RunAtLoad", si()}});
  const std::vector<std::string> casos[] = {
      {}, {"arranca", ruta}, {"load"}, {"load", "-S"}, {"load", "-x", ruta}, {"unload"}};
  for (const auto& argumentos : casos) {
    SCOPED_TRACE(::testing::PrintToString(argumentos));
    EXPECT_EQ(launchctl(argumentos), 64);
  }
  EXPECT_THAT(mundo.trabajos(), IsEmpty());
}

// Loading succeeds because the list is correct; the program is needed later, when it is time to
// start it. KeepAlive doesn't change that: after 100 s there are still no starts, and unloading
// sends no signal because there is no process to receive it.
TEST_F(Launchd, UnProgramaSinRegistrarQuedaCargadoSinCorrer) {
  std::string ruta = lista("t", {{"KeepAlive", si()}}, rutaDe("NoEsta"));
  EXPECT_EQ(cargar(ruta), 0);
  mundo.avanzar(100);
  auto t = trabajo("t");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->pid, 0);
  EXPECT_EQ(t->arranques, 0);
  EXPECT_EQ(launchctl({"unload", ruta}), 0);
  EXPECT_THAT(mundo.senales(), IsEmpty());
}

// A list with no session limit loads with «-S Aqua» or without -S, but not for «Background». One
// limited to Aqua needs the option to say so, and an array of sessions is enough if Aqua is among
// them. Disabled blocks the load unless -w is given.
TEST_F(Launchd, CargaSegunLaSesionYSiEstaDesactivado) {
  const Valor aqua = Valor::cadena("Aqua");
  struct Caso {
    const char* etiqueta;
    Diccionario claves;
    std::vector<std::string> opciones;
    bool carga;
  };
  const Caso casos[] = {
      {"libre-con-S", {}, {"-S", "Aqua"}, true},
      {"libre-sin-S", {}, {}, true},
      {"aqua-con-S", {{"LimitLoadToSessionType", aqua}}, {"-S", "Aqua"}, true},
      {"aqua-sin-S", {{"LimitLoadToSessionType", aqua}}, {}, false},
      {"fondo-con-S",
       {{"LimitLoadToSessionType", Valor::cadena("Background")}},
       {"-S", "Aqua"},
       false},
      {"libre-con-S-fondo", {}, {"-S", "Background"}, false},
      {"varias",
       {{"LimitLoadToSessionType", Valor::arreglo({Valor::cadena("LoginWindow"), aqua})}},
       {"-S", "Aqua"},
       true},
      {"desactivado", {{"Disabled", si()}}, {"-S", "Aqua"}, false},
      {"desactivado-con-w", {{"Disabled", si()}}, {"-w", "-S", "Aqua"}, true},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.etiqueta);
    std::vector<std::string> argumentos{"load"};
    argumentos.insert(argumentos.end(), c.opciones.begin(), c.opciones.end());
    // The path goes last, after the options, and the list is written at this point, just before
    // launchctl reads it.
    argumentos.push_back(lista(c.etiqueta, c.claves));
    EXPECT_EQ(launchctl(argumentos), c.carga ? 0 : 1);
    EXPECT_EQ(trabajo(c.etiqueta).has_value(), c.carga);
  }
}

// The text file in the folder neither gets loaded nor spoils the result, which is still 0. The
// list without RunAtLoad is loaded like the other, and the jobs are expected in the order of their
// names.
TEST_F(Launchd, UnaCarpetaCargaTodasSusListas) {
  lista("a", {{"RunAtLoad", si()}});
  lista("b");
  escribirTexto(agentes() / "notas.txt", "no es una lista");
  EXPECT_EQ(cargar(agentes().string()), 0);
  ASSERT_EQ(mundo.trabajos().size(), 2u);
  EXPECT_EQ(mundo.trabajos()[0].etiqueta, "a");
  EXPECT_EQ(mundo.trabajos()[1].etiqueta, "b");
}

// Running a task waits for a program that ends and returns its code, but a program that settles
// into its loop can't be waited for: the call returns 0 and the process goes on.
TEST_F(Launchd, EjecutarUnProgramaDevuelveSuSalidaOLoDejaCorriendo) {
  mundo.registrarPrograma(rutaDe("Breve"), breve);
  struct Caso {
    std::string nombre;
    int salida;
    bool sigue;
  };
  mundo.registrarPrograma(rutaDe("Falla"), fallaAlArrancar);
  // El que falla al arrancar acaba como por abort: quien lo espera ve la señal.
  const Caso casos[] = {{"Breve", 7, false}, {"Prueba", 0, true}, {"Falla", SIGABRT, false}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    int salida = -1;
    mundo.en(panel, [&] { salida = plataforma::ejecutarTarea(rutaDe(c.nombre), {"-x"}); });
    EXPECT_EQ(salida, c.salida);
    EXPECT_EQ(mundo.pids(c.nombre).size(), c.sigue ? 1u : 0u);
    EXPECT_EQ(arranques(c.nombre).size(), 1u);
    EXPECT_TRUE(mundo.tareas().back().lanzada);
    EXPECT_EQ(mundo.tareas().back().pid, panel);
  }
}

// Un programa que falla: la excepción que se le escapa, desde su entrada o desde una llamada de
// vuelta de su bucle, termina su proceso y no el mundo; launchd lo trata como cualquier final.
enum class DondeFalla { entrada, entradaSinTexto, reloj, diferida, tap, aviso };
// Chooses the failure from outside, because a registered program receives nothing but its
// arguments. It has to be set before the job is loaded, and it is read again at each restart, so
// the program fails the same way the second time.
DondeFalla dondeFalla = DondeFalla::entrada;

// Marked as not returning so that callbacks that owe a result, such as the one of the tap, and the
// first case of the switch need nothing after the call.
[[noreturn]] void fallar() {
  throw std::runtime_error("fallo de prueba");
}
void relojQueFalla(plataforma::Reloj*, void*) {
  fallar();
}
plataforma::Evento* tapQueFalla(plataforma::ProxyTap, plataforma::TipoEvento, plataforma::Evento*,
                                void*) {
  fallar();
}
void avisoQueFalla(plataforma::CentroAvisos&, void*, std::string_view, const std::string*) {
  fallar();
}
// Serves two purposes: it is the target of the deferred call, and its address identifies the
// observer of the notification.
struct ObjetivoQueFalla : plataforma::ui::Objeto {
  void accion(plataforma::ui::Objeto*) { fallar(); }
};

// Prepara el fallo para t=1 (la entrada falla en el acto) y se queda en su bucle.
int programaQueFalla(int, char**) {
  using namespace plataforma;
  // These live in the frame of the program and are declared outside the switch because what they
  // hold is needed during the whole loop; inside a case they would be destroyed before it starts.
  // When the exception leaves the loop, unwinding destroys them.
  Reloj reloj;
  Tap tap;
  FuenteBucle fuente;
  ObjetivoQueFalla objetivo;
  switch (dondeFalla) {
    case DondeFalla::entrada:
      fallar();
    case DondeFalla::entradaSinTexto:
      // An int is not a std::exception, so it carries no text, and the diary must then give the
      // end without a reason after it.
      throw 42;
    case DondeFalla::reloj:
      // The time is taken from the moment the program starts. A second life that begins at 10
      // would therefore fail at 11, after the test has finished looking.
      reloj = Reloj::crear(ahoraAbsoluto() + 1, 0, relojQueFalla, nullptr);
      agregarAlBucle(reloj);
      break;
    case DondeFalla::diferida:
      ui::llamarDespues(&objetivo, ui::selector(&ObjetivoQueFalla::accion), nullptr, 1);
      break;
    case DondeFalla::tap:
      // The mask has a single bit, that of the movement event, so the callback isn't reached until
      // a movement is injected.
      tap = crearTap(LugarTap::sesion, Colocacion::alPrincipio, OpcionTap::filtroActivo,
                     std::uint64_t{1} << tipoMovido, tapQueFalla, nullptr);
      fuente = tap.crearFuente();
      agregarAlBucle(fuente);
      tap.habilitar(true);
      break;
    case DondeFalla::aviso:
      // Unlike the clock and the deferred call, this one waits for someone else: it fails when
      // another process publishes «falla».
      centroDistribuido().observar(&objetivo, avisoQueFalla, "falla");
      break;
  }
  correrBucle();
  return 0;
}

// Each case must leave the same trail: one ending in the diary at the right time, a neighbour
// still alive, and a return at 10 s as after any other death.
TEST(LaunchdFallo, LaExcepcionTerminaSoloSuProcesoYKeepAliveLoVuelveAArrancar) {
  struct Caso {
    const char* nombre;
    DondeFalla donde;
    double cuando;
    std::string motivo;
  } casos[] = {
      {"en la entrada", DondeFalla::entrada, 0, "terminado por una excepción: fallo de prueba"},
      {"en la entrada, sin texto", DondeFalla::entradaSinTexto, 0, "terminado por una excepción"},
      {"en un reloj", DondeFalla::reloj, 1, "terminado por una excepción: fallo de prueba"},
      {"en una llamada diferida", DondeFalla::diferida, 1,
       "terminado por una excepción: fallo de prueba"},
      {"en el tap", DondeFalla::tap, 1, "terminado por una excepción: fallo de prueba"},
      {"al recibir un aviso", DondeFalla::aviso, 1, "terminado por una excepción: fallo de prueba"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    dondeFalla = c.donde;
    Escena e;
    // Replaces the quiet program under the same path; it has to happen before the load, which
    // starts it at once.
    e.mundo.registrarPrograma(prueba, programaQueFalla);
    // A witness: it shares the world with the failing program and must survive it.
    int otro = e.mundo.iniciar("Otro", quieto);
    ASSERT_EQ(e.cargar(e.lista("t", {{"KeepAlive", si()}})), 0);
    // Fixed by hand because the job can't be asked for it: when the program fails in its entry,
    // the job is already back to pid 0. Creating another process before the load would shift the
    // number.
    const int pid = 200 + 3;  // tras el panel, Otro y launchd
    e.mundo.avanzarHasta(1);
    // The tap and the notification don't fail by themselves, so they are provoked once the clock
    // is at 1. The other cases fail on their own by then.
    if (c.donde == DondeFalla::tap) e.mundo.inyectarMovimiento(1, 5, 0);
    if (c.donde == DondeFalla::aviso) {
      e.mundo.en(e.panel, [] { plataforma::centroDistribuido().publicar("falla"); });
    }
    // Stops at 5, inside the interval, where the program is dead and its return still 5 s away.
    e.mundo.avanzarHasta(5);
    EXPECT_FALSE(e.mundo.vivo(pid));
    EXPECT_TRUE(e.mundo.vivo(otro));
    // Collects the endings with their times, so the check also catches one that comes twice, or
    // that belongs to another process.
    std::vector<std::pair<double, std::string>> finales;
    for (const auto& a : e.mundo.diario()) {
      if (a.clase == "proceso" && a.texto.find("terminado") != std::string::npos) {
        finales.emplace_back(a.tiempo, a.texto);
      }
    }
    EXPECT_THAT(finales, ElementsAre(std::pair{c.cuando, "Prueba[203] " + c.motivo}));
    if (c.donde == DondeFalla::tap) {
      // El evento sigue su camino sin el tap que falló.
      ASSERT_EQ(e.mundo.entregados().size(), 1u);
      EXPECT_EQ(e.mundo.entregados()[0].tipo, plataforma::tipoMovido);
    }
    EXPECT_EQ(e.trabajo("t")->pid, 0);
    e.mundo.avanzarHasta(10);
    EXPECT_THAT(e.arranques("Prueba"), ElementsAre(0, 10));
    // El que falla al arrancar vuelve a fallar; los demás siguen hasta su próximo fallo.
    EXPECT_EQ(e.trabajo("t")->pid != 0, c.cuando > 0);
  }
}

// El paquete del panel y su agente de verdad.
struct Paquete : ::testing::Test, Escena {};

// Reads the installed files back through the platform's own reader, so values are compared with
// their type: LSUIElement has to be a boolean, not a text that says yes.
TEST_F(Paquete, ElPanelInstaladoTieneSuArbolYSusClaves) {
  // Before installing there is no panel, and the world says so with an empty path.
  EXPECT_EQ(mundo.rutaPanel(), "");
  std::string panelRuta = pruebas::instalarPaquete(mundo, quieto);
  EXPECT_EQ(panelRuta, (mundo.home() / "Library/PreferencePanes/Vadrilo.prefPane").string());
  EXPECT_EQ(mundo.rutaPanel(), panelRuta);
  const fs::path contents = fs::path(panelRuta) / "Contents";
  const std::string agente = "Resources/VadriloAgent.app/Contents/Info.plist";
  struct Caso {
    std::string info;
    const char* clave;
    Valor valor;
  };
  const Caso casos[] = {
      {"Info.plist", "CFBundleExecutable", Valor::cadena("VadriloPane")},
      {"Info.plist", "CFBundleIdentifier", Valor::cadena("org.vadrilo.Vadrilo")},
      {"Info.plist", "NSPrincipalClass", Valor::cadena("VadriloPane")},
      {"Info.plist", "CFBundlePackageType", Valor::cadena("BNDL")},
      {agente, "CFBundleExecutable", Valor::cadena("VadriloAgent")},
      {agente, "CFBundleIdentifier", Valor::cadena("org.vadrilo.Vadrilo.agent")},
      {agente, "LSUIElement", si()},
      // La versión es la de la compilación, la misma que dice el agente.
      {"Info.plist", "CFBundleShortVersionString", Valor::cadena(vadrilo::versionAgente)},
      {agente, "CFBundleShortVersionString", Valor::cadena(vadrilo::versionAgente)},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.info + " " + c.clave);
    auto d = plataforma::leerDiccionarioDeArchivo((contents / c.info).string());
    ASSERT_TRUE(d);
    ASSERT_TRUE(d->contains(c.clave));
    EXPECT_EQ(d->at(c.clave), c.valor);
  }
  EXPECT_TRUE(fs::is_regular_file(contents / "MacOS/VadriloPane"));
  struct stat st {};
  ASSERT_EQ(
      ::stat((contents / "Resources/VadriloAgent.app/Contents/MacOS/VadriloAgent").c_str(), &st),
      0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  // The mask keeps the permission bits and the special ones and drops the file type, so 0755 has
  // to match exactly: a missing execute bit fails, and so does an extra special bit.
  EXPECT_EQ(st.st_mode & 07777, 0755u);
}

// Goes from the installed panel to the executable of the agent nested in its resources, the path
// that job lists have to name.
std::string ejecutableAgente(const std::string& panel) {
  return panel + "/Contents/Resources/VadriloAgent.app/Contents/MacOS/VadriloAgent";
}

// Here the registered program is the real entry point of the agent, so the test joins the package,
// the job list, launchd and the agent's own start.
TEST_F(Paquete, ElAgenteDelPanelCorreConLaunchdYVuelveSiMuere) {
  // The new variable shares its name with the namespace, but before «::» just namespaces and types
  // are looked up, so agente::main still means the function.
  std::string agente = ejecutableAgente(pruebas::instalarPaquete(mundo, agente::main));
  std::string ruta = lista("org.vadrilo.Vadrilo.agent", {{"KeepAlive", si()}}, agente);
  ASSERT_EQ(cargar(ruta), 0);
  ASSERT_EQ(mundo.pids("VadriloAgent").size(), 1u);
  int pid = mundo.pids("VadriloAgent")[0];
  std::vector<std::string> mensajes;
  for (const auto& l : mundo.registro(pid)) mensajes.push_back(l.mensaje);
  // A message about the tap in its log shows that the agent got as far as its own setup, and not
  // just that a process with its name exists.
  EXPECT_THAT(mensajes, Contains(HasSubstr("tap")));
  mundo.avanzar(4);
  // Signal 9 can't be handled, so the agent has no chance to say goodbye. It dies at 4 s and comes
  // back when 10 s have passed since its start, with a new pid.
  mundo.senal(pid, 9);
  mundo.avanzarHasta(10);
  ASSERT_EQ(mundo.pids("VadriloAgent").size(), 1u);
  EXPECT_NE(mundo.pids("VadriloAgent")[0], pid);
  EXPECT_THAT(arranques("VadriloAgent"), ElementsAre(0, 10));
}

// The job list still names the path inside the panel, which is empty once the package has moved.
// The list is good, so loading returns 0, but the job stays with pid 0.
TEST_F(Paquete, EnLaPapeleraSuAgenteYaNoArranca) {
  std::string panelRuta = pruebas::instalarPaquete(mundo, quieto);
  std::string ruta = lista("agente", {{"RunAtLoad", si()}}, ejecutableAgente(panelRuta));
  fs::path carpeta = fs::path(panelRuta).parent_path();
  mundo.en(panel,
           [&] { EXPECT_TRUE(plataforma::reciclar(carpeta.string(), {"Vadrilo.prefPane"})); });
  EXPECT_EQ(cargar(ruta), 0);
  EXPECT_EQ(trabajo("agente")->pid, 0);
  EXPECT_THAT(mundo.pids("VadriloAgent"), IsEmpty());
}

// The loaded package belongs to a process, not to the world: the panel sees its path and its
// resources folder, and another process gets empty texts for both.
TEST_F(Paquete, CadaProcesoVeElPaqueteQueCargo) {
  std::string panelRuta = pruebas::instalarPaquete(mundo, quieto);
  int otro = mundo.crearProceso("Otro");
  mundo.cargarPaquete(panel, panelRuta);
  mundo.en(panel, [&] {
    EXPECT_EQ(plataforma::rutaPaqueteCargado(), panelRuta);
    EXPECT_EQ(plataforma::carpetaRecursosPaquete(), panelRuta + "/Contents/Resources");
  });
  mundo.en(otro, [] {
    EXPECT_EQ(plataforma::rutaPaqueteCargado(), "");
    EXPECT_EQ(plataforma::carpetaRecursosPaquete(), "");
  });
}

// La sesión del usuario.
struct Sesion : ::testing::Test, Escena {
  // Una aplicación en el disco del mundo, con su ejecutable registrado.
  std::string aplicacion(const std::string& nombre) {
    // Makes an application that can be both found and run: the tree and its Info.plist on disk,
    // and a function registered under the path of the executable. The name in CFBundleExecutable,
    // the file and the registration have to agree.
    fs::path app = mundo.raiz() / "Applications" / (nombre + ".app");
    fs::create_directories(app / "Contents/MacOS");
    EXPECT_TRUE(plataforma::escribirDiccionarioAtomico(
        (app / "Contents/Info.plist").string(), {{"CFBundleExecutable", Valor::cadena(nombre)}}));
    escribirTexto(app / "Contents/MacOS" / nombre, "ejecutable");
    mundo.registrarPrograma((app / "Contents/MacOS" / nombre).string(), quieto);
    return app.string();
  }

  void itemsDeInicio(const std::vector<std::string>& rutas) {
    // Writes the login items as the preference that the login window keeps, one entry with path
    // and hide flag for each application, in the order given.
    Arreglo items;
    for (const auto& r : rutas) {
      items.push_back(Valor::diccionario({{"Path", Valor::cadena(r)}, {"Hide", si()}}));
    }
    mundo.en(panel, [&] {
      plataforma::ponerValor("AutoLaunchedApplicationDictionary", Valor::arreglo(items),
                             "com.apple.loginwindow", plataforma::Host::cualquiera);
      // An ASSERT inside a lambda leaves just the lambda, so a failure here is recorded and the
      // test goes on.
      ASSERT_TRUE(plataforma::sincronizar("com.apple.loginwindow", plataforma::Host::cualquiera));
    });
  }
};

TEST_F(Sesion, CerrarTerminaLosProgramasYDescargaSinReiniciar) {
  ASSERT_EQ(cargar(lista("t", {{"KeepAlive", si()}})), 0);
  // From here on this number hides the method of the same name, so the job is looked up through
  // the world.
  int trabajo = mundo.pids("Prueba").at(0);
  int suelto = mundo.iniciar("Suelto", quieto);
  mundo.cerrarSesion();
  EXPECT_FALSE(mundo.vivo(trabajo));
  EXPECT_FALSE(mundo.vivo(suelto));
  // The panel survives because it was created as a bare process and not started from a program.
  EXPECT_TRUE(mundo.vivo(panel));
  EXPECT_THAT(mundo.trabajos(), IsEmpty());
  mundo.avanzar(1000);
  EXPECT_THAT(mundo.pids("Prueba"), IsEmpty());
  // Two signals, first to the job and then to the loose program. A third would mean that KeepAlive
  // had brought the job back while the session was closing.
  ASSERT_EQ(mundo.senales().size(), 2u);
  EXPECT_EQ(mundo.senales()[0].pid, trabajo);
  EXPECT_EQ(mundo.senales()[1].pid, suelto);
}

// Opening the session loads the lists without a limit and those for Aqua, and leaves out the one
// for «Background» and the file that isn't a list. Both loaded jobs would run the same program,
// but one of them doesn't ask to start, so there is a single process.
TEST_F(Sesion, AbrirCargaLosAgentesDeAquaYAbreLosItemsDeInicio) {
  lista("libre", {{"RunAtLoad", si()}});
  lista("aqua", {{"LimitLoadToSessionType", Valor::cadena("Aqua")}});
  lista("fondo", {{"LimitLoadToSessionType", Valor::cadena("Background")}});
  escribirTexto(agentes() / "notas.txt", "no es una lista");
  std::string app = aplicacion("Lector");
  itemsDeInicio({app, (mundo.raiz() / "Applications/Falta.app").string()});
  mundo.iniciarSesion();
  std::vector<std::string> etiquetas;
  for (const auto& t : mundo.trabajos()) etiquetas.push_back(t.etiqueta);
  EXPECT_THAT(etiquetas, ElementsAre("aqua", "libre"));
  EXPECT_EQ(mundo.pids("Prueba").size(), 1u);
  EXPECT_EQ(mundo.pids("Lector").size(), 1u);
  // An item whose application is missing still appears among the launched ones, because the
  // attempt is what gets recorded; just the one that exists leaves a process.
  EXPECT_THAT(mundo.aplicacionesLanzadas(),
              ElementsAre(app, (mundo.raiz() / "Applications/Falta.app").string()));
}

// The session closes at 5 and opens at 10, so the diary has starts at 0 and 10. The job itself
// counts one start, because closing discarded it and opening loaded a new one from the same file.
TEST_F(Sesion, CerrarYAbrirVuelveACargarLosMismosAgentes) {
  std::string ruta = lista("t", {{"KeepAlive", si()}});
  ASSERT_EQ(cargar(ruta), 0);
  int antes = trabajo("t")->pid;
  mundo.avanzar(5);
  mundo.cerrarSesion();
  mundo.avanzar(5);
  mundo.iniciarSesion();
  auto t = trabajo("t");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->plist, ruta);
  EXPECT_EQ(t->arranques, 1);
  EXPECT_NE(t->pid, antes);
  EXPECT_THAT(arranques("Prueba"), ElementsAre(0, 10));
}

}  // namespace
