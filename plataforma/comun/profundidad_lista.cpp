// La profundidad de una lista mirada en sus bytes, antes de dársela a libplist. Su analizador
// binario recursa una vez por nivel, y plist_free recursa al liberar cualquier árbol (también el
// de un XML roto a medias, que libplist libera él solo): con decenas de miles de niveles se
// desborda la pila. El XML se recorre con las mismas reglas de marcas que el analizador de
// libplist 2.2, para contar exactamente lo que él anidaría; la binaria, por su tabla de objetos.
// Por esa misma tabla se arreglan antes los NUL de sus textos (arreglarNulos).
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "profundidad_lista.h"

#include "almacen_preferencias.h"

namespace plataforma::interno {
namespace {

bool esEspacio(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// ---------------------------------------------------------------- XML

class MarcasXml {
 public:
  MarcasXml(std::string_view bytes, std::size_t maximo) : b_(bytes), maximo_(maximo) {}

  // Falso si libplist anidaría más de `maximo` arreglos y diccionarios, o si sus marcas no se
  // entienden (libplist tampoco las leería).
  bool admisible() {
    for (;;) {
      saltarEspacios();
      if (i_ >= b_.size()) return true;  // lo que quede abierto lo rechaza libplist sin anidar más
      if (b_[i_] != '<' || ++i_ >= b_.size()) return false;
      Paso p = b_[i_] == '?' ? instruccion() : b_[i_] == '!' ? especial() : etiqueta();
      if (p != Paso::sigue) return p == Paso::fin;
    }
  }

 private:
  enum class Paso { sigue, fin, mal };
  enum class Abierta : std::uint8_t { plist, dict, array };

  void saltarEspacios() {
    while (i_ < b_.size() && esEspacio(b_[i_])) ++i_;
  }

  // Deja i_ al principio de `s`. Con comillas, lo que va entre comillas dobles no cuenta.
  bool buscar(std::string_view s, bool comillas) {
    while (i_ + s.size() <= b_.size()) {
      if (b_.compare(i_, s.size(), s) == 0) return true;
      if (comillas && b_[i_] == '"' && !saltarComillas()) return false;
      ++i_;
    }
    return false;
  }

  // Deja i_ en el primero de `caracteres`.
  bool siguiente(std::string_view caracteres, bool comillas) {
    for (; i_ < b_.size(); ++i_) {
      if (comillas && b_[i_] == '"' && !saltarComillas()) return false;
      if (caracteres.find(b_[i_]) != std::string_view::npos) return true;
    }
    return false;
  }

  // De unas comillas a las que las cierran.
  bool saltarComillas() {
    i_ = b_.find('"', i_ + 1);
    if (i_ != std::string_view::npos) return true;
    i_ = b_.size();
    return false;
  }

  bool empieza(std::string_view s) const { return b_.compare(i_, s.size(), s) == 0; }

  // <? ... ?>
  Paso instruccion() { return buscar("?>", true) ? (i_ += 2, Paso::sigue) : Paso::mal; }

  // <!-- ... --> o <!DOCTYPE ...>, con su subconjunto interno [...]> si lo tiene.
  Paso especial() {
    if (empieza("!--")) {
      i_ += 3;
      return buscar("-->", false) ? (i_ += 3, Paso::sigue) : Paso::mal;
    }
    if (!empieza("!DOCTYPE")) return Paso::mal;
    i_ += 8;
    for (;;) {
      if (!siguiente(" \t\r\n[>", true)) return Paso::mal;
      if (b_[i_] == '[') return buscar("]>", true) ? (i_ += 2, Paso::sigue) : Paso::mal;
      if (b_[i_] == '>') return ++i_, Paso::sigue;
      saltarEspacios();
    }
  }

  // <nombre atributos> o <nombre/>; el nombre acaba en un espacio, '<' o '>'.
  Paso etiqueta() {
    const std::size_t inicio = i_;
    if (!siguiente(" \r\n\t<>", false)) return Paso::mal;
    std::string_view nombre = b_.substr(inicio, i_ - inicio);
    if (b_[i_] != '>' && !siguiente("<>", true)) return Paso::mal;
    if (b_[i_] != '>') return Paso::mal;
    const bool vacia = b_[i_ - 1] == '/';
    if (vacia) nombre = nombre.substr(0, i_ - 1 - inicio);
    ++i_;
    return segun(nombre, vacia);
  }

  Paso segun(std::string_view nombre, bool vacia) {
    if (nombre == "plist") {
      if (abiertas_.empty() && hayRaiz_) return Paso::fin;  // una segunda lista ya no se lee
      if (vacia) return Paso::mal;
      abiertas_.push_back(Abierta::plist);
      conContenido_ = false;
      return Paso::sigue;
    }
    if (nombre == "/plist") {
      if (!conContenido_ || abiertas_.empty() || abiertas_.back() != Abierta::plist) {
        return Paso::mal;
      }
      abiertas_.pop_back();
      return Paso::sigue;
    }
    conContenido_ = true;
    if (nombre == "dict") return abrir(Abierta::dict, vacia);
    if (nombre == "array") return abrir(Abierta::array, vacia);
    if (nombre.starts_with('/')) return cerrar(nombre.substr(1));
    if (!esHoja(nombre) || (!vacia && !saltarTexto(nombre))) return Paso::mal;
    return hayRaiz_ ? Paso::sigue : Paso::fin;  // una raíz que no es contenedor acaba la lista
  }

  static bool esHoja(std::string_view n) {
    return n == "key" || n == "string" || n == "integer" || n == "real" || n == "true" ||
           n == "false" || n == "date" || n == "data";
  }

  // Un contenedor vacío también es un nivel del árbol, aunque no anide lo que le sigue.
  Paso abrir(Abierta tipo, bool vacia) {
    if (base_ + contenedores_ + 1 > maximo_) return Paso::mal;
    if (!hayRaiz_) {
      hayRaiz_ = true;
      // Una raíz vacía sigue siendo el padre de lo que venga detrás.
      if (vacia) base_ = 1;
    }
    if (vacia) return Paso::sigue;
    abiertas_.push_back(tipo);
    ++contenedores_;
    return Paso::sigue;
  }

  Paso cerrar(std::string_view nombre) {
    if (abiertas_.empty() || abiertas_.back() == Abierta::plist ||
        nombre != (abiertas_.back() == Abierta::dict ? "dict" : "array")) {
      return Paso::mal;
    }
    abiertas_.pop_back();
    --contenedores_;
    // Cerrada la raíz, libplist no lee más.
    return contenedores_ == 0 && base_ == 0 ? Paso::fin : Paso::sigue;
  }

  // El texto de una hoja hasta </nombre>: dentro sólo caben comentarios y CDATA.
  bool saltarTexto(std::string_view nombre) {
    for (;;) {
      i_ = b_.find('<', i_);
      if (i_ == std::string_view::npos || ++i_ >= b_.size()) return false;
      if (b_[i_] == '/') break;
      if (b_[i_] != '!' || ++i_ + 1 >= b_.size()) return false;
      if (empieza("--")) {
        i_ += 2;
        if (!buscar("-->", false)) return false;
        i_ += 3;
        continue;
      }
      if (b_[i_] != '[' || ++i_ + 8 >= b_.size() || !empieza("CDATA[")) return false;
      i_ += 6;
      if (!buscar("]]>", false)) return false;
      i_ += 3;
    }
    ++i_;
    if (i_ + nombre.size() >= b_.size() || !empieza(nombre)) return false;
    i_ += nombre.size();
    saltarEspacios();
    return i_ < b_.size() && b_[i_++] == '>';
  }

  std::string_view b_;
  std::size_t maximo_;
  std::size_t i_ = 0;
  std::vector<Abierta> abiertas_;
  std::size_t contenedores_ = 0;  // arreglos y diccionarios abiertos
  std::size_t base_ = 0;          // 1 si la raíz era un contenedor vacío
  bool hayRaiz_ = false;
  bool conContenido_ = false;
};

// ---------------------------------------------------------------- binaria

// Un entero sin signo de n bytes en orden de red; de más de 8 cuentan los 8 últimos, como en
// libplist.
std::uint64_t leerGrande(std::string_view b, std::uint64_t desde, std::uint64_t n) {
  if (n > 8) {
    desde += n - 8;
    n = 8;
  }
  std::uint64_t v = 0;
  for (std::uint64_t k = 0; k < n; ++k) v = v << 8 | static_cast<std::uint8_t>(b[desde + k]);
  return v;
}

// La tabla de objetos de una lista binaria (cabecera "bplist00", objetos, tabla de posiciones
// y el remate de 32 bytes), con las comprobaciones que hace libplist antes de recorrerla.
class TablaBinaria {
 public:
  // Un objeto: si es contenedor, dónde empiezan sus referencias y cuántas son (un diccionario
  // tiene las de sus claves y luego las de sus valores).
  struct Objeto {
    bool bien = true, contenedor = false;
    std::uint64_t refs = 0, cuantas = 0;
  };

  explicit TablaBinaria(std::string_view b) : b_(b) {}

  bool leerRemate() {
    constexpr std::uint64_t cabecera = 8, remate = 32;
    if (b_.size() < cabecera + remate) return false;
    fin_ = b_.size() - remate;
    tamPosicion_ = static_cast<std::uint8_t>(b_[fin_ + 6]);
    tamRef_ = static_cast<std::uint8_t>(b_[fin_ + 7]);
    objetos_ = leerGrande(b_, fin_ + 8, 8);
    raiz_ = leerGrande(b_, fin_ + 16, 8);
    tabla_ = leerGrande(b_, fin_ + 24, 8);
    return objetos_ > 0 && tamPosicion_ > 0 && tamRef_ > 0 && raiz_ < objetos_ &&
           tabla_ >= cabecera && tabla_ < fin_ && objetos_ <= (fin_ - tabla_) / tamPosicion_;
  }

  std::uint64_t objetos() const { return objetos_; }
  std::uint64_t raiz() const { return raiz_; }

  Objeto objeto(std::uint64_t indice) const {
    std::uint64_t p = 0, cuantos = 0;
    unsigned tipo = sinTipo;
    const bool bien = cabecera(indice, tipo, p, cuantos);
    // Arreglo, conjunto, diccionario; lo demás no anida.
    if (tipo != 0xA && tipo != 0xC && tipo != 0xD) return {.bien = tipo != sinTipo};
    if (!bien || cuantos > tabla_ - p) return {.bien = false};
    const std::uint64_t refs = tipo == 0xD ? 2 * cuantos : cuantos;
    if (refs > (tabla_ - p) / tamRef_) return {.bien = false};
    return {.contenedor = true, .refs = p, .cuantas = refs};
  }

  // Los caracteres de un texto (ASCII o UTF-16, que es como llegan las claves y las cadenas):
  // dónde empiezan y cuántos bytes ocupan. Vacío si el objeto no es un texto que libplist lea.
  struct Texto {
    std::uint64_t desde = 0, bytes = 0;
    bool utf16 = false;
  };
  std::optional<Texto> texto(std::uint64_t indice) const {
    std::uint64_t p = 0, cuantos = 0;
    unsigned tipo = sinTipo;
    if (!cabecera(indice, tipo, p, cuantos) || (tipo != 0x5 && tipo != 0x6)) return std::nullopt;
    const std::uint64_t ancho = tipo == 0x6 ? 2 : 1;
    if (cuantos > (tabla_ - p) / ancho) return std::nullopt;
    return Texto{p, cuantos * ancho, tipo == 0x6};
  }

  // La referencia j de un contenedor, o objetos() si no apunta a ninguno.
  std::uint64_t ref(const Objeto& o, std::uint64_t j) const {
    std::uint64_t r = leerGrande(b_, o.refs + j * tamRef_, tamRef_);
    return r < objetos_ ? r : objetos_;
  }

 private:
  static constexpr unsigned sinTipo = 0x10;

  // El tipo de un objeto (el medio byte alto de su marca; sinTipo si su posición se sale de la
  // zona de objetos) y, en textos y contenedores, su tamaño en elementos, con p tras la cabecera.
  // Falso si algo de eso se sale.
  bool cabecera(std::uint64_t indice, unsigned& tipo, std::uint64_t& p,
                std::uint64_t& cuantos) const {
    p = leerGrande(b_, tabla_ + indice * tamPosicion_, tamPosicion_);
    if (p >= tabla_) return false;
    const auto marca = static_cast<std::uint8_t>(b_[p++]);
    tipo = marca >> 4;
    cuantos = marca & 0xF;
    const bool conTamano = tipo == 0x5 || tipo == 0x6 || tipo == 0xA || tipo == 0xC || tipo == 0xD;
    if (!conTamano || cuantos != 0xF) return true;
    // El tamaño va detrás, como un entero.
    const auto m = static_cast<std::uint8_t>(b_[p++]);
    const std::uint64_t bytes = std::uint64_t{1} << (m & 0xF);
    if (m >> 4 != 0x1 || p > tabla_ || bytes > tabla_ - p) return false;
    cuantos = leerGrande(b_, p, bytes);
    p += bytes;
    return true;
  }

  std::string_view b_;
  std::uint64_t fin_ = 0, objetos_ = 0, raiz_ = 0, tabla_ = 0;
  std::uint8_t tamPosicion_ = 0, tamRef_ = 0;
};

// Recorre la tabla desde la raíz sin recursión. libplist copia un objeto compartido en cada sitio
// donde se usa, así que también cuenta los nodos del árbol que saldría: cada nodo necesita al
// menos un byte de referencia, y un árbol con más nodos que bytes tiene el archivo sólo sale de
// compartir contenedores para multiplicarse (una bomba de unos cientos de bytes y miles de
// millones de nodos). Un ciclo o una referencia rota, libplist los rechaza igual.
class RecorridoBinario {
 public:
  RecorridoBinario(const TablaBinaria& t, std::size_t maximo, std::uint64_t maximoNodos)
      : t_(t),
        maximo_(maximo),
        maximoNodos_(maximoNodos),
        estado_(t.objetos(), Estado::nuevo),
        altura_(t.objetos(), 0),
        nodos_(t.objetos(), 0) {}

  bool admisible() {
    if (!entrar(t_.raiz())) return false;
    while (!pila_.empty()) {
      Marco& m = pila_.back();
      if (m.siguiente == m.objeto.cuantas) {
        if (!salir()) return false;
        continue;
      }
      const std::uint64_t hijo = t_.ref(m.objeto, m.siguiente++);
      if (hijo == t_.objetos() || estado_[hijo] == Estado::enCamino) return false;
      if (estado_[hijo] == Estado::nuevo) {
        const std::size_t antes = pila_.size();
        if (!entrar(hijo)) return false;
        if (pila_.size() > antes) continue;  // un contenedor: se suma al padre al salir
      }
      sumar(hijo);
    }
    return true;
  }

 private:
  enum class Estado : std::uint8_t { nuevo, enCamino, hecho };
  struct Marco {
    std::uint64_t indice;
    TablaBinaria::Objeto objeto;
    std::uint64_t siguiente = 0;
    std::size_t altura = 0;  // la de su hijo más alto
    std::uint64_t nodos = 1;
  };

  bool entrar(std::uint64_t i) {
    TablaBinaria::Objeto o = t_.objeto(i);
    if (!o.bien) return false;
    if (!o.contenedor) {
      estado_[i] = Estado::hecho;
      nodos_[i] = 1;
      return true;
    }
    if (pila_.size() >= maximo_) return false;
    estado_[i] = Estado::enCamino;
    pila_.push_back(Marco{i, o});
    return true;
  }

  bool salir() {
    const Marco m = pila_.back();
    pila_.pop_back();
    estado_[m.indice] = Estado::hecho;
    if (m.altura + 1 > maximo_) return false;
    altura_[m.indice] = m.altura + 1;
    nodos_[m.indice] = m.nodos;
    if (m.nodos > maximoNodos_) return false;
    if (!pila_.empty()) sumar(m.indice);
    return true;
  }

  void sumar(std::uint64_t hijo) {
    Marco& padre = pila_.back();
    padre.altura = std::max(padre.altura, altura_[hijo]);
    // Saturado: pasar del máximo ya basta para rechazar.
    padre.nodos = std::min(padre.nodos + nodos_[hijo], maximoNodos_ + 1);
  }

  const TablaBinaria& t_;
  std::size_t maximo_;
  std::uint64_t maximoNodos_;
  std::vector<Estado> estado_;
  std::vector<std::size_t> altura_;
  std::vector<std::uint64_t> nodos_;
  std::vector<Marco> pila_;
};

// Una pasada por los textos de la tabla binaria (lo ya arreglado, si lo hay, o los bytes):
// cada NUL, cambiado en `arreglados`. Verdadero si cambió alguno.
bool arreglarTextosBinarios(std::string_view bytes, std::string& arreglados) {
  auto actuales = [&] { return arreglados.empty() ? bytes : std::string_view(arreglados); };
  TablaBinaria tabla(actuales());
  if (!tabla.leerRemate()) return false;  // libplist tampoco la lee
  // Los textos por cómo se leen sus caracteres: de uno en uno (ASCII) o de dos en dos desde una
  // posición par o impar (UTF-16). Unidos los de cada clase, cada byte se mira una sola vez
  // aunque muchas posiciones lleven al mismo texto o a textos solapados.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> clases[3];
  for (std::uint64_t i = 0; i < tabla.objetos(); ++i) {
    std::optional<TablaBinaria::Texto> t = tabla.texto(i);
    if (!t || t->bytes == 0) continue;
    clases[t->utf16 ? 1 + t->desde % 2 : 0].emplace_back(t->desde, t->desde + t->bytes);
  }
  bool cambio = false;
  for (std::size_t c = 0; c < 3; ++c) {
    const std::uint64_t ancho = c == 0 ? 1 : 2;
    std::sort(clases[c].begin(), clases[c].end());
    std::uint64_t k = 0;  // hasta dónde se ha mirado ya en esta clase
    for (auto [desde, hasta] : clases[c]) {
      // Los de UTF-16 de una clase empiezan en la misma paridad: seguir donde otro acabó vale.
      for (k = std::max(k, desde); k < hasta; k += ancho) {
        const std::string_view b = actuales();
        if (b[k] != '\0' || (ancho == 2 && b[k + 1] != '\0')) continue;
        if (arreglados.empty()) arreglados.assign(bytes);
        arreglados[k] = '\xFF';
        if (ancho == 2) arreglados[k + 1] = '\xFD';
        cambio = true;
      }
    }
  }
  return cambio;
}

}  // namespace

bool profundidadAdmisible(std::string_view bytes, std::size_t maximo) {
  if (!bytes.starts_with("bplist00")) return MarcasXml(bytes, maximo).admisible();
  TablaBinaria tabla(bytes);
  return tabla.leerRemate() && RecorridoBinario(tabla, maximo, bytes.size()).admisible();
}

bool arreglarNulos(std::string_view bytes, std::string& arreglados) {
  arreglados.clear();
  if (!bytes.starts_with("bplist00")) {
    if (bytes.find('\0') == std::string_view::npos) return true;
    for (char c : bytes) c == '\0' ? arreglados += "\xEF\xBF\xBD" : arreglados += c;
    return true;
  }
  // Otra pasada, sobre lo ya arreglado, sólo encuentra algo si un arreglo cambió la cabecera de
  // otro texto que se solapa con él.
  return !arreglarTextosBinarios(bytes, arreglados) || !arreglarTextosBinarios(bytes, arreglados);
}

}  // namespace plataforma::interno
