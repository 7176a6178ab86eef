// Antes de crear la aplicación de Qt: si va a usar X y no hay servidor al que conectar, Qt
// aborta en el constructor. Se mira antes para dar un error claro.
#pragma once

#include <string>

namespace escritorio {

// Vacío si se puede seguir (hay servidor X, o la plataforma elegida no es X); si no, por qué no.
std::string faltaPantalla(int argc, char** argv);

}  // namespace escritorio
