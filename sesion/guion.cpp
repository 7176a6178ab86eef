// El análisis de los guiones: cada línea se parte en palabras y su orden, buscada en la tabla
// de órdenes, se comprueba entera (número de argumentos, números, nombres de campo) y se
// convierte en lo que hará la sesión.
#include "guion.h"

#include <optional>
#include <sstream>

#include "lector.h"
#include "ordenes.h"

namespace sesion {

using namespace lectura;

namespace {

std::optional<ErrorGuion> analizarLinea(int n, const std::string& linea, Guion& g, double& reloj) {
  Palabras p = partir(linea);
  if (p.empty()) return std::nullopt;
  const OrdenGuion* o = buscarOrden(p[0]);
  if (o == nullptr) return ErrorGuion{n, "orden desconocida «" + p[0] + "»"};
  Contexto c{g.config, reloj};
  try {
    argumentos(p, o->minimo, o->maximo, o->forma);
    Hacer hacer = o->analizar(p, c);
    // Las líneas de configuración van antes que cualquier orden: deciden cómo es el sistema.
    if (o->clase == Clase::configuracion) {
      if (!g.ordenes.empty()) return ErrorGuion{n, p[0] + ": va antes que cualquier orden"};
      return std::nullopt;
    }
    g.ordenes.push_back(Orden{n, linea.substr(linea.find_first_not_of(" \t")), reloj, hacer});
  } catch (const Fallo& f) {
    return ErrorGuion{n, p[0] + ": " + f.mensaje};
  }
  return std::nullopt;
}

}  // namespace

std::variant<Guion, ErrorGuion> analizar(std::string_view guion) {
  Guion g;
  double reloj = 0;
  std::istringstream in{std::string(guion)};
  std::string linea;
  for (int n = 1; std::getline(in, linea); ++n) {
    std::string sinComentario = linea.substr(0, linea.find('#'));
    // Ningún nombre, ruta ni texto lleva un byte nulo: la línea no es lo que parece (y ni
    // siquiera la orden se podría escribir entera en el error).
    if (sinComentario.find('\0') != std::string::npos) {
      return ErrorGuion{n, "la línea lleva un byte nulo"};
    }
    if (auto e = analizarLinea(n, sinComentario, g, reloj)) return *e;
  }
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
