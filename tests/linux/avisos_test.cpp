// Los avisos distribuidos en Linux, sobre un dbus-daemon de sesión privado: dos procesos que
// observan, uno que publica; los dos reciben, también el que publica, después de su llamada, en
// el orden de publicación y con su objeto. Sin bus: los del propio proceso siguen llegando, y una
// advertencia lo dice una vez.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <cstdlib>
#include <ostream>
#include <string>

#include "ayudas.h"
#include "bucle.h"
#include "plataforma/avisos.h"
#include "plataforma/bucle.h"
#include "plataforma/registro.h"

namespace {

using plataforma::CentroAvisos;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

int salida = -1;
bool publicando = false;  // dentro de la llamada que publica
int esperadas = 0;
int recibidas = 0;

void anotar(const std::string& s) {
  pruebas::escribir(salida, s + "\n");
}

void alAviso(CentroAvisos&, void* observador, std::string_view nombre, const std::string* objeto) {
  anotar(std::string(static_cast<const char*>(observador)) + " " + std::string(nombre) + " " +
         (objeto != nullptr ? "«" + *objeto + "»" : "-") + (publicando ? " (dentro)" : ""));
  if (++recibidas == esperadas) ::raise(SIGTERM);
}

void publicarTodo() {
  CentroAvisos& c = plataforma::centroDistribuido();
  publicando = true;
  c.publicar("prueba.x", "uno");
  c.publicar("prueba.y");
  c.publicar("prueba.nadie", "sin observadores");
  c.publicar("prueba.it's", "con comilla");
  c.publicar("prueba.x", "");
  publicando = false;
}

// Lo que recibe cada proceso: dos observadores de x (en el orden en que se registraron), uno de
// y y uno de un nombre con comilla; el que se fue no recibe nada.
const std::vector<std::string> recibido = {"o1 prueba.x «uno»", "o2 prueba.x «uno»",
                                           "o3 prueba.y -",     "o4 prueba.it's «con comilla»",
                                           "o1 prueba.x «»",    "o2 prueba.x «»"};

void observarTodo() {
  CentroAvisos& c = plataforma::centroDistribuido();
  c.observar(const_cast<char*>("o1"), alAviso, "prueba.x");
  c.observar(const_cast<char*>("o2"), alAviso, "prueba.x");
  c.observar(const_cast<char*>("o3"), alAviso, "prueba.y");
  c.observar(const_cast<char*>("o4"), alAviso, "prueba.it's");
  c.observar(const_cast<char*>("o5"), alAviso, "prueba.x");
  c.observar(const_cast<char*>("o5"), alAviso, "prueba.y");
  c.dejarDeObservar(const_cast<char*>("o5"));
  esperadas = static_cast<int>(recibido.size());
}

void alOrden(int fd, std::uint32_t, void*) {
  char c;
  if (::read(fd, &c, 1) != 1) return;
  plataforma::interno::dejarDeVigilar(fd);
  publicarTodo();
}

struct Hijo {
  pid_t pid;
  int salida;  // lo que anota
  int orden;   // un byte: publica
};

// Un proceso que observa y, si se le ordena, publica; acaba al recibirlo todo.
Hijo arrancar(const std::string& direccion) {
  int s[2], o[2];
  if (::pipe(s) != 0 || ::pipe(o) != 0) std::abort();
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(s[0]);
    ::close(o[1]);
    salida = s[1];
    ::setenv("DBUS_SESSION_BUS_ADDRESS", direccion.c_str(), 1);
    observarTodo();
    // Al volver de observar, el bus ya tiene sus reglas.
    anotar("listo");
    plataforma::interno::vigilarDescriptor(o[0], EPOLLIN, alOrden, nullptr);
    plataforma::correrBucle();
    ::_exit(0);
  }
  ::close(s[1]);
  ::close(o[0]);
  return Hijo{pid, s[0], o[1]};
}

