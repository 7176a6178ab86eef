// Con ICU, la biblioteca hecha para esto: las mayúsculas de Unicode cambian a veces la
// longitud del texto, y una tabla a mano se quedaría corta.
#include "plataforma/texto.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>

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

}  // namespace plataforma
