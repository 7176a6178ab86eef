// La entrada del proceso: el cursor sustituto, y, desde que un tap se crea con acceso, los
// dispositivos virtuales, el motor con su reloj de ritmo y (desde que la fuente del tap está en
// el bucle) los ratones y teclados de verdad.
//
// El "acceso para dispositivos de ayuda" es, en Linux, el derecho a abrir /dev/uinput para
// escribir y los nodos de evento de los ratones y teclados para leer: una regla de udev
// (linux/udev/70-vadrilo.rules) se lo da al usuario sentado ante el asiento.
#pragma once

#include "entrada/motor.h"
#include "entrada/pantallas.h"

namespace plataforma::entrada {

Cursor& cursorDelProceso();

// Nulo hasta que haya dispositivos virtuales.
Motor* motorDelProceso();

// Crea, una vez, lo que necesita un tap; false sin acceso (se anota una vez por qué).
bool prepararTap();

// La fuente de un tap está en el bucle: se empiezan a leer los dispositivos, una vez.
void arrancarDispositivos();

}  // namespace plataforma::entrada
