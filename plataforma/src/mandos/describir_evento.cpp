// Descripción legible de los eventos que llegan a las aplicaciones, para el diario.
#include <cstdio>

#include "mundo/mundo.h"

namespace sim {

namespace {

using namespace plataforma;

bool esRueda(TipoEvento t) {
  return t == tipoRueda;
}
// The range test leans on the numeric order of the types: movido falls between the left and right
// button types and has to be taken out.
bool esBoton(TipoEvento t) {
  return (t >= tipoIzquierdoAbajo && t <= tipoDerechoArrastrado && t != tipoMovido) ||
         (t >= tipoOtroAbajo && t <= tipoOtroArrastrado);
}
// Drags count both here and in esBoton, so their description carries the button as well as the
// delta.
bool esMovimiento(TipoEvento t) {
  return t == tipoMovido || t == tipoIzquierdoArrastrado || t == tipoDerechoArrastrado ||
         t == tipoOtroArrastrado;
}

std::string numero(const char* nombre, std::int64_t v) {
  return std::string(" ") + nombre + " " + std::to_string(v);
}

}  // namespace

// A type without a name here still gets a readable entry, with its number.
std::string nombreTipo(TipoEvento t) {
  switch (t) {
    case tipoIzquierdoAbajo:
      return "izquierdo abajo";
    case tipoIzquierdoArriba:
      return "izquierdo arriba";
    case tipoDerechoAbajo:
      return "derecho abajo";
    case tipoDerechoArriba:
      return "derecho arriba";
    case tipoMovido:
      return "movido";
    case tipoIzquierdoArrastrado:
      return "izquierdo arrastrado";
    case tipoDerechoArrastrado:
      return "derecho arrastrado";
    case tipoTeclaAbajo:
      return "tecla abajo";
    case tipoTeclaArriba:
      return "tecla arriba";
    case tipoBanderasCambiadas:
      return "modificadores";
    case tipoRueda:
      return "rueda";
    case tipoOtroAbajo:
      return "otro abajo";
    case tipoOtroArriba:
      return "otro arriba";
    case tipoOtroArrastrado:
      return "otro arrastrado";
    default:
      return "tipo " + std::to_string(t);
  }
}

// Parts are added in a fixed order, each bringing its own leading space. A first left click at
// (10, 20) without flags reads "izquierdo abajo botón 0 clic 1 en (10, 20)".
std::string describir(const EventoVisto& e) {
  std::string s = nombreTipo(e.tipo);
  if (esRueda(e.tipo)) {
    s += numero("líneas", e.campo(campoRuedaDelta1)) + "/" +
         std::to_string(e.campo(campoRuedaDelta2));
    s += numero("fijo", e.campo(campoRuedaFijo1)) + "/" + std::to_string(e.campo(campoRuedaFijo2));
    s += numero("píxeles", e.campo(campoRuedaPuntos1)) + "/" +
         std::to_string(e.campo(campoRuedaPuntos2));
    if (e.campo(campoRuedaContinua) != 0) s += " continuo";
  }
  // The button is written even when it is 0, because 0 is a real button; a click state of 0 is
  // left out.
  if (esBoton(e.tipo)) s += numero("botón", e.campo(campoNumeroBoton));
  if (esBoton(e.tipo) && e.campo(campoEstadoClic) != 0)
    s += numero("clic", e.campo(campoEstadoClic));
  if (esMovimiento(e.tipo)) {
    s += numero("delta", e.campo(campoDeltaX)) + "," + std::to_string(e.campo(campoDeltaY));
  }
  if (e.tipo == tipoTeclaAbajo || e.tipo == tipoTeclaArriba) {
    s += numero("código", e.campo(campoCodigoTecla));
  }
  char buf[64];
  if (e.banderas != 0) {
    std::snprintf(buf, sizeof buf, " banderas 0x%llx", static_cast<unsigned long long>(e.banderas));
    s += buf;
  }
  // The cast to unsigned shows a negative mark as its 64-bit pattern: -1 is written
  // 0xffffffffffffffff.
  if (e.campo(campoDatosUsuario) != 0) {
    std::snprintf(buf, sizeof buf, " marca 0x%llx",
                  static_cast<unsigned long long>(e.campo(campoDatosUsuario)));
    s += buf;
  }
  // %g keeps six significant digits and drops trailing zeros, so 400.0 is written 400 and 10.5
  // stays 10.5.
  std::snprintf(buf, sizeof buf, " en (%g, %g)", e.ubicacion.x, e.ubicacion.y);
  return s + buf;
}

}  // namespace sim
