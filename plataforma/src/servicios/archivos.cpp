// Los servicios de archivos, tareas, procesos, señales y espacio de trabajo en el mundo
// simulado, sobre los archivos reales bajo su raíz.
#include "plataforma/archivos.h"

#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include "almacen_preferencias.h"
#include "interior/launchd.h"

namespace plataforma {
namespace {

// Returns 0 when no simulated process is running, that is, when the call comes from outside any
// program.
int pidActual() {
  const interno::Proceso* p = interno::procesoActual();
  return p != nullptr ? p->pid : 0;
}

}  // namespace

namespace {

namespace fs = std::filesystem;
using interno::mundo;

// This line is for the log only: arguments are joined with spaces and without quotes, so it can't
// be split back into arguments.
std::string lineaDeOrden(const interno::EstadoMundo& m, const std::string& ruta,
                         const std::vector<std::string>& argumentos) {
  std::string linea = interno::rutaLegible(m, ruta);
  for (const std::string& a : argumentos) linea += " " + interno::rutaLegible(m, a);
  return linea;
}

int estadoDeSalida(const interno::Proceso& p) {
  if (p.vivo) return 0;  // se quedó en su bucle: sigue corriendo
  // A process ended by a signal returns the bare signal number, for instance 9, and not 128 + 9 as
  // a shell would.
  return p.senalFinal ? *p.senalFinal : p.salida;
}

bool existe(const fs::path& ruta) {
  std::error_code ec;
  // The link itself is examined and not its target, so a broken link counts as existing and its
  // name as taken. If the query fails, the answer is false.
  return fs::exists(fs::symlink_status(ruta, ec));
}

// "Vadrilo.prefPane" → "Vadrilo 2.prefPane", "Vadrilo 3.prefPane"...
std::string nombreLibre(const fs::path& papelera, const std::string& nombre) {
  if (!existe(papelera / nombre)) return nombre;
  const std::string base = sinExtension(nombre);
  // The extension is whatever remains after the base, dot included; without an extension it is
  // empty and the number simply goes at the end.
  const std::string extension = nombre.substr(base.size());
  for (int n = 2;; ++n) {
    std::string candidato = base + " " + std::to_string(n) + extension;
    if (!existe(papelera / candidato)) return candidato;
  }
}

// Only a direct child of the folder is accepted. With "..", or with a slash inside, the rename in
// reciclarUno could move something outside it.
bool nombreSuelto(const std::string& n) {
  return !n.empty() && n != "." && n != ".." && n.find('/') == std::string::npos;
}

bool reciclarUno(interno::EstadoMundo& m, const fs::path& carpeta, const std::string& nombre,
                 const fs::path& papelera) {
  const fs::path origen = carpeta / nombre;
  const std::string legible = interno::rutaLegible(m, origen.string());
  if (!nombreSuelto(nombre) || !existe(origen)) {
    m.anotar("papelera", "no está " + legible);
    return false;
  }
  const fs::path destino = papelera / nombreLibre(papelera, nombre);
  std::error_code ec;
  // rename doesn't copy between file systems: if the trash is on another one it fails, the
  // original stays where it was and the failure is noted.
  fs::rename(origen, destino, ec);
  m.anotar("papelera", ec ? "no se pudo mover " + legible
                          : legible + " → " + interno::rutaLegible(m, destino.string()));
  return !ec;
}

}  // namespace

std::string carpetaHome() {
  return mundo().home.string();
}

std::string rutaPaqueteCargado() {
  return interno::procesoActualOAbortar("rutaPaqueteCargado").paquete;
}

std::string carpetaRecursosPaquete() {
  const std::string& paquete = interno::procesoActualOAbortar("carpetaRecursosPaquete").paquete;
  // Without a package the result is empty; joining would give the relative path
  // "Contents/Resources", which depends on the current directory.
  return paquete.empty() ? std::string() : (fs::path(paquete) / "Contents" / "Resources").string();
}

bool existeArchivo(const std::string& ruta) {
  std::error_code ec;
  // This one does follow links, unlike existe: a broken link gives false.
  return !ruta.empty() && fs::exists(ruta, ec);
}

bool crearCarpeta(const std::string& ruta) {
  // Como mkdir: ni los padres que falten ni lo que ya exista, sea carpeta o archivo.
  if (ruta.empty() || ::mkdir(ruta.c_str(), 0777) != 0) return false;
  mundo().anotar("archivo", "crea " + interno::rutaLegible(mundo(), ruta));
  return true;
}

std::optional<Diccionario> leerDiccionarioDeArchivo(const std::string& ruta) {
  Diccionario d;
  // Every result other than leido becomes nullopt, so the caller can't tell the reasons for
  // failure apart.
  if (interno::leerDiccionario(ruta, d) != interno::ResultadoLectura::leido) return std::nullopt;
  return d;
}

bool escribirDiccionarioAtomico(const std::string& ruta, const Diccionario& d) {
  std::optional<std::string> bytes = interno::serializarLista(Valor::diccionario(d));
  // The order matters: with an empty path or a dictionary that can't be serialised, nothing is
  // written. The failure is noted in the log just the same.
  bool bien = !ruta.empty() && bytes && interno::escribirAtomico(ruta, *bytes);
  mundo().anotar("archivo",
                 (bien ? "escribe " : "no pudo escribir ") + interno::rutaLegible(mundo(), ruta));
  return bien;
}

int ejecutarTarea(const std::string& ruta, const std::vector<std::string>& argumentos) {
  interno::EstadoMundo& m = mundo();
  // Position that the record about to be saved will take; it is checked against the size before
  // use. The record starts as not launched and stays so if the launch fails and throws.
  const std::size_t indice = m.tareas.size();
  m.guardar(m.tareas, sim::TareaVista{m.agenda.ahora(), pidActual(), ruta, argumentos, false});
  m.anotar("tarea", lineaDeOrden(m, ruta, argumentos));
  std::string motivo;
  std::optional<interno::EntradaPrograma> entrada = interno::programaDe(m, ruta, &motivo);
  if (m.fallaLaunchctl && ruta == "/bin/launchctl") {
    // The forced failure is applied after the lookup so that it replaces both the entry found and
    // its reason.
    entrada.reset();
    motivo = "falla a propósito";
  }
  if (!entrada) {
    m.anotar("tarea", "no se pudo lanzar " + interno::rutaLegible(m, ruta) + " (" + motivo + ")");
    throw ExcepcionToolkit("no se pudo lanzar la tarea: " + ruta);
  }
  if (indice < m.tareas.size()) m.tareas[indice].lanzada = true;
  // An entry that exists but is null is different from having no entry: it means launchctl, which
  // is handled by a function of the simulated world instead of starting a process.
  if (*entrada == nullptr) return interno::correrLaunchctl(m, argumentos);
  return estadoDeSalida(*interno::arrancarPrograma(m, ruta));
}

std::optional<std::vector<RegistroProceso>> procesosDeUsuario(unsigned uid) {
  const interno::EstadoMundo& m = mundo();
  // nullopt means that the query failed; a user without processes gets an empty list.
  if (m.fallaListaProcesos) return std::nullopt;
  std::vector<RegistroProceso> lista;
  for (const auto& p : m.procesos) {
    if (!p->vivo || p->uid != uid) continue;
    RegistroProceso r{};
    r.pid = p->pid;
    // copy doesn't add a terminator. The record was zeroed when created and at most size - 1
    // characters are copied, so the last byte stays 0 and a long name is cut.
    interno::nombreDeOrden(p->nombre).copy(r.comando, sizeof r.comando - 1);
    lista.push_back(r);
  }
  std::ranges::sort(lista, {}, &RegistroProceso::pid);
  return lista;
}

unsigned idUsuarioReal() {
  return mundo().opciones.uid;
}

int mandarSenal(int pid, int senal) {
  return interno::enviarSenal(mundo(), pidActual(), pid, senal);
}

bool lanzarAplicacion(const std::string& ruta) {
  return interno::abrirAplicacion(mundo(), ruta);
}

bool reciclar(const std::string& carpeta, const std::vector<std::string>& nombres) {
  interno::EstadoMundo& m = mundo();
  const fs::path papelera = m.home / ".Trash";
  std::error_code ec;
  // An existing folder is not an error here. The error code isn't examined: if the trash can't be
  // created, each rename fails and reports it.
  fs::create_directory(papelera, ec);
  if (m.fallaPapelera) {
    m.anotar("papelera", "no acepta nada (falla a propósito)");
    return false;
  }
  bool todos = true;
  for (const std::string& nombre : nombres) {
    // The call goes to the left of && so that the remaining names are still tried after a failure.
    // An empty list gives true.
    todos = reciclarUno(m, carpeta, nombre, papelera) && todos;
  }
  return todos;
}

double versionToolkit() {
  return mundo().opciones.sistema == sim::Sistema::tiger ? 824.0 : 949.0;
}

}  // namespace plataforma
