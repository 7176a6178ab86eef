// Listas de propiedades en disco: conversión entre los nodos de libplist y Valor, lectura de
// archivos (XML o binario), la forma en que se escriben y la escritura atómica.
#include <fcntl.h>
#include <plist/plist.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>

#include "almacen_preferencias.h"
#include "escritura_aparte.h"
#include "profundidad_lista.h"
#include "texto_lista.h"

namespace plataforma::interno {
namespace {

struct LiberarNodo {
  void operator()(void* n) const { plist_free(n); }
};
using Nodo = std::unique_ptr<void, LiberarNodo>;

// Lo que libplist reserva para quien llama (claves, iteradores) se libera con free().
struct LiberarC {
  void operator()(void* p) const { std::free(p); }
};

std::optional<Valor> desdeNodo(plist_t n);

Valor enteroDesdeNodo(plist_t n) {
  std::uint64_t u = 0;
  plist_get_uint_val(n, &u);
  // libplist guarda <integer> en 64 bits con complemento a dos, así que -1 llega como 2^64-1.
  // Sólo un número sin signo mayor que INT64_MAX queda marcado como de 128 bits, y esa marca se
  // nota al compararlo con un nodo corriente del mismo valor. Ése no cabe: se lee como real.
  if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    Nodo corriente(plist_new_uint(u));
    if (!plist_compare_node_value(n, corriente.get())) {
      return Valor::real(static_cast<double>(u));
    }
  }
  return Valor::entero(static_cast<std::int64_t>(u));
}

Valor fechaDesdeNodo(plist_t n) {
  std::int32_t segundos = 0, micros = 0;
  plist_get_date_val(n, &segundos, &micros);
  // libplist da la parte entera truncada y la fracción sin signo (entre -1 y 0 no hay signo).
  double fraccion = micros / 1e6;
  return Valor::fecha(Fecha{segundos < 0 ? segundos - fraccion : segundos + fraccion});
}

// Al leer, la misma regla que al escribir: lo que no es UTF-8 (bytes sueltos en los textos ASCII
// de una lista binaria, como el 0xFF que deja arreglarNulos por un NUL, o en un XML) se lee ya
// con U+FFFD, como se escribiría.
std::string segunRegla(std::string s) {
  return formaDe(s) == FormaTexto::arreglar ? arreglado(s) : std::move(s);
}

Valor cadenaDesdeNodo(plist_t n) {
  std::uint64_t largo = 0;
  const char* p = plist_get_string_ptr(n, &largo);
  return Valor::cadena(p == nullptr ? std::string() : segunRegla(std::string(p, largo)));
}

Valor datosDesdeNodo(plist_t n) {
  std::uint64_t largo = 0;
  const char* p = plist_get_data_ptr(n, &largo);
  if (p == nullptr) return Valor::datos({});  // un <data> vacío no tiene búfer ni largo
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(p);
  return Valor::datos(Datos(bytes, bytes + largo));
}

std::optional<Valor> arregloDesdeNodo(plist_t n) {
  plist_array_iter iter = nullptr;
  plist_array_new_iter(n, &iter);
  std::unique_ptr<void, LiberarC> guarda(iter);
  Arreglo a;
  a.reserve(plist_array_get_size(n));
  for (;;) {
    plist_t elemento = nullptr;
    plist_array_next_item(n, iter, &elemento);
    if (elemento == nullptr) return Valor::arreglo(std::move(a));
    std::optional<Valor> v = desdeNodo(elemento);
    if (!v) return std::nullopt;
    a.push_back(std::move(*v));
  }
}

std::optional<Valor> diccionarioDesdeNodo(plist_t n) {
  plist_dict_iter iter = nullptr;
  plist_dict_new_iter(n, &iter);
  std::unique_ptr<void, LiberarC> guarda(iter);
  Diccionario d;
  for (;;) {
    char* clave = nullptr;
    plist_t valor = nullptr;
    // Sin ningún NUL ya en las claves (arreglarNulos), libplist no aborta al darlas.
    plist_dict_next_item(n, iter, &clave, &valor);
    std::unique_ptr<char, LiberarC> guardaClave(clave);
    if (valor == nullptr) return Valor::diccionario(std::move(d));
    std::optional<Valor> v = desdeNodo(valor);
    if (!v || clave == nullptr) return std::nullopt;
    d.insert_or_assign(segunRegla(clave), std::move(*v));
  }
}

// Un tipo que Valor no tiene (UID de archivos con claves, nodos sueltos) invalida la lista
// entera: leerla a medias y reescribirla perdería datos sin aviso.
std::optional<Valor> desdeNodo(plist_t n) {
  switch (plist_get_node_type(n)) {
    case PLIST_BOOLEAN: {
      std::uint8_t b = 0;
      plist_get_bool_val(n, &b);
      return Valor::booleano(b != 0);
    }
    case PLIST_UINT:
      return enteroDesdeNodo(n);
    case PLIST_REAL: {
      double x = 0;
      plist_get_real_val(n, &x);
      return Valor::real(x);
    }
    case PLIST_STRING:
      return cadenaDesdeNodo(n);
    case PLIST_DATE:
      return fechaDesdeNodo(n);
    case PLIST_DATA:
      return datosDesdeNodo(n);
    case PLIST_ARRAY:
      return arregloDesdeNodo(n);
    case PLIST_DICT:
      return diccionarioDesdeNodo(n);
    default:
      return std::nullopt;
  }
}

plist_t nodoFecha(const Fecha& f) {
  // libplist sólo admite segundos de 32 bits (1933..2069); fuera de eso se satura. Su XML guarda
  // la fecha al segundo: la fracción sólo sobrevive en listas binarias.
  constexpr double minimo = std::numeric_limits<std::int32_t>::min();
  constexpr double maximo = std::numeric_limits<std::int32_t>::max();
  double x = std::isfinite(f.segundos) ? std::clamp(f.segundos, minimo, maximo) : 0.0;
  double entero = std::trunc(x);
  auto micros = static_cast<std::int32_t>(std::lround((x - entero) * 1e6));
  if (micros == 1000000 || micros == -1000000) {
    entero += micros > 0 ? 1 : -1;
    micros = 0;
  }
  return plist_new_date(static_cast<std::int32_t>(entero), micros);
}

// Los nodos de libplist de un valor, para escribirlo. Nulo si pasa de profundidadMaxima: lo que
// se escribe ha de poder leerse. Anota si algún texto obliga a la forma binaria.
class HaciaNodos {
 public:
  plist_t nodo(const Valor& v, std::size_t nivel = 1);
  bool binaria() const { return binaria_; }

