// El análisis de los guiones: cada línea se parte en palabras y su orden, buscada en la tabla
// de órdenes, se comprueba entera (número de argumentos, números, nombres de campo) y se
// convierte en lo que hará la sesión.
#include "guion.h"

#include <optional>
#include <sstream>
#include <string_view>

#include "lector.h"
#include "ordenes.h"

namespace sesion {

using namespace lectura;

const Orden* LectorGuion::siguiente() {
  while (!error_ && std::getline(entrada_, texto_)) {
    ++linea_;
    std::string_view linea(texto_);
    linea = linea.substr(0, linea.find('#'));
    // Ningún nombre, ruta ni texto lleva un byte nulo: la línea no es lo que parece (y ni
    // siquiera la orden se podría escribir entera en el error).
    if (linea.find('\0') != std::string_view::npos) {
      error_ = ErrorGuion{linea_, "la línea lleva un byte nulo"};
      break;
    }
    Palabras& p = palabras_;
    partir(linea, p);
    if (p.empty()) continue;
    const OrdenGuion* o = buscarOrden(p[0]);
    if (o == nullptr) {
      error_ = ErrorGuion{linea_, "orden desconocida «" + p[0] + "»"};
      break;
    }
    Contexto c{config_, reloj_};
    try {
      argumentos(p, o->minimo, o->maximo, o->forma);
      Hacer hacer = o->analizar(p, c);
      // Las líneas de configuración van antes que cualquier orden: deciden cómo es el sistema.
      if (o->clase == Clase::configuracion) {
        if (hayOrdenes_) error_ = ErrorGuion{linea_, p[0] + ": va antes que cualquier orden"};
        continue;
      }
      hayOrdenes_ = true;
      orden_.linea = linea_;
      if (conTexto_) orden_.texto.assign(linea.substr(linea.find_first_not_of(" \t")));
      orden_.fin = reloj_;
      orden_.hacer = std::move(hacer);
      return &orden_;
    } catch (const Fallo& f) {
      error_ = ErrorGuion{linea_, p[0] + ": " + f.mensaje};
    }
  }
  return nullptr;
}

std::optional<ErrorGuion> comprobar(std::istream& guion) {
  LectorGuion lector(guion, false);
  while (lector.siguiente()) {
  }
  return lector.error();
}

std::variant<Guion, ErrorGuion> analizar(std::string_view guion) {
  std::istringstream in{std::string(guion)};
  LectorGuion lector(in);
  Guion g;
  while (const Orden* o = lector.siguiente()) g.ordenes.push_back(*o);
  if (lector.error()) return *lector.error();
  g.config = lector.config();
  return g;
}

std::string ayudaOrdenes() {
  std::string r;
  Clase clase = Clase::orden;
  for (const OrdenGuion& o : ordenes()) {
    if (r.empty() || o.clase != clase) {
      clase = o.clase;
      r += clase == Clase::configuracion ? "configuración (antes que cualquier orden):\n"
                                         : "órdenes:\n";
    }
    r += std::string("  ") + o.forma;
    if (o.nota != nullptr) r += std::string("  (") + o.nota + ")";
    r += "\n";
  }
  return r;
}

}  // namespace sesion
