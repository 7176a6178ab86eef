/*
 * Offers the internal reading, writing and parsing of property lists under the sim namespace,
 * translating the internal reading result into the public one.
 */
#include "mundo/listas.h"

#include "almacen_preferencias.h"

namespace sim {

namespace interno = plataforma::interno;

ListaLeida leerLista(const std::filesystem::path& ruta) {
  ListaLeida l;
  // The dictionary is filled in place while the result picks the state, so callers can tell an
  // absent file from an unreadable one.
  switch (interno::leerDiccionario(ruta, l.valores)) {
    case interno::ResultadoLectura::ausente:
      l.lectura = Lectura::ausente;
      break;
    case interno::ResultadoLectura::leido:
      l.lectura = Lectura::leida;
      break;
    case interno::ResultadoLectura::ilegible:
      l.lectura = Lectura::ilegible;
      break;
  }
  return l;
}

// Ties the public depth limit to the internal one: changing just one of them stops the build.
static_assert(profundidadMaxima == interno::profundidadMaxima);

std::optional<std::string> serializarLista(const plataforma::Valor& v) {
  return interno::serializarLista(v);
}

std::optional<plataforma::Valor> analizarLista(std::string_view bytes) {
  return interno::analizarLista(bytes);
}

bool profundidadAdmisible(std::string_view bytes, std::size_t maximo) {
  return interno::profundidadAdmisible(bytes, maximo);
}

}  // namespace sim
