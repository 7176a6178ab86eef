// Lanzar programas desde la plataforma (abrirUrl y lanzarAplicacion, ejecutarTarea): con
// posix_spawn y, en el hijo, las señales de un proceso nuevo. El proceso tiene bloqueadas las de
// fin para su signalfd (bucle.cpp), y una máscara se hereda a través de exec: sin esto, lo
// lanzado no se podría parar con SIGTERM.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace plataforma::interno {

// Lanza ruta con argv {ruta, argumentos...}, la salida y los errores a /dev/null. desligado: en
// su propia sesión y con la entrada también de /dev/null (una aplicación que se abre); si no, la
// entrada heredada (una tarea que se espera). 0 y su pid, o el errno de por qué no se lanzó.
int lanzarPrograma(const std::string& ruta, const std::vector<std::string>& argumentos,
                   bool desligado, pid_t& pid);

// Lo recoge el bucle cuando acabe, sin que nadie lo espere: no queda zombi.
void recogerAlAcabar(pid_t pid);

}  // namespace plataforma::interno