 private:
  plist_t arreglo(const Arreglo& a, std::size_t nivel);
  plist_t diccionario(const Diccionario& d, std::size_t nivel);
  const char* texto(const std::string& s, std::string& arreglo);

  bool binaria_ = false;
};

plist_t HaciaNodos::arreglo(const Arreglo& a, std::size_t nivel) {
  Nodo n(plist_new_array());
  for (const Valor& e : a) {
    plist_t hijo = nodo(e, nivel + 1);
    if (hijo == nullptr) return nullptr;
    plist_array_append_item(n.get(), hijo);
  }
  return n.release();
}

plist_t HaciaNodos::diccionario(const Diccionario& d, std::size_t nivel) {
  Nodo n(plist_new_dict());
  std::string arreglo;
  for (const auto& [clave, valor] : d) {
    plist_t hijo = nodo(valor, nivel + 1);
    if (hijo == nullptr) return nullptr;
    plist_dict_set_item(n.get(), texto(clave, arreglo), hijo);
  }
  return n.release();
}

// El texto tal como puede ir en la lista: arreglado en `arreglo` si no es UTF-8 o lleva un NUL.
const char* HaciaNodos::texto(const std::string& s, std::string& arreglo) {
  const std::string* t = &s;
  FormaTexto forma = formaDe(s);
  if (forma == FormaTexto::arreglar) {
    arreglo = arreglado(s);
    t = &arreglo;
    forma = formaDe(arreglo);
  }
  if (forma == FormaTexto::binaria) binaria_ = true;
  return t->c_str();
}

plist_t nodoDatos(const Datos& d) {
  if (d.empty()) return plist_new_data("", 0);
  return plist_new_data(reinterpret_cast<const char*>(d.data()), d.size());
}

plist_t HaciaNodos::nodo(const Valor& v, std::size_t nivel) {
  switch (v.tipo()) {
    case Valor::Tipo::booleano:
      return plist_new_bool(*v.comoBooleano());
    // Un nodo corriente de 64 bits se escribe con signo: -1 sale como <integer>-1</integer>.
    case Valor::Tipo::entero:
      return plist_new_uint(static_cast<std::uint64_t>(*v.comoEntero()));
    case Valor::Tipo::real:
      return plist_new_real(*v.comoReal());
    case Valor::Tipo::cadena: {
      std::string arreglo;
      return plist_new_string(texto(*v.comoCadena(), arreglo));
    }
    case Valor::Tipo::fecha:
      return nodoFecha(*v.comoFecha());
    case Valor::Tipo::datos:
      return nodoDatos(*v.comoDatos());
    case Valor::Tipo::arreglo:
      return nivel > profundidadMaxima ? nullptr : arreglo(*v.comoArreglo(), nivel);
    case Valor::Tipo::diccionario:
      return nivel > profundidadMaxima ? nullptr : diccionario(*v.comoDiccionario(), nivel);
  }
  return plist_new_dict();
}

IdentidadArchivo identidadDeStat(const struct stat& st) {
  IdentidadArchivo id;
  id.dispositivo = st.st_dev;
  id.nodo = st.st_ino;
  id.tamano = static_cast<std::uint64_t>(st.st_size);
  id.modificadoNs = std::int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
  id.cambiadoNs = std::int64_t{st.st_ctim.tv_sec} * 1000000000 + st.st_ctim.tv_nsec;
  id.existe = true;
  return id;
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// plist_from_memory admite como mucho 2^32-1 bytes; más que eso no es una lista que leamos.
bool leerTodo(int fd, std::string& bytes) {
  char bloque[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd, bloque, sizeof bloque);
    if (n == 0) return true;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || bytes.size() + n > std::numeric_limits<std::uint32_t>::max()) return false;
    bytes.append(bloque, static_cast<std::size_t>(n));
  }
}

}  // namespace

