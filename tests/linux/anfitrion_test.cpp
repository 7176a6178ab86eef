// Lo que usa el programa anfitrión del panel: el bucle a vueltas (atenderBucle cuando el
// descriptor de epoll está legible) con las llamadas diferidas y su cancelación, sin que una
// vuelta corra dentro de una llamada ni de un panel de abrir; las señales de fin; los avisos
// publicados desde fuera del bucle, que salen y vuelven por el bus; la traducción del panel de
// abrir; las teclas de evdev en códigos de la plataforma; y el módulo del panel, que carga contra
// esta biblioteca. Lo que usa el bucle corre en un hijo, con su bucle nuevo.
#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "anfitrion.h"
#include "ayudas.h"
#include "bucle.h"
#include "entrada/tabla_teclas.h"
#include "plataforma/avisos.h"
#include "plataforma/ui.h"

namespace {

namespace fs = std::filesystem;
namespace ui = plataforma::ui;
namespace anfitrion = plataforma::anfitrion;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

int salida = -1;

void anotar(const std::string& s) {
  pruebas::escribir(salida, s + "\n");
}

// Lo que hace el anfitrión: esperar a que el descriptor del bucle esté legible y darle una
// vuelta, hasta que `listo` o el plazo.
bool atenderHasta(const std::function<bool()>& listo, pruebas::Plazo plazo) {
  while (!listo()) {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  plazo - std::chrono::steady_clock::now())
                  .count();
    pollfd p{anfitrion::descriptorDelBucle(), POLLIN, 0};
    if (ms <= 0 || ::poll(&p, 1, static_cast<int>(ms)) <= 0) return false;
    anfitrion::atenderBucle();
  }
  return true;
}

bool legible(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0;
}

std::vector<std::string> enHijo(const std::function<void()>& cuerpo) {
  pruebas::Resultado r = pruebas::enHijo([&](int fd) {
    salida = fd;
    cuerpo();
  });
  EXPECT_TRUE(r.salio && r.codigo == 0) << r.salida;
  return pruebas::lineas(r.salida);
}

class Anotador : public ui::Objeto {
 public:
  explicit Anotador(std::string n) : nombre(std::move(n)) {}
  void llamada(ui::Objeto* arg) {
    auto* otro = dynamic_cast<Anotador*>(arg);
    anotar(nombre + (otro != nullptr ? " con " + otro->nombre : ""));
  }
  void otra(ui::Objeto*) { anotar(nombre + " otra"); }
  void acabar(ui::Objeto*) {
    anotar(nombre + " acaba");
    hecho = true;
  }
  // Una vuelta del bucle pedida desde dentro de una llamada: no atiende nada.
  void anidada(ui::Objeto*) {
    anotar(nombre + " empieza");
    anfitrion::atenderBucle();
    anotar(nombre + " sigue");
  }
  std::string nombre;
  bool hecho = false;
};

// Las que siguen pendientes disparan por su fecha; las canceladas por objetivo, selector y
// argumento, o todas las de un objetivo, no. La última es la más tardía: si una cancelada
// disparase, saldría antes que ella.
TEST(AnfitrionLinux, LasLlamadasDiferidasDisparanPorFechaYLasCanceladasNo) {
  auto lineas = enHijo([] {
    static Anotador a("a"), b("b"), x("x");
    ui::llamarDespues(&a, ui::selector(&Anotador::llamada), nullptr, 0.03);
    ui::llamarDespues(&a, ui::selector(&Anotador::llamada), &x, 0.01);
    ui::llamarDespues(&a, ui::selector(&Anotador::llamada), &b, 0.02);
    ui::llamarDespues(&a, ui::selector(&Anotador::otra), &x, 0.015);
    ui::llamarDespues(&b, ui::selector(&Anotador::llamada), nullptr, 0.01);
    ui::llamarDespues(&b, ui::selector(&Anotador::otra), &a, 0.012);
    ui::llamarDespues(&x, ui::selector(&Anotador::acabar), nullptr, 0.06);
    ui::cancelarLlamadas(&a, ui::selector(&Anotador::llamada), &x);
    ui::cancelarLlamadas(&b);
    anotar(atenderHasta([] { return x.hecho; }, pruebas::plazoDe()) ? "a tiempo" : "plazo");
    anotar(legible(anfitrion::descriptorDelBucle()) ? "queda algo" : "nada más");
  });
  EXPECT_THAT(lineas, ElementsAre("a otra", "a con b", "a", "x acaba", "a tiempo", "nada más"));
}

