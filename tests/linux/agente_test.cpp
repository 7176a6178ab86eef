// De punta a punta: el vadrilo-agente compilado con el paquete de la compilación, una carpeta de
// configuración temporal y un bus privado. Aquí no hay /dev/uinput: el agente corre sin su tap.
// Contesta al ping, escribe su línea de ajustes en la terminal, lee un ajuste que guarda
// vadrilo-preferencia y sale con 0 con SIGTERM. El bus se habla con sd-bus directamente, no con
// la plataforma: es el otro lado, el de cualquier cliente.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "agent/nombres.h"
#include "ayudas.h"
#include "plataforma/archivos.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// La primera línea completa a partir de `desde` que contiene `buscado` (leyendo más de fd si
// hace falta, con el plazo); `desde` pasa detrás de ella.
std::optional<std::string> lineaCon(int fd, std::string_view buscado, std::string& leido,
                                    std::size_t& desde, pruebas::Plazo plazo) {
  for (;;) {
    std::size_t donde = leido.find(buscado, desde);
    std::size_t fin = donde == std::string::npos ? donde : leido.find('\n', donde);
    if (fin != std::string::npos) {
      std::size_t inicio = leido.rfind('\n', donde);
      inicio = inicio == std::string::npos || inicio < desde ? desde : inicio + 1;
      desde = fin + 1;
      return pruebas::lineas(leido.substr(inicio, fin - inicio)).at(0);
    }
    std::string mas;
    pruebas::leerHasta(fd, "\n", mas, plazo);
    if (mas.empty()) return std::nullopt;
    leido += mas;
  }
}

pid_t lanzar(const std::vector<const char*>& argv, const std::string& bus,
             const std::string& config, int* maestro) {
  auto entorno = [&] {
    ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    pruebas::desbloquearSenales();
  };
  pid_t pid = maestro != nullptr ? ::forkpty(maestro, nullptr, nullptr, nullptr) : ::fork();
  if (pid == 0) {
    entorno();
    ::execv(argv[0], const_cast<char* const*>(argv.data()));
    ::_exit(127);
  }
  return pid;
}

std::optional<std::string> comandoDe(int pid) {
  auto lista = plataforma::procesosDeUsuario(plataforma::idUsuarioReal());
  for (const auto& p : lista.value_or(std::vector<plataforma::RegistroProceso>{})) {
    if (p.pid == pid) return std::string(p.comando);
  }
  return std::nullopt;
}

TEST(AgenteLinux, ContestaAlPingLeeLosAjustesNuevosYAcabaConSigterm) {
  pruebas::BusPrivado bus;
  pruebas::CarpetaTemporal t;
  const std::string config = (t / "config").string();
  int maestro = -1;
  pid_t agente =
      lanzar({VADRILO_AGENTE_LINUX, VADRILO_PAQUETE, nullptr}, bus.direccion(), config, &maestro);
  ASSERT_GT(agente, 0);
  const std::string delante = "VadriloAgent[" + std::to_string(agente) + "]: ";
  std::string leido;
  std::size_t desde = 0;
  auto ajustes = lineaCon(maestro, "Vadrilo: ajustes:", leido, desde, pruebas::plazoDe());
  ASSERT_TRUE(ajustes) << leido;
  EXPECT_THAT(*ajustes, StartsWith(delante + "Vadrilo: ajustes: modo 2,"));
  EXPECT_THAT(*ajustes, HasSubstr("líneas 3.0"));
  // Sin tap: su advertencia sale después de observar los avisos, así que ya escucha.
  ASSERT_TRUE(lineaCon(maestro, "Vadrilo: sin tap", leido, desde, pruebas::plazoDe())) << leido;
  EXPECT_EQ(comandoDe(agente), "VadriloAgent");

  pruebas::ClienteBus cliente(bus.direccion());
  cliente.esperar(vadrilo::nombreAviso(vadrilo::sufijoPong));
  cliente.publicar(vadrilo::nombreAviso(vadrilo::sufijoPing));
  EXPECT_EQ(cliente.respuesta(pruebas::plazoDe()),
            std::string("sin-acceso ") + vadrilo::versionAgente);

  pid_t pref = lanzar({VADRILO_PREFERENCIA, "LineasPorPaso", "5", nullptr}, bus.direccion(), config,
                      nullptr);
  int estado = 0;
  ASSERT_TRUE(pruebas::esperarFin(pref, estado, pruebas::plazoDe()));
  EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0);
  auto nuevos = lineaCon(maestro, "Vadrilo: ajustes:", leido, desde, pruebas::plazoDe());
  ASSERT_TRUE(nuevos) << leido;
  EXPECT_THAT(*nuevos, HasSubstr("líneas 5.0"));

  ::kill(agente, SIGTERM);
  ASSERT_TRUE(pruebas::esperarFin(agente, estado, pruebas::plazoDe()));
  EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0) << estado;
  ::close(maestro);
}

