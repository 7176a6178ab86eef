// Lo que comparten launchd, los programas del mundo y los servicios de archivos: arrancar un
// programa por su ruta, mandar señales, abrir aplicaciones y el launchd del usuario.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "estado_mundo.h"

namespace plataforma::interno {

using EntradaPrograma = int (*)(int, char**);

// El nombre de orden de un ejecutable: el de su archivo, cortado a 16 bytes como en el núcleo.
std::string nombreDeOrden(std::string_view ruta);
// "~/..." bajo la carpeta del usuario: el diario no depende de la raíz temporal del mundo.
std::string rutaLegible(const EstadoMundo& m, const std::string& ruta);

// paquetes.cpp. La entrada del programa de esa ruta (nula: el launchctl propio): la registrada
// para ella o, si no, el main del módulo que hay en el disco. Vacío si no hay programa que
// correr, y entonces motivo (si se da) dice por qué.
std::optional<EntradaPrograma> programaDe(EstadoMundo& m, const std::string& ruta,
                                          std::string* motivo = nullptr);
// Arranca el programa de esa ruta hasta que se queda en su bucle o acaba; alCrear ve el proceso
// antes de que corra su entrada. Nulo si no hay programa que arrancar (motivo dice por qué).
Proceso* arrancarPrograma(EstadoMundo& m, const std::string& ruta,
                          const std::function<void(Proceso&)>& alCrear = {},
                          std::string* motivo = nullptr);
// La sesión del usuario que se abre (agentes de Aqua e ítems de inicio) y se cierra.
void iniciarSesionEn(EstadoMundo& m);
void cerrarSesionEn(EstadoMundo& m);
// Abre el ejecutable de un paquete ".app"; true también si ya corría uno con su nombre.
bool abrirAplicacion(EstadoMundo& m, const std::string& ruta);
// aplicaciones.cpp: las de /Applications que trae el sistema del mundo (10.4 o 10.5).
void instalarAplicacionesDelSistema(EstadoMundo& m);

// senales.cpp. 0 si la señal se entregó, -1 si no hay tal proceso vivo o la señal no existe.
int enviarSenal(EstadoMundo& m, int remitente, int pid, int numero);

// launchd.cpp. Los estados de salida de launchctl.
inline constexpr int launchctlBien = 0;
inline constexpr int launchctlFallo = 1;  // alguna lista no se pudo cargar o descargar
inline constexpr int launchctlUso = 64;   // orden u opciones que no entiende
int correrLaunchctl(EstadoMundo& m, const std::vector<std::string>& argumentos);
// Al abrir la sesión: cada lista de ~/Library/LaunchAgents, como "load -S Aqua".
void cargarAgentesDeSesion(EstadoMundo& m);
// Al cerrarla: descarga todos los trabajos (y para sus procesos) sin volver a arrancarlos.
void descargarTodos(EstadoMundo& m);
std::vector<sim::Trabajo> listarTrabajos(const EstadoMundo& m);

}  // namespace plataforma::interno
