// Con ICU, la biblioteca hecha para esto: las mayúsculas de Unicode cambian a veces la
// longitud del texto, y una tabla a mano se quedaría corta.
#include "plataforma/texto.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace plataforma {

std::u16string aMayusculas(std::u16string_view texto) {
  icu::UnicodeString s(false, texto.data(), static_cast<int32_t>(texto.size()));
  icu::UnicodeString copia(s);
  copia.toUpper(icu::Locale::getRoot());
  return std::u16string(copia.getBuffer(), static_cast<std::size_t>(copia.length()));
}

std::string aUtf8(std::u16string_view texto) {
  std::string r;
  icu::UnicodeString(false, texto.data(), static_cast<int32_t>(texto.size())).toUTF8String(r);
  return r;
}

std::u16string aUtf16(std::string_view texto) {
  icu::UnicodeString s = icu::UnicodeString::fromUTF8(
      icu::StringPiece(texto.data(), static_cast<int32_t>(texto.size())));
  return std::u16string(s.getBuffer(), static_cast<std::size_t>(s.length()));
}

CaracterUtf8 caracterEn(std::string_view utf8, std::size_t i) {
  // Un carácter ocupa a lo sumo cuatro bytes: basta mirar esos.
  const std::string_view resto = i < utf8.size() ? utf8.substr(i, 4) : std::string_view();
  if (resto.empty()) return {0, 0, false};
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(resto.data());
  const auto largo = static_cast<std::int32_t>(resto.size());
  std::int32_t fin = 0;
  UChar32 c;
  U8_NEXT(bytes, fin, largo, c);
  if (c < 0) return {0xFFFD, 1, false};
  return {static_cast<char32_t>(c), static_cast<std::size_t>(fin), true};
}

std::size_t contarCaracteres(std::string_view utf8) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < utf8.size(); i += caracterEn(utf8, i).bytes) ++n;
  return n;
}

}  // namespace plataforma