// Una vuelta pedida dentro de una llamada del bucle, o dentro del panel de abrir mientras el
// anfitrión pregunta, no corre lo que ya venció: corre después, en su vuelta.
TEST(AnfitrionLinux, UnaVueltaNoCorreDentroDeUnaLlamadaNiDelPanelDeAbrir) {
  auto lineas = enHijo([] {
    static Anotador a("a"), b("b"), x("x");
    ui::llamarDespues(&a, ui::selector(&Anotador::anidada), nullptr, 0);
    ui::llamarDespues(&b, ui::selector(&Anotador::llamada), nullptr, 0);
    ui::llamarDespues(&x, ui::selector(&Anotador::acabar), nullptr, 0.02);
    atenderHasta([] { return x.hecho; }, pruebas::plazoDe());

    ui::llamarDespues(&b, ui::selector(&Anotador::otra), nullptr, 0);
    anfitrion::ponerPanelAbrir([](const anfitrion::PeticionAbrir&) {
      anotar("pregunta");
      // El bucle del diálogo del anfitrión le da vueltas al descriptor, que está legible.
      anotar(legible(anfitrion::descriptorDelBucle()) ? "legible" : "no legible");
      anfitrion::atenderBucle();
      anotar("responde");
      return std::optional<std::string>("/bin/sh");
    });
    ui::PanelAbrir p;
    anotar(std::to_string(p.ejecutarModal("/Applications", "", {"app"})));
    x.hecho = false;
    ui::llamarDespues(&x, ui::selector(&Anotador::acabar), nullptr, 0.02);
    atenderHasta([] { return x.hecho; }, pruebas::plazoDe());
  });
  EXPECT_THAT(lineas, ElementsAre("a empieza", "a sigue", "b", "x acaba", "pregunta", "legible",
                                  "responde", "1", "b otra", "x acaba"));
}

void alTerminar(void*) {
  anotar("al terminar");
}

TEST(AnfitrionLinux, UnaSenalDeFinSeAtiendeEnSuVuelta) {
  auto lineas = enHijo([] {
    plataforma::interno::alTerminar(alTerminar, nullptr);
    anotar(anfitrion::bucleTerminado() ? "terminado" : "sigue");
    ::raise(SIGTERM);
    atenderHasta(anfitrion::bucleTerminado, pruebas::plazoDe());
    anotar(anfitrion::bucleTerminado() ? "terminado" : "sigue");
  });
  EXPECT_THAT(lineas, ElementsAre("sigue", "al terminar", "terminado"));
}

// ---------------------------------------------------------------------------------------------
// Los avisos que publica el panel desde fuera del bucle (el anfitrión corre sus acciones desde
// el suyo).

bool publicando = false;
int recibidos = 0;

void alAviso(plataforma::CentroAvisos&, void*, std::string_view nombre, const std::string* objeto) {
  anotar(std::string(nombre) + " «" + (objeto != nullptr ? *objeto : "-") + "»" +
         (publicando ? " dentro" : ""));
  ++recibidos;
}

void observarYPublicar() {
  plataforma::CentroAvisos& c = plataforma::centroDistribuido();
  c.observar(nullptr, alAviso, "prueba.anfitrion");
  publicando = true;
  c.publicar("prueba.anfitrion", "uno");
  c.publicar("prueba.anfitrion", "dos");
  publicando = false;
}

