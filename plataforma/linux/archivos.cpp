// Los servicios de archivos, tareas, procesos, señales y espacio de trabajo en Linux: la carpeta
// del usuario, el paquete que cargó el anfitrión, las listas de propiedades comunes, posix_spawn
// (menos /bin/launchctl, que se traduce: trabajos.h), /proc, kill y la Papelera de
// freedesktop.org.
#include "plataforma/archivos.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string_view>

#include "almacen_preferencias.h"
#include "anfitrion.h"
#include "carpetas.h"
#include "lanzar.h"
#include "plataforma/sistema.h"
#include "trabajos.h"

namespace plataforma {

namespace {

namespace fs = std::filesystem;

std::string& paqueteCargado() {
  static auto* p = new std::string;
  return *p;
}

bool existe(const fs::path& ruta) {
  struct stat st;
  return ::lstat(ruta.c_str(), &st) == 0;
}

// Un archivo pequeño de /proc entero (se leen de una vez); vacío si no se pudo.
std::string leerCorto(const std::string& ruta) {
  int fd = ::open(ruta.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  char buf[4096];
  ssize_t n = ::read(fd, buf, sizeof buf);
  ::close(fd);
  return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

// El valor de un campo de /proc/PID/status ("Uid:\t1000\t1000..."), sin el nombre.
std::string_view campoEstado(std::string_view estado, std::string_view campo) {
  std::size_t i = 0;
  while (i < estado.size()) {
    std::size_t fin = estado.find('\n', i);
    if (fin == std::string_view::npos) fin = estado.size();
    std::string_view linea = estado.substr(i, fin - i);
    if (linea.size() > campo.size() && linea.substr(0, campo.size()) == campo &&
        linea[campo.size()] == ':') {
      linea.remove_prefix(campo.size() + 1);
      while (!linea.empty() && (linea.front() == '\t' || linea.front() == ' ')) {
        linea.remove_prefix(1);
      }
      return linea;
    }
    i = fin + 1;
  }
  return {};
}

// Uno de /proc que sigue vivo y es del usuario; el uid que cuenta es el efectivo, como el de la
// consulta por usuario del sistema (el segundo de "Uid:": real, efectivo, guardado, de archivos).
std::optional<RegistroProceso> registroDe(int pid, unsigned uid) {
  const std::string carpeta = "/proc/" + std::to_string(pid);
  const std::string estado = leerCorto(carpeta + "/status");
  std::string_view estadoProceso = campoEstado(estado, "State");
  if (estadoProceso.empty() || estadoProceso.front() == 'Z' || estadoProceso.front() == 'X') {
    return std::nullopt;
  }
  std::string_view uids = campoEstado(estado, "Uid");
  std::size_t tab = uids.find('\t');
  if (tab == std::string_view::npos) return std::nullopt;
  std::string_view efectivo = uids.substr(tab + 1);
  unsigned suyo = 0;
  auto [resto, error] = std::from_chars(efectivo.data(), efectivo.data() + efectivo.size(), suyo);
  if (error != std::errc() || suyo != uid) return std::nullopt;
  std::string comm = leerCorto(carpeta + "/comm");
  if (!comm.empty() && comm.back() == '\n') comm.pop_back();
  RegistroProceso r{};
  r.pid = pid;
  comm.copy(r.comando, sizeof r.comando - 1);
  return r;
}

bool nombreSuelto(const std::string& n) {
  return !n.empty() && n != "." && n != ".." && n.find('/') == std::string::npos;
}

// La Papelera del usuario según freedesktop.org: $XDG_DATA_HOME/Trash (o ~/.local/share/Trash),
// con files/ para lo reciclado e info/ para de dónde vino y cuándo.
fs::path carpetaPapelera() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  fs::path base = xdg != nullptr && xdg[0] == '/' ? fs::path(xdg)
                                                  : fs::path(carpetaHome()) / ".local" / "share";
  return base / "Trash";
}

// Path= va como URL: cada byte fuera de los no reservados (y de la barra) como %XX.
std::string rutaComoUrl(const std::string& ruta) {
  static const char hex[] = "0123456789ABCDEF";
  std::string r;
  for (unsigned char c : ruta) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      r += static_cast<char>(c);
    } else {
      r += '%';
      r += hex[c >> 4];
      r += hex[c & 15];
    }
  }
  return r;
}

std::string fechaLocal() {
  std::time_t ahora = std::time(nullptr);
  std::tm t{};
  ::localtime_r(&ahora, &t);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &t);
  return buf;
}

bool escribirTodo(int fd, const std::string& texto) {
  const char* p = texto.data();
  std::size_t quedan = texto.size();
  while (quedan > 0) {
    ssize_t n = ::write(fd, p, quedan);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    quedan -= static_cast<std::size_t>(n);
  }
  return true;
}

// "Vadrilo.prefPane", luego "Vadrilo 2.prefPane", "Vadrilo 3.prefPane"... (como en el Finder).
std::string candidato(const std::string& nombre, int n) {
  if (n == 1) return nombre;
  const std::string base = sinExtension(nombre);
  return base + " " + std::to_string(n) + nombre.substr(base.size());
}

