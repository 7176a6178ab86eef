/*
 * Turns a preference pane bundle on disk into a live panel object and passes the window's requests
 * on to it. Loading goes from Info.plist to the module, then to its factory and finally to the
 * main view; a step that fails leaves its reason in fallo_ and no panel. The other calls work on
 * that one panel and tolerate its absence. After calling into the panel, they run the platform
 * loop so that work it queued gets done.
 */
#include "anfitrion_ajustes.h"

#include <dlfcn.h>

#include <exception>
#include <filesystem>

#include "anfitrion.h"
#include "plataforma/archivos.h"

namespace ajustes {

namespace fs = std::filesystem;
using plataforma::ui::PanelPreferencias;

namespace {

// Missing key, non-string value and empty string all give null. The pointer refers into d, so d
// must outlive it.
const std::string* texto(const plataforma::Diccionario& d, const char* clave) {
  auto it = d.find(clave);
  const std::string* s = it != d.end() ? it->second.comoCadena() : nullptr;
  return s != nullptr && !s->empty() ? s : nullptr;
}

// Rejecting "/" keeps a name such as "../otro" inside Contents/MacOS; an embedded NUL would cut
// the path short at dlopen's c_str().
bool esNombreDeArchivo(const std::string& n) {
  return !n.empty() && n != "." && n != ".." && n.find('/') == std::string::npos &&
         n.find('\0') == std::string::npos;
}

}  // namespace

AnfitrionAjustes::~AnfitrionAjustes() {
  soltar();
}

// With a panel already loaded this returns true without looking at paquete; call soltar() first to
// load another.
bool AnfitrionAjustes::cargar(const std::string& paquete) {
  fallo_.clear();
  if (panel_) return true;
  const fs::path contents = fs::path(paquete) / "Contents";
  std::optional<plataforma::Diccionario> info =
      plataforma::leerDiccionarioDeArchivo((contents / "Info.plist").string());
  if (!info) {
    fallo_ = "no tiene un Contents/Info.plist legible";
    return false;
  }
  const std::string* clase = texto(*info, "NSPrincipalClass");
  const std::string* ejecutable = texto(*info, "CFBundleExecutable");
  if (clase == nullptr || ejecutable == nullptr) {
    fallo_ = std::string("su Info.plist no nombra ") +
             (clase == nullptr ? "la clase principal (NSPrincipalClass)"
                               : "el ejecutable (CFBundleExecutable)");
    return false;
  }
  if (!esNombreDeArchivo(*ejecutable)) {
    fallo_ =
        "el ejecutable que nombra su Info.plist (CFBundleExecutable) no es un archivo de "
        "Contents/MacOS";
    return false;
  }
  const std::string modulo = (contents / "MacOS" / *ejecutable).string();
  std::error_code ec;
  if (!fs::is_regular_file(modulo, ec)) {
    fallo_ = "no está su ejecutable " + modulo;
    return false;
  }
  // Nunca se cierra: las vistas y los relojes del panel tienen su código en él.
  void* m = ::dlopen(modulo.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (m == nullptr) {
    fallo_ = std::string("no se puede cargar ") + modulo + ": " + ::dlerror();
    return false;
  }
  // A principal class "Foo" needs an exported symbol "FooCrear", unmangled, since dlsym matches
  // the exact name.
  const std::string nombreFabrica = *clase + "Crear";
  void* f = ::dlsym(m, nombreFabrica.c_str());
  if (f == nullptr) {
    fallo_ = modulo + " no exporta " + nombreFabrica;
    return false;
  }
  // El módulo sabe de qué paquete es por el anfitrión: carpetaRecursosPaquete, la Papelera.
  plataforma::anfitrion::ponerPaqueteCargado(fs::absolute(paquete, ec).lexically_normal().string());
  auto fabrica = reinterpret_cast<PanelPreferencias* (*)()>(f);
  std::string excepcion;
  try {
    panel_.reset(fabrica());
    if (!panel_) fallo_ = nombreFabrica + " de " + modulo + " no creó nada";
  } catch (const std::exception& e) {
    fallo_ = nombreFabrica + " de " + modulo + " acabó por una excepción: " + e.what();
  } catch (...) {
    fallo_ = nombreFabrica + " de " + modulo + " acabó por una excepción";
  }
  if (!panel_) return false;
  panel_->loadMainView();
  // soltar() doesn't reset this count, so a reload gives a new number.
  ++vistasPedidas_;
  plataforma::anfitrion::atenderBucle();
  return true;
}

void AnfitrionAjustes::seleccionar() {
  enPanel([](PanelPreferencias& p) { p.didSelect(); });
}

// With no panel there is nothing to ask, so the answer is yes.
std::optional<bool> AnfitrionAjustes::dejar() {
  if (!panel_) return true;
  std::optional<bool> r = panel_->preguntarSiSePuedeDejar();
  plataforma::anfitrion::atenderBucle();
  return r;
}

std::optional<bool> AnfitrionAjustes::respuestaSalida() const {
  return panel_ ? panel_->respuestaSalida() : std::optional<bool>(true);
}

void AnfitrionAjustes::soltar() {
  panel_.reset();
}

void AnfitrionAjustes::enPanel(const std::function<void(PanelPreferencias&)>& f) {
  if (!panel_) return;
  f(*panel_);
  plataforma::anfitrion::atenderBucle();
}

}  // namespace ajustes
