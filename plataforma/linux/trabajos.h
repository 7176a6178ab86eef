// Los trabajos de launchd en Linux: ejecutarTarea("/bin/launchctl", ...) no lanza ningún
// launchctl, traduce la orden. "load [-S sesión] LISTA" lee la lista de propiedades del trabajo
// y lo pone en marcha con lo que haya en la sesión:
//   - con el gestor de usuario de systemd ($XDG_RUNTIME_DIR/systemd/private y systemctl en el
//     PATH), un servicio de usuario <Label>.service en $XDG_CONFIG_HOME/systemd/user,
//     habilitado y, con RunAtLoad o KeepAlive, arrancado; KeepAlive es Restart=always cada
//     ThrottleInterval segundos, y LimitLoadToSessionType Aqua lo ata a la sesión gráfica;
//   - sin él, una entrada de arranque de XDG <Label>.desktop en $XDG_CONFIG_HOME/autostart y,
//     con RunAtLoad o KeepAlive, el programa lanzado ya, desligado; sin reinicios.
// "unload LISTA" lo para y quita lo que puso (las dos formas, si una sesión anterior dejó la
// otra). Un programa dentro de X.app/Contents/MacOS es el módulo de un paquete, no un programa:
// corre a través de vadrilo-agente, el anfitrión que está junto a esta biblioteca.
#pragma once

#include <string>
#include <vector>

namespace plataforma::interno {

// El estado de salida de launchctl para esa orden: 0 si se hizo, 1 si no (otra orden, una lista
// ilegible o que no se puede traducir sin cambiar lo que dice, un systemctl que falló).
int correrLaunchctl(const std::vector<std::string>& argumentos);

}  // namespace plataforma::interno