// Con bus, van al bus y vuelven (el bus también entrega a quien publica): lo que llega deja
// legible el descriptor del bucle.
TEST(AnfitrionLinux, UnAvisoPublicadoFueraDelBucleSaleYVuelvePorElBus) {
  pruebas::BusPrivado bus;
  auto lineas = enHijo([&] {
    ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.direccion().c_str(), 1);
    observarYPublicar();
    anotar(atenderHasta([] { return recibidos == 2; }, pruebas::plazoDe()) ? "a tiempo" : "plazo");
  });
  EXPECT_THAT(lineas, ElementsAre("prueba.anfitrion «uno»", "prueba.anfitrion «dos»", "a tiempo"));
}

// Sin bus, llegan en la vuelta siguiente, aunque nada haya dejado legible el descriptor.
TEST(AnfitrionLinux, SinBusUnAvisoPublicadoFueraDelBucleLlegaEnLaVueltaSiguiente) {
  pruebas::CarpetaTemporal t;
  auto lineas = enHijo([&] {
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (t / "no-hay").string()).c_str(), 1);
    observarYPublicar();
    anotar("publicado");
    anfitrion::atenderBucle();
  });
  EXPECT_THAT(lineas, ElementsAre("publicado", "prueba.anfitrion «uno»", "prueba.anfitrion «dos»"));
}

// El primer aviso de un proceso, publicado antes de nada, con la conexión al bus aún a medio
// abrir: el anfitrión, que sólo atiende cuando el descriptor está legible, lo hace salir.
TEST(AnfitrionLinux, ElPrimerAvisoConLaConexionAMedioAbrirTambienSale) {
  pruebas::BusPrivado bus;
  sd_bus* cliente = nullptr;
  sd_bus_new(&cliente);
  sd_bus_set_address(cliente, bus.direccion().c_str());
  sd_bus_set_bus_client(cliente, 1);
  sd_bus_start(cliente);
  std::optional<std::string> recibido;
  sd_bus_add_match(
      cliente, nullptr,
      "type='signal',path='/org/vadrilo/Avisos',interface='org.vadrilo.Avisos',member='Aviso',"
      "arg0='prueba.primero'",
      [](sd_bus_message* m, void* datos, sd_bus_error*) {
        const char* nombre;
        int conObjeto;
        const char* objeto;
        if (sd_bus_message_read(m, "sbs", &nombre, &conObjeto, &objeto) >= 0) {
          *static_cast<std::optional<std::string>*>(datos) = objeto;
        }
        return 0;
      },
      &recibido);
  int tubo[2];
  ASSERT_EQ(::pipe(tubo), 0);
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::close(tubo[1]);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.direccion().c_str(), 1);
    plataforma::centroDistribuido().publicar("prueba.primero", "hola");
    // Hasta que el otro lado diga que llegó (o se cierre), atendiendo sólo lo que está legible.
    pruebas::Plazo plazo = pruebas::plazoDe();
    while (std::chrono::steady_clock::now() < plazo) {
      pollfd p[2] = {{anfitrion::descriptorDelBucle(), POLLIN, 0}, {tubo[0], POLLIN, 0}};
      if (::poll(p, 2, 100) < 0 || p[1].revents != 0) break;
      if (p[0].revents != 0) anfitrion::atenderBucle();
    }
    ::_exit(0);
  }
  ::close(tubo[0]);
  pruebas::Plazo plazo = pruebas::plazoDe();
  while (!recibido && std::chrono::steady_clock::now() < plazo) {
    if (sd_bus_process(cliente, nullptr) == 0) sd_bus_wait(cliente, 100000);
  }
  ::close(tubo[1]);
  int estado = 0;
  EXPECT_TRUE(pruebas::esperarFin(pid, estado, pruebas::plazoDe()));
  sd_bus_flush_close_unref(cliente);
  EXPECT_EQ(recibido, "hola");
}

// ---------------------------------------------------------------------------------------------
// El panel de abrir.

// Lo que el anfitrión ve en la petición, en líneas: cada carpeta, luego las banderas.
void anotarPeticion(const anfitrion::PeticionAbrir& p) {
  for (const std::string& c : p.carpetas) anotar(c);
  anotar(std::string(p.escritorio ? "escritorio " : "") + (p.ejecutables ? "ejecutables " : "") +
         (p.carpetasElegibles ? "carpetas " : "") + (p.multiple ? "varios" : "uno"));
}

