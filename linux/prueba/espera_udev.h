// Esperar a udev: un dispositivo nuevo existe en cuanto el núcleo lo crea, pero quien lo busca
// (libinput, el agente) sólo lo ve como ratón cuando udev ha pasado sus reglas; lo que se
// escriba antes se pierde.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "plazo.h"

namespace prueba_linux {

using PropiedadesUdev = std::map<std::string, std::string>;

// Espera (con plazo) a que udev haya tratado el dispositivo de la ruta de /sys dada y devuelve
// sus propiedades (ID_INPUT_MOUSE...). Vale también si ya lo había tratado antes de llamar.
std::optional<PropiedadesUdev> esperarUdev(const std::string& rutaSys,
                                           Plazo plazo = plazoPorOmision);

}  // namespace prueba_linux