// Un paquete que no sirve: una línea que dice por qué, y salida 1; nunca se carga un módulo
// que no sea Contents/MacOS/<un nombre de archivo>.
struct CasoPaquete {
  const char* nombre;
  bool conInfo;        // hay Info.plist
  const char* valor;   // el de CFBundleExecutable, en XML; nulo: sin esa clave
  const char* motivo;  // lo que dice la línea
};

void PrintTo(const CasoPaquete& c, std::ostream* os) {
  *os << c.nombre;
}

class PaqueteMalo : public ::testing::TestWithParam<CasoPaquete> {};

TEST_P(PaqueteMalo, DaUnaLineaYSaleCon1) {
  const CasoPaquete& c = GetParam();
  pruebas::CarpetaTemporal t;
  const fs::path contenido =
      t / "Vadrilo.prefPane" / "Contents" / "Resources" / "VadriloAgent.app" / "Contents";
  fs::create_directories(contenido / "MacOS");
  // El módulo de verdad, fuera de MacOS: quien siguiera «../VadriloAgent» arrancaría el agente.
  const fs::path modulo =
      fs::path(VADRILO_PAQUETE) / "Contents/Resources/VadriloAgent.app/Contents/MacOS/VadriloAgent";
  fs::copy_file(modulo, contenido / "VadriloAgent");
  pruebas::escribirArchivo(contenido / "MacOS" / "Texto", "no es un módulo");
  if (c.conInfo) {
    std::string clave = c.valor != nullptr
                            ? std::string("<key>CFBundleExecutable</key>") + c.valor
                            : std::string("<key>CFBundleName</key><string>X</string>");
    pruebas::escribirArchivo(
        contenido / "Info.plist",
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>" + clave + "</dict></plist>");
  }
  int errores[2];
  ASSERT_EQ(::pipe(errores), 0);
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::dup2(errores[1], STDERR_FILENO);
    pruebas::desbloquearSenales();
    ::execl(VADRILO_AGENTE_LINUX, VADRILO_AGENTE_LINUX, (t / "Vadrilo.prefPane").c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(errores[1]);
  std::string leido;
  pruebas::leerHasta(errores[0], "", leido, pruebas::plazoDe());
  ::close(errores[0]);
  int estado = 0;
  ASSERT_TRUE(pruebas::esperarFin(pid, estado, pruebas::plazoDe()));
  EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 1) << estado;
  auto lineas = pruebas::lineas(leido);
  ASSERT_EQ(lineas.size(), 1u) << leido;
  EXPECT_THAT(lineas[0], StartsWith("vadrilo-agente: "));
  EXPECT_THAT(lineas[0], HasSubstr(c.motivo));
}

INSTANTIATE_TEST_SUITE_P(
    AgenteLinux, PaqueteMalo,
    ::testing::Values(
        CasoPaquete{"SinInfoPlist", false, nullptr, "no se puede leer"},
        CasoPaquete{"SinEjecutable", true, nullptr, "CFBundleExecutable"},
        CasoPaquete{"EjecutableQueNoEsTexto", true, "<integer>3</integer>", "CFBundleExecutable"},
        CasoPaquete{"EjecutableFueraDeMacOS", true, "<string>../VadriloAgent</string>",
                    "no es un nombre de archivo"},
        CasoPaquete{"EjecutableVacio", true, "<string></string>", "no es un nombre de archivo"},
        CasoPaquete{"EjecutableQueFalta", true, "<string>Nadie</string>", "no se puede cargar"},
        CasoPaquete{"EjecutableQueNoEsModulo", true, "<string>Texto</string>",
                    "no se puede cargar"}),
    [](const auto& caso) { return std::string(caso.param.nombre); });

}  // namespace
