// Las listas de propiedades del mundo vistas desde fuera: leer un archivo como lo leería un
// proceso recién llegado, y pasar un valor a bytes y de vuelta con las mismas reglas con que el
// almacén de preferencias escribe y lee. Para comprobar lo que queda en disco sin ser un proceso.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "plataforma/valores.h"

namespace sim {

enum class Lectura { ausente, leida, ilegible };
struct ListaLeida {
  Lectura lectura = Lectura::ausente;
  plataforma::Diccionario valores;  // vacío salvo si se leyó
};
// Un archivo ausente, ilegible (no es un diccionario, o pasa de profundidadMaxima) o leído.
ListaLeida leerLista(const std::filesystem::path& ruta);

// Lo más hondo que el almacén lee y escribe, contando la raíz.
inline constexpr std::size_t profundidadMaxima = 512;
// Los bytes que escribiría el almacén (XML, o la lista binaria si algún texto no cabe en XML);
// vacío si el valor pasa de profundidadMaxima.
std::optional<std::string> serializarLista(const plataforma::Valor& v);
// Cualquier lista (XML o binaria) como la lee el almacén; vacío si no se puede analizar.
std::optional<plataforma::Valor> analizarLista(std::string_view bytes);
// Si estos bytes no anidan más de `maximo` niveles (mirado antes de analizarlos).
bool profundidadAdmisible(std::string_view bytes, std::size_t maximo = profundidadMaxima);

}  // namespace sim