// El nombre se reserva creando su .trashinfo con O_EXCL, como pide la norma: dos que reciclan a
// la vez no eligen el mismo.
bool reciclarUno(const fs::path& carpeta, const std::string& nombre, const fs::path& papelera) {
  std::error_code ec;
  const fs::path origen = fs::absolute(carpeta / nombre, ec);
  if (ec || !nombreSuelto(nombre) || !existe(origen)) return false;
  const std::string info = "[Trash Info]\nPath=" + rutaComoUrl(origen.lexically_normal()) +
                           "\nDeletionDate=" + fechaLocal() + "\n";
  constexpr int maximoIntentos = 10000;
  for (int n = 1; n <= maximoIntentos; ++n) {
    const std::string libre = candidato(nombre, n);
    const fs::path rutaInfo = papelera / "info" / (libre + ".trashinfo");
    int fd = ::open(rutaInfo.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return false;
    bool escrito = escribirTodo(fd, info);
    ::close(fd);
    const fs::path destino = papelera / "files" / libre;
    if (escrito && existe(destino)) {  // uno huérfano, sin su .trashinfo: no se pisa
      ::unlink(rutaInfo.c_str());
      continue;
    }
    // Otra unidad (EXDEV) no cabe en la Papelera de la carpeta del usuario.
    if (!escrito || ::rename(origen.c_str(), destino.c_str()) != 0) {
      ::unlink(rutaInfo.c_str());
      return false;
    }
    return true;
  }
  return false;
}

}  // namespace

namespace anfitrion {

void ponerPaqueteCargado(std::string ruta) {
  paqueteCargado() = std::move(ruta);
}

}  // namespace anfitrion

namespace interno {

bool crearCarpetasPrivadas(const fs::path& carpeta) {
  fs::path hecha;
  for (const fs::path& parte : carpeta) {
    hecha /= parte;
    if (::mkdir(hecha.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  std::error_code ec;
  return fs::is_directory(carpeta, ec);
}

}  // namespace interno

std::string carpetaHome() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') return home;
  const passwd* pw = ::getpwuid(::getuid());
  return pw != nullptr && pw->pw_dir != nullptr ? pw->pw_dir : "/";
}

std::string rutaPaqueteCargado() {
  return paqueteCargado();
}

std::string carpetaRecursosPaquete() {
  const std::string& paquete = paqueteCargado();
  return paquete.empty() ? std::string() : (fs::path(paquete) / "Contents" / "Resources").string();
}

bool existeArchivo(const std::string& ruta) {
  std::error_code ec;
  return !ruta.empty() && fs::exists(ruta, ec);
}

bool crearCarpeta(const std::string& ruta) {
  // Como mkdir: ni los padres que falten ni lo que ya exista, sea carpeta o archivo.
  return !ruta.empty() && ::mkdir(ruta.c_str(), 0777) == 0;
}

std::optional<Diccionario> leerDiccionarioDeArchivo(const std::string& ruta) {
  Diccionario d;
  if (interno::leerDiccionario(ruta, d) != interno::ResultadoLectura::leido) return std::nullopt;
  return d;
}

bool escribirDiccionarioAtomico(const std::string& ruta, const Diccionario& d) {
  std::optional<std::string> bytes = interno::serializarLista(Valor::diccionario(d));
  return !ruta.empty() && bytes && interno::escribirAtomico(ruta, *bytes);
}

int ejecutarTarea(const std::string& ruta, const std::vector<std::string>& argumentos) {
  // launchd no está: su orden se traduce al gestor de servicios de la sesión.
  if (ruta == "/bin/launchctl") return interno::correrLaunchctl(argumentos);
  pid_t pid = 0;
  if (int r = interno::lanzarPrograma(ruta, argumentos, false, pid); r != 0) {
    throw ExcepcionToolkit("no se pudo lanzar la tarea " + ruta + ": " + std::strerror(r));
  }
  int estado = 0;
  while (::waitpid(pid, &estado, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  // Como el estado de fin de una tarea: el código de salida, o la señal que la mató.
  if (WIFSIGNALED(estado)) return WTERMSIG(estado);
  return WEXITSTATUS(estado);
}

std::optional<std::vector<RegistroProceso>> procesosDeUsuario(unsigned uid) {
  DIR* d = ::opendir("/proc");
  if (d == nullptr) return std::nullopt;
  std::vector<RegistroProceso> lista;
  while (const dirent* e = ::readdir(d)) {
    int pid = 0;
    const char* fin = e->d_name + std::strlen(e->d_name);
    auto [resto, error] = std::from_chars(e->d_name, fin, pid);
    if (error != std::errc() || resto != fin || pid <= 0) continue;
    // Uno que acaba entre listar y leer simplemente no está.
    if (auto r = registroDe(pid, uid)) lista.push_back(*r);
  }
  ::closedir(d);
  std::ranges::sort(lista, {}, &RegistroProceso::pid);
  return lista;
}

unsigned idUsuarioReal() {
  return ::getuid();
}

int mandarSenal(int pid, int senal) {
  // kill con 0 o un negativo nombraría grupos de procesos enteros, no un proceso.
  if (pid <= 0) return -1;
  return ::kill(pid, senal) == 0 ? 0 : -1;
}

bool lanzarAplicacion(const std::string& ruta) {
  std::optional<UrlArchivo> url = urlDeRuta(ruta.data(), ruta.size(), true);
  return url && abrirUrl(*url) == 0;
}

bool reciclar(const std::string& carpeta, const std::vector<std::string>& nombres) {
  const fs::path papelera = carpetaPapelera();
  if (!interno::crearCarpetasPrivadas(papelera / "files") ||
      !interno::crearCarpetasPrivadas(papelera / "info")) {
    return false;
  }
  bool todos = true;
  for (const std::string& nombre : nombres) {
    todos = reciclarUno(carpeta, nombre, papelera) && todos;
  }
  return todos;
}

double versionToolkit() {
  return 949.0;
}

}  // namespace plataforma
