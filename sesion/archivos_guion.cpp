#include "archivos_guion.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <optional>
#include <random>
#include <tuple>
#include <utility>
#include <vector>

namespace sesion::archivos {
namespace {

namespace fs = std::filesystem;

std::atomic<Resolucion> modo{Resolucion::bajoLaRaiz};

// Los saltos de enlace que sigue el núcleo antes de rendirse (ELOOP).
constexpr int maximoSaltos = 40;

class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(Descriptor&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& o) noexcept {
    std::swap(fd_, o.fd_);
    return *this;
  }
  // Cerrar no pisa el errno del fallo que se está devolviendo.
  ~Descriptor() {
    int e = errno;
    if (fd_ >= 0) ::close(fd_);
    errno = e;
  }
  int fd() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  // Un archivo escrito sólo vale si también se cierra bien.
  bool cerrar() { return ::close(std::exchange(fd_, -1)) == 0; }

 private:
  int fd_ = -1;
};

// La raíz, si la ruta cabe detrás de ella en PATH_MAX: el mundo nombra sus archivos por la ruta
// entera (al deshacerse, por ejemplo), y una que no cabe no la podría quitar.
Descriptor abrirRaiz(const fs::path& raiz, const std::string& ruta) {
  if (raiz.native().size() + 1 + ruta.size() >= PATH_MAX) {
    errno = ENAMETOOLONG;
    return {};
  }
  return Descriptor(::open(raiz.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

std::vector<std::string> dividir(const std::string& ruta) {
  std::vector<std::string> partes;
  for (std::size_t i = 0; i < ruta.size();) {
    std::size_t fin = std::min(ruta.find('/', i), ruta.size());
    if (fin > i) partes.push_back(ruta.substr(i, fin - i));
    i = fin + 1;
  }
  return partes;
}

// La carpeta y el último nombre ("Users/ana/a/b" → "Users/ana/a", "b").
std::pair<std::string, std::string> separar(const std::string& ruta) {
  std::size_t corte = ruta.rfind('/');
  if (corte == std::string::npos) return {"", ruta};
  return {ruta.substr(0, corte), ruta.substr(corte + 1)};
}

// Carpeta a carpeta, sin seguir ningún enlace: el camino de los núcleos sin openat2.
Descriptor abrirPorPartes(int raiz, const std::string& ruta, int banderas) {
  std::vector<std::string> partes = dividir(ruta);
  Descriptor actual;
  int carpeta = raiz;
  for (std::size_t i = 0; i < partes.size(); ++i) {
    const std::string& parte = partes[i];
    if (parte == "..") {
      errno = EXDEV;
      return {};
    }
    const bool ultima = i + 1 == partes.size();
    const int b = (ultima ? banderas : O_PATH | O_DIRECTORY) | O_NOFOLLOW | O_CLOEXEC;
    Descriptor siguiente(::openat(carpeta, parte.c_str(), b));
    struct stat st {};
    if (!siguiente) {
      // Un enlace donde se esperaba una carpeta da ENOTDIR: se dice que es un enlace.
      int e = errno;
      if (e == ENOTDIR && ::fstatat(carpeta, parte.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
          S_ISLNK(st.st_mode)) {
        e = ELOOP;
      }
      errno = e;
      return {};
    }
    // Con O_PATH y O_NOFOLLOW se abre el propio enlace: tampoco vale.
    if (ultima && (banderas & O_PATH) != 0 &&
        (::fstat(siguiente.fd(), &st) != 0 || S_ISLNK(st.st_mode))) {
      errno = ELOOP;
      return {};
    }
    actual = std::move(siguiente);
    carpeta = actual.fd();
  }
  return actual;
}

// Abre la ruta sin salir de la raíz: los enlaces que se quedan dentro se siguen, uno absoluto o
// uno que sube por encima de la raíz no (EXDEV).
Descriptor abrirBajo(int raiz, const std::string& ruta, int banderas) {
  if (resolucion() == Resolucion::bajoLaRaiz) {
    open_how como{};
    como.flags = static_cast<std::uint64_t>(banderas | O_CLOEXEC);
    como.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    // EAGAIN: un «..» coincidió con un cambio de nombres y el núcleo no pudo asegurar la raíz.
    for (int intento = 0; intento < 8; ++intento) {
      int fd = static_cast<int>(::syscall(SYS_openat2, raiz, ruta.c_str(), &como, sizeof como));
      if (fd >= 0) return Descriptor(fd);
      if (errno != EAGAIN) break;
    }
    if (errno != ENOSYS) return {};
    fijarResolucion(Resolucion::porPartes);
  }
  return abrirPorPartes(raiz, ruta, banderas);
}

Descriptor abrirCarpeta(int raiz, const std::string& ruta) {
  return ruta.empty() ? Descriptor(::fcntl(raiz, F_DUPFD_CLOEXEC, 0))
                      : abrirBajo(raiz, ruta, O_PATH | O_DIRECTORY);
}

std::optional<std::string> leerEnlace(int carpeta, const std::string& nombre) {
  char destino[PATH_MAX];
  ssize_t n = ::readlinkat(carpeta, nombre.c_str(), destino, sizeof destino);
  if (n < 0 || static_cast<std::size_t>(n) == sizeof destino) return std::nullopt;
  return std::string(destino, static_cast<std::size_t>(n));
}

// Como mkstemp, pero bajo el descriptor de la carpeta: O_EXCL nunca abre uno que ya estaba.
Descriptor crearTemporal(int carpeta, std::string& nombre) {
  static constexpr char letras[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  thread_local std::mt19937_64 azar{std::random_device{}()};
  for (int intento = 0; intento < 100; ++intento) {
    nombre = ".vadrilo-guion-";
    for (int i = 0; i < 6; ++i) nombre += letras[azar() % (sizeof letras - 1)];
    int fd = ::openat(carpeta, nombre.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      0666);
    if (fd >= 0) return Descriptor(fd);
    if (errno != EEXIST) return {};
  }
  return {};
}

bool escribirTodo(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

Resolucion resolucion() {
  return modo.load();
}

void fijarResolucion(Resolucion r) {
  modo.store(r);
}

bool escribir(const fs::path& raiz, const std::string& ruta, std::string_view bytes) {
  Descriptor r = abrirRaiz(raiz, ruta);
  std::vector<std::string> partes = dividir(ruta);
  if (!r || partes.empty()) return false;
  // Las carpetas que falten, una a una, cada una abierta de nuevo bajo la raíz: mkdirat no sigue
  // un enlace que ya ocupe el nombre, y abrirla después no sale de la raíz.
  std::string camino;
  Descriptor carpeta;
  int fd = r.fd();
  for (std::size_t i = 0; i + 1 < partes.size(); ++i) {
    ::mkdirat(fd, partes[i].c_str(), 0777);  // si ya está, o no se puede, lo dice la apertura
    camino += (camino.empty() ? "" : "/") + partes[i];
    carpeta = abrirBajo(r.fd(), camino, O_PATH | O_DIRECTORY);
    if (!carpeta) return false;
    fd = carpeta.fd();
  }
  // Un enlace en el último nombre se sigue como lo haría open(): desde su carpeta y sin salir de
  // la raíz; el archivo que se escribe es aquel al que lleva.
  std::string nombre = partes.back();
  struct stat st {};
  bool existe = false;
  for (int saltos = 0;; ++saltos) {
    if (::fstatat(fd, nombre.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) return false;
      break;
    }
    if (!S_ISLNK(st.st_mode)) {
      existe = true;
      break;
    }
    if (resolucion() == Resolucion::porPartes || saltos == maximoSaltos) return false;
    std::optional<std::string> destino = leerEnlace(fd, nombre);
    if (!destino || destino->empty() || destino->front() == '/') return false;
    std::tie(camino, nombre) = separar(camino.empty() ? *destino : camino + "/" + *destino);
    if (nombre.empty() || nombre == "." || nombre == "..") return false;
    carpeta = abrirCarpeta(r.fd(), camino);
    if (!carpeta) return false;
    fd = carpeta.fd();
  }
  // Lo que el usuario no podía escribir en su sitio tampoco se sustituye.
  if (existe && (!S_ISREG(st.st_mode) || ::faccessat(fd, nombre.c_str(), W_OK, AT_EACCESS) != 0)) {
    return false;
  }
  std::string temporal;
  Descriptor archivo = crearTemporal(fd, temporal);
  if (!archivo) return false;
  // El sustituto conserva los permisos del archivo (un ejecutable sigue siéndolo).
  bool bien = (!existe || ::fchmod(archivo.fd(), st.st_mode & 07777) == 0) &&
              escribirTodo(archivo.fd(), bytes) && ::fsync(archivo.fd()) == 0 && archivo.cerrar() &&
              ::renameat(fd, temporal.c_str(), fd, nombre.c_str()) == 0;
  if (!bien) ::unlinkat(fd, temporal.c_str(), 0);
  return bien;
}

bool borrar(const fs::path& raiz, const std::string& ruta) {
  Descriptor r = abrirRaiz(raiz, ruta);
  if (!r) return false;
  auto [camino, nombre] = separar(ruta);
  Descriptor carpeta = abrirCarpeta(r.fd(), camino);
  if (!carpeta || nombre.empty()) return false;
  return ::unlinkat(carpeta.fd(), nombre.c_str(), 0) == 0 ||
         (errno == EISDIR && ::unlinkat(carpeta.fd(), nombre.c_str(), AT_REMOVEDIR) == 0);
}

bool cambiarPermisos(const fs::path& raiz, const std::string& ruta, bool soloLectura) {
  Descriptor r = abrirRaiz(raiz, ruta);
  if (!r) return false;
  Descriptor f = abrirBajo(r.fd(), ruta, O_PATH);
  if (!f) return false;
  // Un descriptor O_PATH no admite fchmod: se cambia por su nombre en /proc, que es él mismo.
  const std::string propio = "/proc/self/fd/" + std::to_string(f.fd());
  return ::chmod(propio.c_str(), soloLectura ? 0500 : 0700) == 0;
}

Lectura leer(const fs::path& raiz, const std::string& ruta, std::string& bytes) {
  bytes.clear();
  Descriptor r = abrirRaiz(raiz, ruta);
  if (!r) return Lectura::fallida;
  Descriptor f = abrirBajo(r.fd(), ruta, O_RDONLY);
  if (!f) return errno == ENOENT || errno == ENOTDIR ? Lectura::ausente : Lectura::fallida;
  struct stat st {};
  if (::fstat(f.fd(), &st) != 0 || !S_ISREG(st.st_mode)) return Lectura::fallida;
  char trozo[65536];
  for (;;) {
    ssize_t n = ::read(f.fd(), trozo, sizeof trozo);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Lectura::fallida;
    if (n == 0) return Lectura::leida;
    bytes.append(trozo, static_cast<std::size_t>(n));
  }
}

}  // namespace sesion::archivos
