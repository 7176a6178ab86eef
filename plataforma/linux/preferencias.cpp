// Las preferencias en Linux: un almacén para todo el proceso (un programa por proceso) sobre la
// carpeta de configuración del usuario, $XDG_CONFIG_HOME/vadrilo/ (o ~/.config/vadrilo/), con
// los mismos archivos que en Mac OS X: <dominio>.plist, .GlobalPreferences.plist y
// ByHost/<dominio>.<id del host>.plist. Las escrituras atómicas y el cerrojo son los del almacén,
// que es común.
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "almacen_preferencias.h"
#include "carpetas.h"
#include "plataforma/archivos.h"
#include "plataforma_propia.h"

namespace plataforma::interno {

namespace {

namespace fs = std::filesystem;

// La carpeta base de XDG: una $XDG_CONFIG_HOME relativa no vale (así lo dice la norma).
fs::path carpetaConfiguracion() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg != nullptr && xdg[0] == '/') return xdg;
  return fs::path(carpetaHome()) / ".config";
}

// Los 12 primeros caracteres hexadecimales de /etc/machine-id, del largo de los identificadores
// de host de Mac OS X 10.4 (la dirección de la tarjeta de red). Sin él, uno fijo: todas las
// máquinas sin machine-id comparten sus preferencias ByHost.
std::string idDeEstaMaquina() {
  constexpr const char* idFijo = "000000000000";
  int fd = ::open("/etc/machine-id", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return idFijo;
  char leido[12];
  ssize_t n = ::read(fd, leido, sizeof leido);
  ::close(fd);
  if (n != static_cast<ssize_t>(sizeof leido)) return idFijo;
  std::string id(leido, sizeof leido);
  for (char& c : id) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return idFijo;
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return id;
}

}  // namespace

AlmacenPreferencias& almacenDelProceso(const char*) {
  // Nunca se destruye: un programa puede sincronizar en sus alTerminar, y a esa hora los
  // estáticos de la biblioteca podrían no estar.
  static AlmacenPreferencias* almacen = [] {
    fs::path carpeta = carpetaConfiguracion() / "vadrilo";
    crearCarpetasPrivadas(carpeta);
    return new AlmacenPreferencias(carpeta, idDeEstaMaquina());
  }();
  return *almacen;
}

}  // namespace plataforma::interno
