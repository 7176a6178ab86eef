/*
 * Converts property values leniently into numbers, booleans and path pieces, compares them, and
 * prints them as diagnostic text. The accessors read the kind stored in a Valor and report a
 * mismatch as an empty result, and the lenient readers try them in turn before falling back to
 * parsing a string. For printing, describir starts an empty string that anadir and its helpers
 * extend by appending, recursing through arrays and dictionaries.
 */
#include "plataforma/valores.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <ctime>

namespace plataforma {

std::optional<bool> Valor::comoBooleano() const {
  // The alternatives are picked by position: 0 is the boolean, 1 the integer and 2 the real.
  // Reordering them in contenido_ would break these accessors.
  if (const bool* b = std::get_if<0>(&contenido_)) return *b;
  return std::nullopt;
}

std::optional<double> Valor::comoReal() const {
  // Integers beyond 2^53 may round here, since a double cannot hold them all: 9007199254740993
  // becomes 9007199254740992.
  if (const std::int64_t* n = std::get_if<1>(&contenido_)) return static_cast<double>(*n);
  if (const double* x = std::get_if<2>(&contenido_)) return *x;
  return std::nullopt;
}

std::optional<std::int64_t> Valor::comoEntero() const {
  if (const std::int64_t* n = std::get_if<1>(&contenido_)) return *n;
  const double* x = std::get_if<2>(&contenido_);
  if (x == nullptr) return std::nullopt;
  // 2^63 es exacto en double; convertir fuera de [-2^63, 2^63) sería comportamiento indefinido.
  constexpr double limite = 9223372036854775808.0;
  if (!(*x >= -limite && *x < limite)) return std::nullopt;  // también descarta NaN
  // The cast drops the fraction towards zero, so 2.9 gives 2 and -2.9 gives -2.
  return static_cast<std::int64_t>(*x);
}

// Null means either that this is not a dictionary or that the key is absent. Otherwise the pointer
// refers to the entry inside this value, so it must not outlive that entry.
const Valor* Valor::en(std::string_view clave) const {
  const Diccionario* d = comoDiccionario();
  if (d == nullptr) return nullptr;
  auto it = d->find(clave);
  return it == d->end() ? nullptr : &it->second;
}

namespace {

bool igualSinMayusculas(std::string_view a, std::string_view b) {
  // The sizes are compared first because std::equal reads as many bytes from b as a has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

void anadirCadena(std::string& salida, std::string_view s) {
  salida += '"';
  for (char c : s) {
    switch (c) {
      case '"':
        salida += "\\\"";
        break;
      case '\\':
        salida += "\\\\";
        break;
      case '\n':
        salida += "\\n";
        break;
      case '\t':
        salida += "\\t";
        break;
      default:
        // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed and
        // would be escaped; as it is they pass through untouched. A byte 0x1b comes out as \x1b.
        if (static_cast<unsigned char>(c) < 0x20) {
          static constexpr char hex[] = "0123456789abcdef";
          salida += "\\x";
          salida += hex[(c >> 4) & 0xf];
          salida += hex[c & 0xf];
        } else {
          salida += c;
        }
    }
  }
  salida += '"';
}

// Las claves sencillas van sin comillas: se leen mejor y no hay ambigüedad posible.
bool claveSencilla(std::string_view clave) {
  if (clave.empty()) return false;
  for (char c : clave) {
    bool valida = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '_' || c == '.' || c == '-';
    if (!valida) return false;
  }
  return true;
}

void anadirReal(std::string& salida, double x) {
  if (std::isnan(x)) {
    salida += "nan";
    return;
  }
  char buf[64];
  // to_chars gives the shortest text that reads back as the same double, whatever the locale. So 3
  // is written "3" and then gains ".0", while "1e+30" and "inf" contain letters and stay as they
  // are.
  auto [fin, error] = std::to_chars(buf, buf + sizeof buf, x);
  std::string_view texto(buf, error == std::errc() ? fin - buf : 0);
  salida += texto;
  // Un real entero lleva ".0" para no confundirse con un entero al leer un diagnóstico.
  if (texto.find_first_not_of("-0123456789") == std::string_view::npos) salida += ".0";
}

void anadirFecha(std::string& salida, const Fecha& f) {
  constexpr double desde1970 = 978307200.0;
  char buf[40];
  std::tm partes{};
  // The bound keeps the conversion to time_t in range; NaN, infinities and larger values are
  // printed as raw seconds instead, such as fecha(1e+12).
  bool representable = std::isfinite(f.segundos) && std::fabs(f.segundos) < 1e11;
  // Zero seconds is 2001-01-01T00:00:00Z. Rounding down rather than towards zero keeps earlier
  // instants in their own second: -0.5 gives 2000-12-31T23:59:59Z.
  std::time_t t = representable ? static_cast<std::time_t>(std::floor(f.segundos + desde1970)) : 0;
  if (representable && gmtime_r(&t, &partes) != nullptr &&
      std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &partes) > 0) {
    salida += buf;
    return;
  }
  salida += "fecha(";
  anadirReal(salida, f.segundos);
  salida += ')';
}

void anadirDatos(std::string& salida, const Datos& d) {
  static constexpr char hex[] = "0123456789abcdef";
  salida += '<';
  for (std::uint8_t b : d) {
    salida += hex[b >> 4];
    salida += hex[b & 0xf];
  }
  salida += '>';
}

// Declared ahead because containers and their elements call each other.
void anadir(std::string& salida, const Valor& v);

void anadirArreglo(std::string& salida, const Arreglo& a) {
  salida += '[';
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (i > 0) salida += ", ";
    anadir(salida, a[i]);
  }
  salida += ']';
}

void anadirDiccionario(std::string& salida, const Diccionario& d) {
  salida += '{';
  bool primero = true;
  for (const auto& [clave, valor] : d) {
    if (!primero) salida += "; ";
    primero = false;
    if (claveSencilla(clave)) {
      salida += clave;
    } else {
      anadirCadena(salida, clave);
    }
    salida += " = ";
    anadir(salida, valor);
  }
  salida += '}';
}

void anadir(std::string& salida, const Valor& v) {
  switch (v.tipo()) {
    case Valor::Tipo::booleano:
      salida += *v.comoBooleano() ? "true" : "false";
      break;
    case Valor::Tipo::entero:
      salida += std::to_string(*v.comoEntero());
      break;
    case Valor::Tipo::real:
      anadirReal(salida, *v.comoReal());
      break;
    case Valor::Tipo::cadena:
      anadirCadena(salida, *v.comoCadena());
      break;
    case Valor::Tipo::fecha:
      anadirFecha(salida, *v.comoFecha());
      break;
    case Valor::Tipo::datos:
      anadirDatos(salida, *v.comoDatos());
      break;
    case Valor::Tipo::arreglo:
      anadirArreglo(salida, *v.comoArreglo());
      break;
    case Valor::Tipo::diccionario:
      anadirDiccionario(salida, *v.comoDiccionario());
      break;
  }
}

}  // namespace