IdentidadArchivo identidadDe(const std::filesystem::path& ruta) {
  struct stat st {};
  if (::stat(ruta.c_str(), &st) != 0) return {};
  return identidadDeStat(st);
}

std::optional<Valor> analizarLista(std::string_view bytes) {
  std::string arreglados;
  if (!arreglarNulos(bytes, arreglados)) return std::nullopt;
  if (!arreglados.empty()) bytes = arreglados;
  if (bytes.empty() || bytes.size() > std::numeric_limits<std::uint32_t>::max() ||
      !profundidadAdmisible(bytes)) {
    return std::nullopt;
  }
  plist_t raiz = nullptr;
  plist_from_memory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &raiz);
  if (raiz == nullptr) return std::nullopt;
  Nodo guarda(raiz);
  return desdeNodo(raiz);
}

std::optional<std::string> serializarLista(const Valor& v) {
  HaciaNodos hacia;
  Nodo raiz(hacia.nodo(v));
  if (!raiz) return std::nullopt;
  char* bytes = nullptr;
  std::uint32_t largo = 0;
  hacia.binaria() ? plist_to_bin(raiz.get(), &bytes, &largo)
                  : plist_to_xml(raiz.get(), &bytes, &largo);
  std::optional<std::string> r;
  if (bytes != nullptr) r.emplace(bytes, largo);
  hacia.binaria() ? plist_to_bin_free(bytes) : plist_to_xml_free(bytes);
  return r;
}

ResultadoLectura leerDiccionario(const std::filesystem::path& ruta, Diccionario& salida,
                                 IdentidadArchivo& identidad) {
  salida.clear();
  identidad = {};
  Descriptor archivo(::open(ruta.c_str(), O_RDONLY | O_CLOEXEC));
  if (archivo.fd() < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return ResultadoLectura::ausente;
    // Existe pero no se deja leer: se trata como ilegible para apartarlo, nunca pisarlo.
    identidad = identidadDe(ruta);
    return ResultadoLectura::ilegible;
  }
  struct stat st {};
  if (::fstat(archivo.fd(), &st) != 0) return ResultadoLectura::ilegible;
  identidad = identidadDeStat(st);
  std::string bytes;
  if (!S_ISREG(st.st_mode) || !leerTodo(archivo.fd(), bytes)) return ResultadoLectura::ilegible;
  std::optional<Valor> lista = analizarLista(bytes);
  Diccionario* d = lista ? lista->comoDiccionario() : nullptr;
  if (d == nullptr) return ResultadoLectura::ilegible;
  salida = std::move(*d);
  return ResultadoLectura::leido;
}

ResultadoLectura leerDiccionario(const std::filesystem::path& ruta, Diccionario& salida) {
  IdentidadArchivo descartada;
  return leerDiccionario(ruta, salida, descartada);
}

bool sincronizarCarpeta(const std::filesystem::path& carpeta) {
  Descriptor d(::open(carpeta.empty() ? "." : carpeta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return d.fd() >= 0 && ::fsync(d.fd()) == 0;
}

bool carpetaEscribible(const std::filesystem::path& carpeta) {
  struct stat st {};
  if (::stat(carpeta.empty() ? "." : carpeta.c_str(), &st) != 0) return false;
  if ((st.st_mode & S_IWUSR) != 0) return true;
  errno = EACCES;
  return false;
}

bool escribirAtomico(const std::filesystem::path& ruta, std::string_view bytes) {
  if (!carpetaEscribible(ruta.parent_path()) ||
      !escribirAparte(ruta, bytes, sufijoTemporal, 0600, true)) {
    return false;
  }
  // El renombrado ya es visible y atómico; el volcado de la carpeta sólo lo hace durar ante un
  // corte de luz, así que su fallo no deshace la escritura.
  sincronizarCarpeta(ruta.parent_path());
  return true;
}

}  // namespace plataforma::interno
