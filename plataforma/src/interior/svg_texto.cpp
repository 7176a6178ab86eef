/*
 * Turns numbers and arbitrary text into pieces fit for an SVG document, and works out how a text
 * breaks into lines inside a frame. lineasDe either keeps the text's own line breaks or wraps by
 * words, and both ways split with trozos. desdeArriba and lineasQueCaben share the same
 * proportions of the letter size, so they must change together.
 */
#include "svg_texto.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "plataforma/texto.h"

namespace sim::svg_texto {

namespace {

bool admitidoEnXml(char32_t p) {
  return p == 0x9 || p == 0xA || p == 0xD || (p >= 0x20 && p != 0xFFFE && p != 0xFFFF);
}

// La entidad de un carácter que el XML reserva; nulo para los demás.
const char* entidadDe(char c) {
  switch (c) {
    case '&':
      return "&amp;";
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    case '"':
      return "&quot;";
    case '\'':
      return "&apos;";
    default:
      return nullptr;
  }
}

}  // namespace

// The two fixed decimals guarantee a point where the trimming stops: 100 goes from "100.00" to
// "100." and then "100". A tiny negative such as -0.001 ends as "-0" and becomes "0".
std::string num(double x) {
  if (!std::isfinite(x)) return "0";
  char b[64];
  std::snprintf(b, sizeof b, "%.2f", x);
  std::string s = b;
  s.erase(s.find_last_not_of('0') + 1);
  if (s.back() == '.') s.pop_back();
  return s == "-0" ? "0" : s;
}

std::string escapar(std::string_view s) {
  std::string salida;
  for (std::size_t i = 0; i < s.size();) {
    const plataforma::CaracterUtf8 c = plataforma::caracterEn(s, i);
    const char* entidad = c.bytes == 1 ? entidadDe(s[i]) : nullptr;
    if (!c.valido) {
      salida += "\xEF\xBF\xBD";
    } else if (entidad != nullptr) {
      salida += entidad;
    } else if (admitidoEnXml(c.punto)) {
      salida.append(s.substr(i, c.bytes));
    }
    i += c.bytes;
  }
  return salida;
}

double desdeArriba(double alto, double tamano) {
  return std::min(alto - 0.22 * tamano, 1 + 0.95 * tamano);
}

// n separators give n + 1 pieces, empty ones included. The pieces are views into the caller's
// text, which must outlive them.
std::vector<std::string_view> trozos(std::string_view s, char separador) {
  std::vector<std::string_view> salida;
  for (std::size_t fin; (fin = s.find(separador)) != std::string_view::npos;) {
    salida.push_back(s.substr(0, fin));
    s.remove_prefix(fin + 1);
  }
  salida.push_back(s);
  return salida;
}

std::vector<std::string> partirPorPalabras(std::string_view texto, std::size_t porLinea) {
  std::vector<std::string> lineas;
  for (std::string_view parrafo : trozos(texto, '\n')) {
    std::string actual;
    for (std::string_view palabra : trozos(parrafo, ' ')) {
      if (palabra.empty()) continue;
      // With porLinea 7, "uno dos tres" gives "uno dos" (3 + 1 + 3 is not over 7) and then "tres".
      // A word longer than the limit stays whole on its own line.
      if (!actual.empty() &&
          plataforma::contarCaracteres(actual) + 1 + plataforma::contarCaracteres(palabra) >
              porLinea) {
        lineas.push_back(std::move(actual));
        actual.clear();
      }
      if (!actual.empty()) actual += ' ';
      actual += palabra;
    }
    lineas.push_back(std::move(actual));
  }
  return lineas;
}

std::vector<std::string> lineasDe(std::string_view t, double ancho, double alto, double tamano) {
  if (!(tamano > 0) || alto < 2 * 1.23 * tamano) {
    auto partes = trozos(t, '\n');
    return {partes.begin(), partes.end()};
  }
  // With size 10 and width 120 this is floor(116 / 5.5) = 21 characters; a frame too narrow for
  // one still gets 1.
  double porLinea = std::clamp(std::floor((ancho - 4) / (0.55 * tamano)), 1.0, 1e6);
  return partirPorPalabras(t, static_cast<std::size_t>(porLinea));
}

std::size_t lineasQueCaben(double alto, double tamano) {
  if (!(tamano > 0)) return 1;
  // With size 10 and height 40, 40 - 2.2 - 10.5 leaves 27.3 under the first baseline: two steps of
  // 12.3, so three lines.
  double sobra = alto - 0.22 * tamano - desdeArriba(alto, tamano);
  return 1 + static_cast<std::size_t>(std::clamp(std::floor(sobra / (1.23 * tamano)), 0.0, 1e6));
}

}  // namespace sim::svg_texto