// "/Applications" son las carpetas de aplicaciones de XDG que existen, la del usuario primero;
// las entradas relativas de XDG_DATA_DIRS no cuentan. Otra carpeta va tal cual.
TEST(AnfitrionLinux, ElPanelDeAbrirBuscaEnLasCarpetasDeAplicacionesDelEscritorio) {
  pruebas::CarpetaTemporal t;
  for (const char* c : {"datos/applications", "a/applications", "b/applications", "sin"}) {
    fs::create_directories(t / c);
  }
  const std::string raiz = t.ruta().string();
  auto lineas = enHijo([&] {
    ::setenv("XDG_DATA_HOME", (raiz + "/datos").c_str(), 1);
    ::setenv("XDG_DATA_DIRS", (raiz + "/a:relativo:" + raiz + "/sin::" + raiz + "/b").c_str(), 1);
    anfitrion::ponerPanelAbrir([](const anfitrion::PeticionAbrir& p) {
      anotarPeticion(p);
      return std::nullopt;
    });
    ui::PanelAbrir p;
    p.ponerPuedeElegirCarpetas(false);
    p.ponerSeleccionMultiple(false);
    anotar(std::to_string(p.ejecutarModal("/Applications", "", {"app"})));
    ui::PanelAbrir otro;
    otro.ponerSeleccionMultiple(true);
    otro.ejecutarModal(raiz + "/sin", "", {});
  });
  EXPECT_THAT(lineas, ElementsAre(raiz + "/datos/applications", raiz + "/a/applications",
                                  raiz + "/b/applications", "escritorio ejecutables uno", "0",
                                  raiz + "/sin", "escritorio ejecutables carpetas varios"));
}

// Sin variables: ~/.local/share y luego /usr/local/share y /usr/share, las que haya.
TEST(AnfitrionLinux, ElPanelDeAbrirSinVariablesUsaLasCarpetasDePorDefecto) {
  pruebas::CarpetaTemporal t;
  fs::create_directories(t / ".local/share/applications");
  std::vector<std::string> esperadas{(t / ".local/share/applications").string()};
  for (const char* c : {"/usr/local/share/applications", "/usr/share/applications"}) {
    if (fs::is_directory(c)) esperadas.push_back(c);
  }
  esperadas.push_back("escritorio ejecutables uno");
  auto lineas = enHijo([&] {
    ::setenv("HOME", t.ruta().c_str(), 1);
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("XDG_DATA_DIRS");
    anfitrion::ponerPanelAbrir([](const anfitrion::PeticionAbrir& p) {
      anotarPeticion(p);
      return std::nullopt;
    });
    ui::PanelAbrir p;
    p.ponerPuedeElegirCarpetas(false);
    p.ejecutarModal("/Applications", "", {"app"});
  });
  EXPECT_THAT(lineas, ElementsAreArray(esperadas));
}

// Sólo vale lo que el agente sabe abrir: un archivo .desktop o un archivo ejecutable (también
// por un enlace); lo demás es cancelar, y sin pregunta puesta el panel cancela sin preguntar.
TEST(AnfitrionLinux, ElPanelDeAbrirSoloAceptaUnDesktopOUnEjecutable) {
  pruebas::CarpetaTemporal t;
  pruebas::escribirArchivo(t / "editor.desktop", "[Desktop Entry]\n", 0644);
  pruebas::escribirArchivo(t / "programa", "#!/bin/sh\n", 0755);
  pruebas::escribirArchivo(t / "texto", "nada\n", 0644);
  fs::create_directories(t / "carpeta.desktop");
  fs::create_directories(t / "carpeta");
  fs::create_symlink(t / "programa", t / "enlace");
  const std::string raiz = t.ruta().string();
  auto lineas = enHijo([&] {
    ui::PanelAbrir sin;
    anotar("sin pregunta " + std::to_string(sin.ejecutarModal("/Applications", "", {"app"})));
    for (std::optional<std::string> r : std::vector<std::optional<std::string>>{
             raiz + "/editor.desktop", raiz + "/programa", raiz + "/enlace", raiz + "/texto",
             raiz + "/carpeta.desktop", raiz + "/carpeta", raiz + "/no-existe.desktop",
             "editor.desktop", std::nullopt}) {
      anfitrion::ponerPanelAbrir([r](const anfitrion::PeticionAbrir&) { return r; });
      ui::PanelAbrir p;
      p.ponerPuedeElegirCarpetas(true);
      int respuesta = p.ejecutarModal("/Applications", "", {"app"});
      std::string elegido = p.nombres().empty() ? "-" : p.nombres().front();
      if (elegido.starts_with(raiz)) elegido.replace(0, raiz.size(), "RAIZ");
      anotar(std::to_string(respuesta) + " " + elegido);
    }
  });
  EXPECT_THAT(lineas, ElementsAre("sin pregunta 0", "1 RAIZ/editor.desktop", "1 RAIZ/programa",
                                  "1 RAIZ/enlace", "0 -", "0 -", "0 -", "0 -", "0 -", "0 -"));
}

