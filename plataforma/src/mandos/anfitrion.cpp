/*
 * Hosts one preferences panel inside a simulated process of its own. The panel comes from the
 * factory given at construction or, without one, from a bundle whose Info.plist names the class
 * and the executable to look in. Creating the panel, calling it and releasing it go through en, so
 * that its code runs as that process. seleccionar loads the panel first if needed, and a failed
 * bundle load leaves its reason in fallo_ and in the world's diary.
 */
#include "mundo/anfitrion.h"

#include <exception>
#include <filesystem>
#include <string_view>

#include "almacen_preferencias.h"
#include "interior/modulos.h"

namespace sim {

using plataforma::ui::PanelPreferencias;
namespace interno = plataforma::interno;

Anfitrion::Anfitrion(Mundo& mundo, Fabrica fabrica)
    : mundo_(mundo), fabrica_(std::move(fabrica)), pid_(mundo.crearProceso("System Preferences")) {}

Anfitrion::Anfitrion(Mundo& mundo, std::string rutaPaquete)
    : mundo_(mundo),
      rutaPaquete_(std::move(rutaPaquete)),
      pid_(mundo.crearProceso("System Preferences")) {
  mundo_.cargarPaquete(pid_, rutaPaquete_);
}

// Mundo::en aborts when the pid is not found, hence the check of vivo before entering the process.
Anfitrion::~Anfitrion() {
  // El panel se va dentro de su proceso: sus relojes y avisos son de él.
  if (panel_ && mundo_.vivo(pid_)) mundo_.en(pid_, [&] { panel_.reset(); });
}

void Anfitrion::soltar() {
  if (panel_) en([&] { panel_.reset(); });
}

void Anfitrion::en(const std::function<void()>& f) {
  mundo_.en(pid_, f);
}

namespace {

// A missing key, a value that is not a string and an empty string all give null, so callers have
// one case to test. The pointer refers to the dictionary's own string and lasts no longer than it.
const std::string* texto(const plataforma::Diccionario& d, const char* clave) {
  auto it = d.find(clave);
  const std::string* s = it != d.end() ? it->second.comoCadena() : nullptr;
  return s != nullptr && !s->empty() ? s : nullptr;
}

}  // namespace

// The checks run from the cheapest to the one that needs the module: plist, names, executable,
// symbol. A class called Panel, for instance, is created by the function PanelCrear.
std::unique_ptr<PanelPreferencias> Anfitrion::cargarDelPaquete() {
  auto& m = interno::mundo();
  const std::string contents = rutaPaquete_ + "/Contents";
  plataforma::Diccionario info;
  if (interno::leerDiccionario(contents + "/Info.plist", info) !=
      interno::ResultadoLectura::leido) {
    fallo_ = "no tiene un Contents/Info.plist legible";
    return nullptr;
  }
  const std::string* clase = texto(info, "NSPrincipalClass");
  const std::string* ejecutable = texto(info, "CFBundleExecutable");
  if (clase == nullptr || ejecutable == nullptr) {
    fallo_ = std::string("su Info.plist no nombra ") +
             (clase == nullptr ? "la clase principal (NSPrincipalClass)"
                               : "el ejecutable (CFBundleExecutable)");
    return nullptr;
  }
  if (!interno::esNombreDeEjecutable(*ejecutable)) {
    fallo_ =
        "el ejecutable que nombra su Info.plist (CFBundleExecutable) no es un archivo de "
        "Contents/MacOS";
    return nullptr;
  }
  std::string ruta = contents + "/MacOS/" + *ejecutable;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(ruta, ec)) {
    fallo_ = "no está su ejecutable " + interno::rutaLegible(m, ruta);
    return nullptr;
  }
  const std::string nombreFabrica = *clase + "Crear";
  void* f = interno::simboloDeModulo(m, ruta, nombreFabrica.c_str(), fallo_);
  if (f == nullptr) return nullptr;
  // The symbol carries no type, so the bundle must really export a function without arguments that
  // returns a panel for the caller to own.
  auto fabrica = reinterpret_cast<PanelPreferencias* (*)()>(f);
  // Lo que se le escape a la fábrica es un panel que no se pudo crear, no el fin del anfitrión.
  std::string excepcion;
  try {
    std::unique_ptr<PanelPreferencias> p(fabrica());
    if (p) return p;
    fallo_ = nombreFabrica + " de " + interno::rutaLegible(m, ruta) + " no creó nada";
    return nullptr;
  } catch (const std::exception& e) {
    excepcion = e.what();
  } catch (...) {
  }
  fallo_ = nombreFabrica + " de " + interno::rutaLegible(m, ruta) + " acabó por una excepción" +
           (excepcion.empty() ? "" : ": " + excepcion);
  return nullptr;
}

std::unique_ptr<PanelPreferencias> Anfitrion::crear() {
  fallo_.clear();
  if (fabrica_) return fabrica_();
  auto p = cargarDelPaquete();
  if (!p) {
    auto& m = interno::mundo();
    m.anotar("anfitrión", "System Preferences[" + std::to_string(pid_) + "] no puede cargar " +
                              interno::rutaLegible(m, rutaPaquete_) + ": " + fallo_);
  }
  return p;
}

// Un panel cargado sigue corriendo hasta que se suelta, aunque su paquete se haya ido (a la
// Papelera, al desinstalarse): su código ya está en memoria.
void Anfitrion::cargar() {
  // A panel already present is left alone, which makes repeated calls harmless. After a failed
  // creation panel_ stays null, so the next call tries again.
  en([&] {
    if (panel_) return;
    panel_ = crear();
    if (!panel_) return;
    panel_->loadMainView();
    ++vistasPedidas_;
  });
}

void Anfitrion::seleccionar() {
  cargar();
  en([&] {
    if (panel_) panel_->didSelect();
  });
}

// With no panel there is nobody to object, so the answer is true; otherwise the panel's answer is
// passed on as it came.
std::optional<bool> Anfitrion::dejar() {
  std::optional<bool> r;
  en([&] {
    if (!panel_) {
      r = true;
      return;
    }
    r = panel_->preguntarSiSePuedeDejar();
  });
  return r;
}

}  // namespace sim
