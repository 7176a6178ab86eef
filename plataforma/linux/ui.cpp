// Lo del conjunto de controles que depende de la plataforma, en Linux: la lista de las llamadas
// diferidas (una, la del proceso), el panel de abrir, que pregunta al
// programa anfitrión, y las teclas de verdad que el anfitrión da al panel en los códigos de la
// plataforma.
#include "plataforma/ui.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string_view>

#include "anfitrion.h"
#include "entrada/tabla_teclas.h"
#include "modal.h"
#include "plataforma/archivos.h"
#include "plataforma_propia.h"

namespace plataforma {

namespace {

namespace fs = std::filesystem;

anfitrion::PreguntaAbrir& preguntaAbrir() {
  static auto* p = new anfitrion::PreguntaAbrir;
  return *p;
}

// Una variable de XDG vale si es una ruta absoluta; si no, la de por defecto.
std::string variableXdg(const char* nombre, const std::string& porDefecto) {
  const char* v = std::getenv(nombre);
  return v != nullptr && v[0] == '/' ? std::string(v) : porDefecto;
}

// Las carpetas de aplicaciones del escritorio, en el orden en que las busca: la del usuario y
// luego las del sistema; sólo las que existen.
std::vector<std::string> carpetasDeAplicaciones() {
  std::vector<std::string> bases{variableXdg("XDG_DATA_HOME", carpetaHome() + "/.local/share")};
  const char* v = std::getenv("XDG_DATA_DIRS");
  std::string_view dirs = v != nullptr && v[0] != '\0' ? v : "/usr/local/share:/usr/share";
  while (!dirs.empty()) {
    std::size_t fin = std::min(dirs.find(':'), dirs.size());
    std::string_view d = dirs.substr(0, fin);
    if (!d.empty() && d.front() == '/') bases.emplace_back(d);
    dirs.remove_prefix(std::min(fin + 1, dirs.size()));
  }
  std::vector<std::string> carpetas;
  for (const std::string& b : bases) {
    std::string c = b + "/applications";
    std::error_code ec;
    if (fs::is_directory(c, ec)) carpetas.push_back(std::move(c));
  }
  return carpetas;
}

// Lo que el agente sabe abrir (abrirUrl): un .desktop o un ejecutable, archivos normales.
bool esAplicacion(const std::string& ruta) {
  struct stat st;
  if (ruta.empty() || ruta.front() != '/' || ::stat(ruta.c_str(), &st) != 0 ||
      !S_ISREG(st.st_mode)) {
    return false;
  }
  return ruta.ends_with(".desktop") || ::access(ruta.c_str(), X_OK) == 0;
}

}  // namespace

namespace anfitrion {

void ponerPanelAbrir(PreguntaAbrir pregunta) {
  preguntaAbrir() = std::move(pregunta);
}

std::optional<std::uint16_t> codigoDeTecla(std::uint16_t evdev) {
  return entrada::codigoDeLinux(evdev);
}

}  // namespace anfitrion

namespace ui {

// El panel pide "/Applications": en Linux, las aplicaciones del escritorio.
int PanelAbrir::ejecutarModal(const std::string& directorio, const std::string&,
                              const std::vector<std::string>&) {
  nombres_.clear();
  const anfitrion::PreguntaAbrir& pregunta = preguntaAbrir();
  if (!pregunta) return 0;
  anfitrion::PeticionAbrir peticion;
  peticion.carpetas =
      directorio == "/Applications" ? carpetasDeAplicaciones() : std::vector{directorio};
  peticion.carpetasElegibles = carpetas_;
  peticion.multiple = multiple_;
  std::optional<std::string> r;
  {
    interno::EjecucionModal modal;
    r = pregunta(peticion);
  }
  if (!r || !esAplicacion(*r)) return 0;
  nombres_.push_back(*r);
  return respuestaAceptar;
}

}  // namespace ui

namespace interno {

// Un programa por proceso: una lista.
Diferidas* diferidasDelProceso(const char*, bool) {
  static auto* d = new Diferidas;
  return d;
}

}  // namespace interno

}  // namespace plataforma