std::string describir(const Valor& v) {
  std::string salida;
  anadir(salida, v);
  return salida;
}

// Reads the longest decimal prefix after any leading space and ignores the rest: " 12.5px" gives
// 12.5. Text with no digits there, such as "nan" or ".", gives 0.
double leerDecimal(std::string_view t) {
  std::size_t i = 0;
  while (i < t.size() && std::isspace(static_cast<unsigned char>(t[i]))) ++i;
  std::size_t inicio = i;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  std::size_t cifras = 0;
  for (; i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])); ++i) ++cifras;
  if (i < t.size() && t[i] == '.') {
    ++i;
    for (; i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])); ++i) ++cifras;
  }
  if (cifras == 0) return 0.0;
  // Un exponente sólo cuenta si lleva cifras detrás.
  std::size_t fin = i;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < t.size() && (t[j] == '+' || t[j] == '-')) ++j;
    std::size_t k = j;
    while (k < t.size() && std::isdigit(static_cast<unsigned char>(t[k]))) ++k;
    // For "2e+" no digit follows the sign, so fin stays before the "e" and the result is 2.
    if (k > j) fin = k;
  }
  std::string_view numero = t.substr(inicio, fin - inicio);
  // from_chars accepts a leading minus but not a plus.
  if (!numero.empty() && numero[0] == '+') numero.remove_prefix(1);
  double x = 0.0;
  // An out-of-range number leaves x untouched, so "1e999" returns 0.
  std::from_chars(numero.data(), numero.data() + numero.size(), x);
  return x;
}