TEST(AvisosLinux, CadaProcesoQueObservaRecibeEnOrdenTambienQuienPublica) {
  pruebas::BusPrivado bus;
  Hijo quienPublica = arrancar(bus.direccion());
  Hijo otro = arrancar(bus.direccion());
  std::string leido[2];
  ASSERT_TRUE(pruebas::leerHasta(quienPublica.salida, "listo\n", leido[0], pruebas::plazoDe()));
  ASSERT_TRUE(pruebas::leerHasta(otro.salida, "listo\n", leido[1], pruebas::plazoDe()));
  pruebas::escribir(quienPublica.orden, "x");
  int i = 0;
  for (Hijo* h : {&quienPublica, &otro}) {
    pruebas::leerHasta(h->salida, "", leido[i], pruebas::plazoDe());
    int estado = 0;
    EXPECT_TRUE(pruebas::esperarFin(h->pid, estado, pruebas::plazoDe()));
    ::close(h->salida);
    ::close(h->orden);
    std::vector<std::string> esperado = {"listo"};
    esperado.insert(esperado.end(), recibido.begin(), recibido.end());
    EXPECT_THAT(pruebas::lineas(leido[i]), ElementsAreArray(esperado)) << "proceso " << i;
    ++i;
  }
}

// Sin bus: una advertencia en el registro (con la identidad del programa delante, sin nombrar el
// producto) y los avisos del proceso llegan a sus observadores después de la llamada.
struct CasoSinBus {
  const char* nombre;
  const char* direccion;  // nula: sin DBUS_SESSION_BUS_ADDRESS; "@/x": un socket que no existe
};

void PrintTo(const CasoSinBus& c, std::ostream* os) {
  *os << c.nombre;
}

class SinBus : public ::testing::TestWithParam<CasoSinBus> {};

void publicarAlEmpezar(void*) {
  publicarTodo();
}

TEST_P(SinBus, LosAvisosDelProcesoLleganDentroDeElYUnaAdvertenciaLoDice) {
  pruebas::CarpetaTemporal t;
  int s[2];
  ASSERT_EQ(::pipe(s), 0);
  int maestro = -1;
  pid_t pid = ::forkpty(&maestro, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::close(s[0]);
    salida = s[1];
    ::setenv("XDG_RUNTIME_DIR", t.ruta().c_str(), 1);
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    if (const char* d = GetParam().direccion) {
      std::string direccion = "unix:path=" + (t.ruta() / (d + 2)).string();
      ::setenv("DBUS_SESSION_BUS_ADDRESS", direccion.c_str(), 1);
    }
    plataforma::abrirRegistro("Prueba", plataforma::opcionPid, plataforma::facilidadUsuario);
    observarTodo();
    plataforma::interno::alAcabarLlamada(publicarAlEmpezar, nullptr);
    plataforma::correrBucle();
    ::_exit(0);
  }
  ::close(s[1]);
  std::string entregas, terminal;
  pruebas::leerHasta(maestro, "", terminal, pruebas::plazoDe());
  pruebas::leerHasta(s[0], "", entregas, pruebas::plazoDe());
  int estado = 0;
  EXPECT_TRUE(pruebas::esperarFin(pid, estado, pruebas::plazoDe()));
  ::close(s[0]);
  ::close(maestro);
  EXPECT_THAT(pruebas::lineas(entregas), ElementsAreArray(recibido));
  auto lineas = pruebas::lineas(terminal);
  ASSERT_EQ(lineas.size(), 1u) << terminal;
  EXPECT_THAT(lineas[0], StartsWith("Prueba[" + std::to_string(pid) + "]: "));
  EXPECT_THAT(lineas[0], HasSubstr("D-Bus"));
  EXPECT_THAT(lineas[0], Not(HasSubstr("Vadrilo")));
}

INSTANTIATE_TEST_SUITE_P(AvisosLinux, SinBus,
                         ::testing::Values(CasoSinBus{"SinDireccion", nullptr},
                                           CasoSinBus{"DireccionQueNoConecta", "@/no-hay"}),
                         [](const auto& caso) { return std::string(caso.param.nombre); });

}  // namespace
