// Lo que dicen los registros del mundo: la línea del registro del sistema, los campos de un
// evento entregado y su descripción legible para el diario.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "evento.h"
#include "mundo/registros.h"
#include "servidor_ventanas.h"

namespace sim {

namespace {

using namespace plataforma;

bool esRueda(TipoEvento t) {
  return t == tipoRueda;
}
// Relies on the numeric order of the type constants: two ranges, with tipoMovido cut out of the
// first. Drags pass both this test and esMovimiento, so their description carries the button as
// well as the delta.
bool esBoton(TipoEvento t) {
  return (t >= tipoIzquierdoAbajo && t <= tipoDerechoArrastrado && t != tipoMovido) ||
         (t >= tipoOtroAbajo && t <= tipoOtroArrastrado);
}
bool esMovimiento(TipoEvento t) {
  return t == tipoMovido || t == tipoIzquierdoArrastrado || t == tipoDerechoArrastrado ||
         t == tipoOtroArrastrado;
}

// Las cifras se escriben con to_chars, sin formato: la línea se compone por cada evento.
void cifras(std::string& s, std::int64_t v) {
  // A signed 64-bit value needs at most 20 characters, so to_chars cannot run out of room and its
  // error code is not checked.
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  s.append(buf, r.ptr);
}

void hexadecimal(std::string& s, std::uint64_t v) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v, 16);
  s.append(buf, r.ptr);
}

void numero(std::string& s, const char* nombre, std::int64_t v) {
  s += ' ';
  s += nombre;
  s += ' ';
  cifras(s, v);
}

// Como "%g": casi siempre una posición entera en pantalla, que se escribe sin más.
void coordenada(std::string& s, float v) {
  const double d = v;
  // The shortcut must match "%g": from 1e6 on that format writes 1e+06, and negative zero keeps
  // its sign as -0, so both go to snprintf. NaN and infinity fail these tests too, which keeps the
  // integer cast in range.
  if (d == std::floor(d) && std::fabs(d) < 1e6 && !(d == 0 && std::signbit(d))) {
    cifras(s, static_cast<std::int64_t>(d));
    return;
  }
  char buf[32];
  int n = std::snprintf(buf, sizeof buf, "%g", d);
  // A negative result from snprintf means an error; it then appends nothing instead of becoming a
  // huge length.
  s.append(buf, static_cast<std::size_t>(std::max(n, 0)));
}

// The fields come through a callable, so a live event's array and a recorded event's map give the
// same text without converting one into the other.
template <class Campo>
std::string describirCon(TipoEvento tipo, BanderasEvento banderas, Punto ubicacion, Campo campo) {
  std::string s = nombreTipo(tipo);
  s.reserve(128);
  // With no flags or mark, a wheel event reads like "rueda líneas 3/0 fijo 0/0 píxeles 30/0 en (5,
  // 7)".
  if (esRueda(tipo)) {
    numero(s, "líneas", campo(campoRuedaDelta1));
    s += '/';
    cifras(s, campo(campoRuedaDelta2));
    numero(s, "fijo", campo(campoRuedaFijo1));
    s += '/';
    cifras(s, campo(campoRuedaFijo2));
    numero(s, "píxeles", campo(campoRuedaPuntos1));
    s += '/';
    cifras(s, campo(campoRuedaPuntos2));
    if (campo(campoRuedaContinua) != 0) s += " continuo";
  }
  if (esBoton(tipo)) numero(s, "botón", campo(campoNumeroBoton));
  if (esBoton(tipo) && campo(campoEstadoClic) != 0) numero(s, "clic", campo(campoEstadoClic));
  if (esMovimiento(tipo)) {
    numero(s, "delta", campo(campoDeltaX));
    s += ',';
    cifras(s, campo(campoDeltaY));
  }
  if (tipo == tipoTeclaAbajo || tipo == tipoTeclaArriba) {
    numero(s, "código", campo(campoCodigoTecla));
  }
  if (banderas != 0) {
    s += " banderas 0x";
    hexadecimal(s, banderas);
  }
  if (campo(campoDatosUsuario) != 0) {
    s += " marca 0x";
    // The mark is printed as unsigned, so -1 shows as sixteen f digits.
    hexadecimal(s, static_cast<std::uint64_t>(campo(campoDatosUsuario)));
  }
  s += " en (";
  coordenada(s, ubicacion.x);
  s += ", ";
  coordenada(s, ubicacion.y);
  s += ')';
  return s;
}

}  // namespace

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
      // Types without a name here still get a distinct text, their number.
      return "tipo " + std::to_string(t);
  }
}

std::string LineaRegistro::texto() const {
  std::string s = identidad;
  if (conPid) s += "[" + std::to_string(pid) + "]";
  return s + ": " + mensaje;
}

// An absent field reads as zero, which pairs with entregarAAplicaciones: it stores only the
// nonzero ones.
std::int64_t EventoVisto::campo(CampoEvento c) const {
  auto it = campos.find(c);
  return it == campos.end() ? 0 : it->second;
}

std::string describir(const EventoVisto& e) {
  return describirCon(e.tipo, e.banderas, e.ubicacion, [&](CampoEvento c) { return e.campo(c); });
}

}  // namespace sim

namespace plataforma::interno {

// The field number indexes the array directly, with no lookup or default; describirCon passes only
// named field constants.
std::string describirEvento(const Evento& e) {
  return sim::describirCon(e.tipo, e.banderas, e.ubicacion,
                           [&](CampoEvento c) { return e.campos[c]; });
}

}  // namespace plataforma::interno
