// Paquetes y programas del mundo: los programas registrados por su ruta y cómo arrancan (o el
// módulo que hay en el disco), la apertura de aplicaciones y la sesión del usuario.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "almacen_preferencias.h"
#include "launchd.h"
#include "modulos.h"

namespace plataforma::interno {
namespace {

namespace fs = std::filesystem;

// Builds the path from the plist's executable name: /Applications/Foo.app naming Foo gives
// /Applications/Foo.app/Contents/MacOS/Foo. An unreadable plist, an absent key or a value that is
// no string gives empty. Whether the file exists is left to buscarEntrada.
std::optional<std::string> ejecutableDeAplicacion(const std::string& ruta) {
  fs::path contents = fs::path(ruta) / "Contents";
  Diccionario info;
  if (leerDiccionario(contents / "Info.plist", info) != ResultadoLectura::leido) {
    return std::nullopt;
  }
  auto it = info.find("CFBundleExecutable");
  const std::string* nombre = it != info.end() ? it->second.comoCadena() : nullptr;
  if (nombre == nullptr || !esNombreDeEjecutable(*nombre)) return std::nullopt;
  return (contents / "MacOS" / *nombre).string();
}

// Both names are cut by nombreDeOrden first, so the match is by short name and not by path: two
// bundles whose executables share their first 16 bytes count as one.
bool corre(const EstadoMundo& m, const std::string& nombreOrden) {
  return std::ranges::any_of(m.procesos, [&](const auto& p) {
    return p->vivo && p->uid == m.opciones.uid && nombreDeOrden(p->nombre) == nombreOrden;
  });
}

// A missing plist or list means no items. Entries without a string Path are skipped, and a failed
// opening doesn't stop the rest because its result is ignored.
void abrirItemsDeInicio(EstadoMundo& m) {
  Diccionario d;
  if (leerDiccionario(m.carpetaPrefs / "com.apple.loginwindow.plist", d) !=
      ResultadoLectura::leido) {
    return;
  }
  auto it = d.find("AutoLaunchedApplicationDictionary");
  const Arreglo* items = it != d.end() ? it->second.comoArreglo() : nullptr;
  if (items == nullptr) return;
  for (const Valor& item : *items) {
    const Valor* ruta = item.en("Path");
    if (ruta != nullptr && ruta->esCadena()) abrirAplicacion(m, *ruta->comoCadena());
  }
}

// Uno que vive dentro del mundo necesita su archivo: en la Papelera, su paquete ya no arranca.
// Sin entrada registrada, el archivo es un módulo y se entra en su main; fuera del mundo sólo
// corre lo registrado.
std::optional<EntradaPrograma> buscarEntrada(EstadoMundo& m, const std::string& ruta,
                                             std::string& motivo) {
  // The added slash keeps siblings out: with root /tmp/m, /tmp/m2/x is outside.
  const bool delMundo = ruta.starts_with(m.raiz.string() + "/");
  std::error_code ec;
  if (delMundo && !fs::exists(ruta, ec)) return std::nullopt;
  // A registered entry wins over the file on disk. It may be null, which still counts as found.
  if (auto it = m.programas.find(ruta); it != m.programas.end()) return it->second;
  if (!delMundo || !fs::is_regular_file(ruta, ec)) return std::nullopt;
  void* main = simboloDeModulo(m, ruta, "main", motivo);
  if (main == nullptr) return std::nullopt;
  return reinterpret_cast<EntradaPrograma>(main);
}

}  // namespace

// Agents go first, so a login item whose command name is already running as an agent is taken as
// open.
void iniciarSesionEn(EstadoMundo& m) {
  m.anotar("sesión", "se abre la sesión de " + m.opciones.usuario);
  cargarAgentesDeSesion(m);
  abrirItemsDeInicio(m);
}

// Los procesos sin programa (los de las pruebas, launchd) sobreviven: no son de la sesión.
void cerrarSesionEn(EstadoMundo& m) {
  m.anotar("sesión", "se cierra la sesión de " + m.opciones.usuario);
  // Jobs are unloaded before the signals; otherwise launchd could restart one when its process
  // ends.
  descargarTodos(m);
  // Pids are copied because ending a process may change m.procesos under the loop.
  std::vector<int> pids;
  for (const auto& p : m.procesos) {
    if (p->vivo && p->uid == m.opciones.uid && p->hilo) pids.push_back(p->pid);
  }
  for (int pid : pids) enviarSenal(m, 0, pid, SIGTERM);
}

// For example, ActualizadorDeSistema becomes ActualizadorDeSi.
std::string nombreDeOrden(std::string_view ruta) {
  return ultimoComponente(ruta).substr(0, 16);
}

std::string rutaLegible(const EstadoMundo& m, const std::string& ruta) {
  const std::string home = m.home.string();
  if (ruta == home) return "~";
  // With home /r/ana, /r/ana/x gives ~/x while /r/anabel stays whole.
  if (ruta.starts_with(home + "/")) return "~" + ruta.substr(home.size());
  return ruta;
}

std::optional<EntradaPrograma> programaDe(EstadoMundo& m, const std::string& ruta,
                                          std::string* motivo) {
  std::string razon;
  std::optional<EntradaPrograma> entrada = buscarEntrada(m, ruta, razon);
  // An empty razon means nothing was found there; a module that fails to load fills it. On success
  // motivo is left untouched.
  if (!entrada && motivo != nullptr) {
    *motivo = razon.empty() ? "no hay programa en " + rutaLegible(m, ruta) : std::move(razon);
  }
  return entrada;
}

Proceso* arrancarPrograma(EstadoMundo& m, const std::string& ruta,
                          const std::function<void(Proceso&)>& alCrear, std::string* motivo) {
  std::optional<EntradaPrograma> entrada = programaDe(m, ruta, motivo);
  // An empty optional is no program; a null entry is the built-in launchctl, which has no function
  // to run in a thread.
  if (!entrada || *entrada == nullptr) return nullptr;
  Proceso& p = procesoNuevo(m, nombreDeOrden(ruta));
  if (alCrear) alCrear(p);
  // The entry runs before this returns, so a non-null result means started, not still alive.
  arrancarHilo(p, *entrada);
  return &p;
}

bool abrirAplicacion(EstadoMundo& m, const std::string& ruta) {
  // Noted before any check, so failed attempts are included.
  m.guardar(m.lanzadas, ruta);
  const std::string legible = rutaLegible(m, ruta);
  if (m.fallanLanzamientos) {
    m.anotar("sistema", "lanzar " + legible + ": falla a propósito");
    return false;
  }
  std::optional<std::string> ejecutable = ejecutableDeAplicacion(ruta);
  if (!ejecutable) {
    m.anotar("sistema", "lanzar " + legible + ": no es una aplicación");
    return false;
  }
  if (corre(m, nombreDeOrden(*ejecutable))) {
    m.anotar("sistema", "lanzar " + legible + ": ya estaba abierta");
    return true;
  }
  m.anotar("sistema", "lanzar " + legible);
  std::string motivo;
  if (arrancarPrograma(m, *ejecutable, {}, &motivo) != nullptr) return true;
  m.anotar("sistema", "lanzar " + legible + ": su ejecutable no corre (" + motivo + ")");
  return false;
}

}  // namespace plataforma::interno
