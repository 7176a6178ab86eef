// Un archivo entero o nada: los bytes van a un temporal de nombre único creado en exclusiva en la
// carpeta del destino, y un renombrado los pone en su sitio. Quien lee nunca ve uno a medias, y
// un enlace simbólico puesto de antemano con el nombre del temporal no desvía la escritura.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string_view>

namespace plataforma::interno {

// El temporal es <ruta><sufijo>XXXXXX (lo que pone mkostemp), con `modo`; `volcar` lo lleva a
// disco antes del renombrado. El renombrado sustituye lo que haya en la ruta, también un enlace
// (nunca lo que hay al otro lado). En cualquier fallo se borra el temporal y da falso.
bool escribirAparte(const std::filesystem::path& ruta, std::string_view bytes,
                    std::string_view sufijo, mode_t modo, bool volcar);

}  // namespace plataforma::interno