// ---------------------------------------------------------------------------------------------
// Las teclas.

struct CasoTecla {
  std::uint16_t evdev;
  std::optional<std::uint16_t> codigo;
};

TEST(AnfitrionLinux, LasTeclasDeEvdevTienenElCodigoDeSuPosicion) {
  const CasoTecla casos[] = {
      {KEY_A, 0},
      {KEY_S, 1},
      {KEY_Z, 6},
      {KEY_Q, 12},
      {KEY_1, 18},
      {KEY_5, 23},
      {KEY_0, 29},
      {KEY_102ND, 10},
      {KEY_LEFT, 123},
      {KEY_RIGHT, 124},
      {KEY_DOWN, 125},
      {KEY_UP, 126},
      {KEY_F1, 122},
      {KEY_F5, 96},
      {KEY_F12, 111},
      {KEY_F20, 90},
      {KEY_KP0, 82},
      {KEY_KP9, 92},
      {KEY_KPENTER, 76},
      {KEY_KPDOT, 65},
      {KEY_ENTER, 36},
      {KEY_ESC, 53},
      {KEY_RIGHTMETA, 54},
      {KEY_LEFTSHIFT, 56},
      {KEY_BACK, std::nullopt},
      {KEY_PRINT, std::nullopt},
      {KEY_RESERVED, std::nullopt},
      {KEY_F24, std::nullopt},
      {0xFFFF, std::nullopt},
  };
  for (const CasoTecla& c : casos) {
    EXPECT_EQ(anfitrion::codigoDeTecla(c.evdev), c.codigo) << "evdev " << c.evdev;
  }
}

// Las dos tablas son una: toda tecla que el agente pulsa sin significado propio vuelve a su
// código.
TEST(AnfitrionLinux, CadaTeclaQueElAgentePulsaVuelveASuCodigo) {
  int vistas = 0;
  for (std::uint16_t codigo = 0; codigo < 128; ++codigo) {
    auto t = plataforma::entrada::teclaDeLaPlataforma(codigo, 0);
    if (!t) continue;
    ++vistas;
    EXPECT_EQ(anfitrion::codigoDeTecla(t->codigo), codigo) << "código " << codigo;
  }
  EXPECT_GT(vistas, 0);
}

// ---------------------------------------------------------------------------------------------
// El módulo del panel de la compilación carga contra esta biblioteca: nada sin definir.
TEST(AnfitrionLinux, ElModuloDelPanelCargaSinNadaSinDefinir) {
  auto lineas = enHijo([] {
    const std::string modulo = std::string(VADRILO_PAQUETE) + "/Contents/MacOS/VadriloPane";
    void* m = ::dlopen(modulo.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (m == nullptr) {
      anotar(::dlerror());
      return;
    }
    anotar(::dlsym(m, "VadriloPaneCrear") != nullptr ? "VadriloPaneCrear" : "sin VadriloPaneCrear");
  });
  EXPECT_THAT(lineas, ElementsAre("VadriloPaneCrear"));
}

}  // namespace