double valorDoble(const Valor& v) {
  if (auto b = v.comoBooleano()) return *b ? 1.0 : 0.0;
  if (auto x = v.comoReal()) return *x;
  if (const std::string* s = v.comoCadena()) return leerDecimal(*s);
  return 0.0;
}

// Stricter than valorLogico: a real, or a string other than these four words, gives no answer, so
// the caller can tell an unusable preference from a false one. Spaces are not trimmed.
std::optional<bool> booleanoDePreferencia(const Valor& v) {
  if (auto b = v.comoBooleano()) return b;
  if (v.tipo() == Valor::Tipo::entero) return *v.comoEntero() != 0;
  if (const std::string* s = v.comoCadena()) {
    if (igualSinMayusculas(*s, "true") || igualSinMayusculas(*s, "yes")) return true;
    if (igualSinMayusculas(*s, "false") || igualSinMayusculas(*s, "no")) return false;
  }
  return std::nullopt;
}

bool valorLogico(const Valor& v) {
  if (auto b = v.comoBooleano()) return *b;
  if (auto x = v.comoReal()) return *x != 0.0;
  const std::string* s = v.comoCadena();
  if (s == nullptr) return false;
  std::size_t i = 0;
  while (i < s->size() && std::isspace(static_cast<unsigned char>((*s)[i]))) ++i;
  // After the sign and leading zeros, one character decides: "007" reaches 7 and is true, "0.5"
  // stops at the point and is false.
  if (i < s->size() && ((*s)[i] == '+' || (*s)[i] == '-')) ++i;
  while (i < s->size() && (*s)[i] == '0') ++i;
  if (i >= s->size()) return false;
  char c = (*s)[i];
  return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

// Trailing slashes are dropped first, so "/a/b/" gives "b", but "/" stays whole.
std::string ultimoComponente(std::string_view ruta) {
  while (ruta.size() > 1 && ruta.back() == '/') ruta.remove_suffix(1);
  std::size_t barra = ruta.rfind('/');
  if (barra == std::string_view::npos || ruta.size() == 1) return std::string(ruta);
  return std::string(ruta.substr(barra + 1));
}

std::string sinExtension(std::string_view nombre) {
  std::size_t punto = nombre.rfind('.');
  // Un punto inicial (".oculto") no es extensión.
  if (punto == std::string_view::npos || punto == 0) return std::string(nombre);
  // Just the last extension goes: "a.tar.gz" becomes "a.tar".
  return std::string(nombre.substr(0, punto));
}

bool igualesComoPropiedades(const Valor& a, const Valor& b) {
  // Integers and reals compare by numeric value, so 1 equals 1.0, also when nested in containers.
  if (a.esNumero() && b.esNumero()) return *a.comoReal() == *b.comoReal();
  if (a.tipo() != b.tipo()) return false;
  if (const Arreglo* x = a.comoArreglo()) {
    const Arreglo* y = b.comoArreglo();
    return x->size() == y->size() &&
           std::equal(x->begin(), x->end(), y->begin(), igualesComoPropiedades);
  }
  if (const Diccionario* x = a.comoDiccionario()) {
    const Diccionario* y = b.comoDiccionario();
    // With equal sizes and unique keys, finding each key of one in the other is enough; no second
    // pass is needed.
    if (x->size() != y->size()) return false;
    for (const auto& [k, v] : *x) {
      auto it = y->find(k);
      if (it == y->end() || !igualesComoPropiedades(v, it->second)) return false;
    }
    return true;
  }
  return a == b;
}

}  // namespace plataforma
