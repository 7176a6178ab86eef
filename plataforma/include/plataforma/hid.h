// El sistema de eventos HID: la aceleración del ratón.
#pragma once

#include <cstdint>

namespace plataforma {

// Una conexión con el estado de eventos del sistema; 0 si no se pudo abrir.
using ConexionHid = std::uint32_t;

ConexionHid abrirEstadoEventos();
// 0 si se aplicó; otro código si no.
int ponerAceleracionHid(ConexionHid conexion, const char* clave, double aceleracion);
void cerrarEstadoEventos(ConexionHid conexion);

}  // namespace plataforma
