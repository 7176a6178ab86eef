// Lo que el programa anfitrión (vadrilo-agente) dice a la plataforma: el paquete que cargó, el
// que responden rutaPaqueteCargado y carpetaRecursosPaquete.
#pragma once

#include <string>

namespace plataforma::anfitrion {

void ponerPaqueteCargado(std::string ruta);

}  // namespace plataforma::anfitrion
