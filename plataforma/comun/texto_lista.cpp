#include "texto_lista.h"

#include <optional>

#include "plataforma/texto.h"

namespace plataforma::interno {
namespace {

// Un carácter de dos a cuatro bytes en UTF-8 estricto: sin formas largas, sin mitades de par y
// no más allá de U+10FFFF. Avanza i tras él.
std::optional<char32_t> leerCaracter(std::string_view s, std::size_t& i) {
  const auto c = static_cast<unsigned char>(s[i]);
  // Por el primer byte: cuántos le siguen, sus bits y el menor carácter de ese largo.
  const std::size_t siguen = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
  char32_t cp = c & (0x3F >> siguen);
  const char32_t minimo = siguen == 1 ? 0x80 : siguen == 2 ? 0x800 : 0x10000;
  if (c < 0xC2 || c > 0xF4) return std::nullopt;
  if (s.size() - i <= siguen) return std::nullopt;
  for (std::size_t k = 1; k <= siguen; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return std::nullopt;
    cp = cp << 6 | (b & 0x3F);
  }
  if (cp < minimo || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  i += siguen + 1;
  return cp;
}

}  // namespace

FormaTexto formaDe(std::string_view s) {
  FormaTexto forma = FormaTexto::xml;
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    char32_t cp = c;
    if (c < 0x80) {
      ++i;
    } else if (auto leido = leerCaracter(s, i)) {
      cp = *leido;
    } else {
      return FormaTexto::arreglar;
    }
    if (cp == 0) return FormaTexto::arreglar;
    if ((cp < 0x20 && cp != '\t' && cp != '\n' && cp != '\r') || cp == 0xFFFE || cp == 0xFFFF) {
      forma = FormaTexto::binaria;
    }
  }
  return forma;
}

std::string arreglado(std::string_view s) {
  // La conversión de texto del sistema ya cambia cada parte mal formada por U+FFFD.
  std::u16string u = aUtf16(s);
  for (char16_t& c : u) {
    if (c == 0) c = 0xFFFD;
  }
  return aUtf8(u);
}

}  // namespace plataforma::interno
