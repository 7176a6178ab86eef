// Los textos (valores y claves) de una lista de propiedades en disco. XML 1.0 sólo admite el
// tabulador, el salto de línea, el retorno y los caracteres desde U+0020, salvo U+FFFE y U+FFFF
// (las mitades de par no existen en UTF-8 bien formado); ni siquiera como referencia "&#x1;".
// La lista binaria guarda cualquier carácter. Ninguna guarda bytes que no son UTF-8, y con
// libplist tampoco un U+0000: sus cadenas acaban en el primer NUL.
#pragma once

#include <string>
#include <string_view>

namespace plataforma::interno {

enum class FormaTexto {
  xml,      // cabe en XML 1.0
  binaria,  // UTF-8 bien formado, pero con caracteres que XML 1.0 no admite
  arreglar  // bytes que no son UTF-8, o un U+0000
};
FormaTexto formaDe(std::string_view texto);

// El texto con U+FFFD en lugar de cada parte mal formada de UTF-8 y de cada U+0000: lo que no
// se puede escribir se ve perdido, en vez de cortar el resto del texto o romper el archivo.
std::string arreglado(std::string_view texto);

}  // namespace plataforma::interno
