// vadrilo-agente [PAQUETE | PROGRAMA [ARGUMENTOS...]]: el agente de siempre sobre Linux de verdad.
// Carga del paquete del panel (Vadrilo.prefPane) el módulo del agente, el mismo objeto que el
// mundo simulado carga, y entra en su main. El paquete: el argumento, si no $VADRILO_PAQUETE, si
// no el instalado junto a este programa (<prefijo>/lib/vadrilo/Vadrilo.prefPane) o, corrido
// desde la compilación, el de la compilación.
//
// O el programa de un paquete de aplicación (un archivo de X.app/Contents/MacOS), el que nombra
// la lista del trabajo de launchd que escribe el panel: se carga ese módulo, el paquete cargado
// es X.app y su main recibe los argumentos que siguen.
//
// El módulo pide libplataforma.so, y esta biblioteca, la de Linux, tiene el mismo soname que la
// del mundo simulado: el cargador, al ver ese soname ya cargado, no busca otra (ni por el RUNPATH
// del módulo, que apunta a la simulada de la compilación). Comprobado a mano con
//   LD_DEBUG=libs build-X/linux/agente/vadrilo-agente 2>&1 | grep -n 'find library\|init:'
// la única "find library=libplataforma.so" es la del arranque, que la encuentra en
// build-X/linux/lib; tras "transferring control", el dlopen del módulo sólo da su "calling init":
// ninguna biblioteca que buscar, todas las suyas ya estaban cargadas.
#include <dlfcn.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "anfitrion.h"
#include "plataforma/archivos.h"

namespace {

namespace fs = std::filesystem;

using MainAgente = int (*)(int, char**);

[[noreturn]] void fallar(const std::string& motivo) {
  std::fprintf(stderr, "vadrilo-agente: %s\n", motivo.c_str());
  std::exit(1);
}

// El de la instalación, junto a la biblioteca (<prefijo>/lib/vadrilo/Vadrilo.prefPane) o, corrido
// desde la compilación, el de la compilación.
fs::path paqueteJuntoAlPrograma() {
  const std::string paquete = plataforma::anfitrion::paqueteInstalado();
  std::error_code ec;
  if (!paquete.empty() && fs::is_directory(paquete, ec)) return paquete;
  fallar("no encuentro el paquete Vadrilo.prefPane" +
         (paquete.empty() ? std::string() : " en " + paquete) +
         "; dalo como argumento o en VADRILO_PAQUETE");
}

fs::path elegirPaquete(int argc, char** argv) {
  if (argc > 2) fallar("uso: vadrilo-agente [PAQUETE | PROGRAMA [ARGUMENTOS...]]");
  if (argc == 2) return argv[1];
  const char* entorno = std::getenv("VADRILO_PAQUETE");
  if (entorno != nullptr && entorno[0] != '\0') return entorno;
  return paqueteJuntoAlPrograma();
}

// Un archivo normal de X.app/Contents/MacOS: el paquete de aplicación X.app; nada si no lo es.
std::optional<fs::path> appDelPrograma(const fs::path& ruta) {
  std::error_code ec;
  if (!fs::is_regular_file(ruta, ec)) return std::nullopt;
  const fs::path macos = ruta.parent_path();
  const fs::path contents = macos.parent_path();
  const fs::path app = contents.parent_path();
  if (macos.filename() != "MacOS" || contents.filename() != "Contents" ||
      app.extension() != ".app") {
    return std::nullopt;
  }
  return app;
}

// CFBundleExecutable ha de ser un nombre de archivo suelto, dentro de Contents/MacOS.
std::string ejecutableDelAgente(const fs::path& app) {
  const fs::path info = app / "Contents" / "Info.plist";
  std::optional<plataforma::Diccionario> d = plataforma::leerDiccionarioDeArchivo(info);
  if (!d) fallar("no se puede leer " + info.string());
  auto it = d->find("CFBundleExecutable");
  const std::string* nombre = it != d->end() ? it->second.comoCadena() : nullptr;
  if (nombre == nullptr) fallar(info.string() + " no tiene CFBundleExecutable");
  if (nombre->empty() || *nombre == "." || *nombre == ".." ||
      nombre->find('/') != std::string::npos || nombre->find('\0') != std::string::npos) {
    fallar("CFBundleExecutable de " + info.string() + " no es un nombre de archivo: «" + *nombre +
           "»");
  }
  return *nombre;
}

// Lo que se carga: el módulo, el paquete que lo lleva y los argumentos de su main (el primero,
// el módulo).
struct Carga {
  std::string modulo;
  fs::path paquete;
  std::vector<std::string> argumentos;
};

Carga elegirCarga(int argc, char** argv) {
  std::error_code ec;
  if (argc >= 2) {
    const fs::path programa = fs::absolute(argv[1], ec).lexically_normal();
    if (std::optional<fs::path> app = appDelPrograma(programa); !ec && app) {
      Carga c{programa.string(), *app, {programa.string()}};
      c.argumentos.insert(c.argumentos.end(), argv + 2, argv + argc);
      return c;
    }
  }
  const fs::path paquete = fs::absolute(elegirPaquete(argc, argv), ec).lexically_normal();
  if (ec || !fs::is_directory(paquete, ec)) fallar("no hay paquete en " + paquete.string());
  const fs::path app = paquete / "Contents" / "Resources" / "VadriloAgent.app";
  const std::string modulo = (app / "Contents" / "MacOS" / ejecutableDelAgente(app)).string();
  return Carga{modulo, paquete, {modulo}};
}

}  // namespace

int main(int argc, char** argv) {
  Carga c = elegirCarga(argc, argv);
  void* m = ::dlopen(c.modulo.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (m == nullptr) fallar(std::string("no se puede cargar el agente: ") + ::dlerror());
  auto entrada = reinterpret_cast<MainAgente>(::dlsym(m, "main"));
  if (entrada == nullptr) fallar(c.modulo + " no tiene main");

  // El panel busca al agente por su nombre de orden entre los procesos del usuario.
  const std::string nombre = fs::path(c.modulo).filename().string();
  ::prctl(PR_SET_NAME, nombre.c_str(), 0, 0, 0);
  plataforma::anfitrion::ponerPaqueteCargado(c.paquete.string());
  std::vector<char*> argumentos;
  for (std::string& a : c.argumentos) argumentos.push_back(a.data());
  argumentos.push_back(nullptr);
  return entrada(static_cast<int>(c.argumentos.size()), argumentos.data());
}
