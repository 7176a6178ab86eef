// Carpetas del usuario que la plataforma crea cuando faltan (la de las preferencias, la
// Papelera): con modo 0700, como piden las normas de XDG.
#pragma once

#include <filesystem>

namespace plataforma::interno {

// Crea lo que falte de la ruta, cada parte con 0700; lo que ya existe no se toca. true si al
// final la carpeta existe.
bool crearCarpetasPrivadas(const std::filesystem::path& carpeta);

}  // namespace plataforma::interno
