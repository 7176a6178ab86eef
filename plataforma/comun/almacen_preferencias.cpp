#include "almacen_preferencias.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace plataforma::interno {
namespace {

namespace fs = std::filesystem;

// Cerrojo exclusivo con flock sobre la carpeta que contiene el archivo. Sobre la carpeta y no
// sobre el archivo porque éste se sustituye por renombrado en cada escritura (un cerrojo sobre
// él guardaría la versión vieja) y así no se dejan archivos de cerrojo entre las preferencias.
// flock pertenece a la descripción de archivo abierta: excluye entre procesos y también entre
// dos almacenes del mismo proceso, al contrario que fcntl, cuyos cerrojos son del proceso.
// El núcleo lo suelta solo si el proceso muere.
class Cerrojo {
 public:
  explicit Cerrojo(const fs::path& carpeta)
      : fd_(::open(carpeta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ < 0) return;
    int r;
    do {
      r = ::flock(fd_, LOCK_EX);
    } while (r != 0 && errno == EINTR);
    if (r != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~Cerrojo() {
    if (fd_ >= 0) ::close(fd_);
  }
  Cerrojo(const Cerrojo&) = delete;
  Cerrojo& operator=(const Cerrojo&) = delete;
  bool tomado() const { return fd_ >= 0; }

 private:
  int fd_;
};

// Aplica las claves sucias sobre lo recién leído; responde si algo cambió de verdad.
bool aplicar(const std::map<std::string, std::optional<Valor>, std::less<>>& sucias,
             Diccionario& d) {
  bool cambio = false;
  for (const auto& [clave, valor] : sucias) {
    auto it = d.find(clave);
    if (!valor) {
      if (it == d.end()) continue;
      d.erase(it);
    } else if (it == d.end()) {
      d.emplace(clave, *valor);
    } else if (it->second == *valor) {
      continue;
    } else {
      it->second = *valor;
    }
    cambio = true;
  }
  return cambio;
}

bool renombrarSinPisar(const fs::path& origen, const fs::path& destino) {
  if (::renameat2(AT_FDCWD, origen.c_str(), AT_FDCWD, destino.c_str(), RENAME_NOREPLACE) == 0) {
    return true;
  }
  if (errno != EINVAL && errno != ENOSYS) return false;
  // Sistema de archivos sin RENAME_NOREPLACE: bajo el cerrojo nadie más aparta, basta mirar.
  struct stat st {};
  if (::lstat(destino.c_str(), &st) == 0) {
    errno = EEXIST;
    return false;
  }
  return ::rename(origen.c_str(), destino.c_str()) == 0;
}

}  // namespace

AlmacenPreferencias::AlmacenPreferencias(std::filesystem::path carpeta, std::string idHost)
    : carpeta_(std::move(carpeta)), idHost_(std::move(idHost)) {}

std::filesystem::path AlmacenPreferencias::rutaArchivo(const Dominio& d) const {
  std::string nombre(d.aplicacion);
  if (!d.hostActual) return carpeta_ / (nombre + ".plist");
  return carpeta_ / "ByHost" / (nombre + "." + idHost_ + ".plist");
}

AlmacenPreferencias::Cache& AlmacenPreferencias::entrada(const Dominio& d) {
  auto it = caches_.find(d);
  if (it != caches_.end()) return it->second;
  it = caches_.emplace(ClaveDominio{std::string(d.aplicacion), d.hostActual}, Cache{}).first;
  it->second.ruta = rutaArchivo(d);
  return it->second;
}

AlmacenPreferencias::Cache& AlmacenPreferencias::cache(const Dominio& d) {
  Cache& c = entrada(d);
  if (!c.cargado) cargar(c);
  return c;
}

void AlmacenPreferencias::cargar(Cache& c) {
  // Un archivo ilegible se ve vacío; se aparta al escribir, no al leer.
  if (leerDiccionario(c.ruta, c.valores, c.identidad) != ResultadoLectura::ausente) {
    ++contadores_.lecturas;
  }
  c.cargado = true;
}

const Valor* AlmacenPreferencias::mirar(const Dominio& d, std::string_view clave) {
  const Cache& c = cache(d);
  auto it = c.valores.find(clave);
  return it == c.valores.end() ? nullptr : &it->second;
}

std::optional<Valor> AlmacenPreferencias::copiar(const Dominio& d, std::string_view clave) {
  if (const Valor* v = mirar(d, clave)) return *v;
  return std::nullopt;
}

void AlmacenPreferencias::poner(const Dominio& d, std::string_view clave,
                                std::optional<Valor> valor) {
  Cache& c = cache(d);
  auto it = c.valores.find(clave);
  if (valor) {
    if (it != c.valores.end() && it->second == *valor) return;
    c.valores.insert_or_assign(std::string(clave), *valor);
  } else {
    if (it == c.valores.end()) return;
    c.valores.erase(it);
  }
  c.sucias.insert_or_assign(std::string(clave), std::move(valor));
}

std::vector<std::string> AlmacenPreferencias::claves(const Dominio& d) {
  const Cache& c = cache(d);
  std::vector<std::string> lista;
  lista.reserve(c.valores.size());
  for (const auto& par : c.valores) lista.push_back(par.first);
  return lista;
}

bool AlmacenPreferencias::sincronizar(const Dominio& d) {
  Cache& c = entrada(d);
  if (c.sucias.empty()) return recoger(c);
  // Una escritura que falla puede dejar restos: la siguiente los vuelve a buscar.
  if (!escribirSucias(c)) {
    sinHuerfanos_.clear();
    return false;
  }
  return true;
}

// Sin cambios propios. Si el archivo es el mismo que leímos o escribimos, no se toca nada. Si
// cambió, se recarga ya (no en la próxima lectura): lo que se ve queda fijado al sincronizar y
// las escrituras ajenas posteriores siguen invisibles hasta la siguiente sincronización.
bool AlmacenPreferencias::recoger(Cache& c) {
  if (!c.cargado || identidadDe(c.ruta) == c.identidad) return true;
  cargar(c);
  return true;
}

// Todo se hace sobre el destino de escritura (el archivo al que lleva un enlace) y bajo el
// cerrojo de su carpeta, que es donde se crea el temporal y donde se renombra.
bool AlmacenPreferencias::escribirSucias(Cache& c) {
  std::error_code error;
  fs::create_directories(c.ruta.parent_path(), error);
  if (error) return false;
  const fs::path ruta = destinoDeEscritura(c.ruta);
  Cerrojo cerrojo(ruta.parent_path());
  if (!cerrojo.tomado()) return false;
  if (sinHuerfanos_.insert(ruta).second) {
    quitarTemporalesHuerfanos(ruta);
    ++contadores_.limpiezas;
  }
  Diccionario resultado;
  ResultadoLectura leido = leerDiccionario(ruta, resultado, c.identidad);
  if (leido != ResultadoLectura::ausente) ++contadores_.lecturas;
  bool cambio = aplicar(c.sucias, resultado);
  bool bien = leido != ResultadoLectura::ilegible || apartar(ruta);
  if (bien && (cambio || leido == ResultadoLectura::ilegible)) bien = volcar(ruta, resultado);
  // Aun sin poder escribir, lo visible pasa a ser el archivo actual más los cambios pendientes.
  c.valores = std::move(resultado);
  if (!bien) return false;
  c.identidad = identidadDe(ruta);
  c.sucias.clear();
  return true;
}

void (*alCambiarArchivoDePreferencias)() = nullptr;

namespace {
void anotarCambioDeArchivo() {
  if (alCambiarArchivoDePreferencias != nullptr) alCambiarArchivoDePreferencias();
}
}  // namespace

bool AlmacenPreferencias::volcar(const std::filesystem::path& ruta, Diccionario& resultado) {
  if (resultado.empty()) {
    if (!carpetaEscribible(ruta.parent_path())) return false;
    if (::unlink(ruta.c_str()) != 0) return errno == ENOENT;
    ++contadores_.escrituras;
    anotarCambioDeArchivo();
    sincronizarCarpeta(ruta.parent_path());
    return true;
  }
  Valor raiz = Valor::diccionario(std::move(resultado));
  std::optional<std::string> bytes = serializarLista(raiz);
  bool bien = bytes && escribirAtomico(ruta, *bytes);
  resultado = std::move(*raiz.comoDiccionario());
  if (bien) {
    ++contadores_.escrituras;
    anotarCambioDeArchivo();
  }
  return bien;
}

// Un archivo ilegible nunca se pisa: se renombra a <archivo>.ilegible, o .ilegible.2, .3...
// si ya hay otro apartado antes.
bool AlmacenPreferencias::apartar(const std::filesystem::path& ruta) {
  if (!carpetaEscribible(ruta.parent_path())) return false;
  for (int n = 1; n <= 1000; ++n) {
    fs::path destino = ruta;
    destino += n == 1 ? std::string(".ilegible") : ".ilegible." + std::to_string(n);
    if (renombrarSinPisar(ruta, destino)) {
      ++contadores_.apartados;
      anotarCambioDeArchivo();
      sincronizarCarpeta(ruta.parent_path());
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

}  // namespace plataforma::interno
