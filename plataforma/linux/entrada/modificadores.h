// Los modificadores de un teclado, como banderas de la plataforma: cualquiera de las dos teclas
// de Mayúsculas ⇧, Control ⌃, Alt ⌥ y Super ⌘ (las de la tabla), y el bloqueo de mayúsculas ⇪
// por su luz, que es el estado que ve el escritorio. Los de todos los teclados se juntan.
#pragma once

#include "plataforma/eventos.h"

struct libevdev;

namespace plataforma::entrada {

// `pulsada(codigo)` dice si una tecla está abajo; `bloqueo`, si la luz de mayúsculas está
// encendida.
template <class Pulsada>
BanderasEvento banderasDeTeclado(Pulsada&& pulsada, bool bloqueo);

// Las de un dispositivo abierto con libevdev, con el estado que lleva libevdev (también tras
// resincronizar).
BanderasEvento banderasDe(const libevdev* dev);

}  // namespace plataforma::entrada

#include "entrada/tabla_teclas.h"

namespace plataforma::entrada {

template <class Pulsada>
BanderasEvento banderasDeTeclado(Pulsada&& pulsada, bool bloqueo) {
  BanderasEvento b = bloqueo ? banderaBloqMayus : 0;
  for (const Modificador& m : modificadores) {
    if (pulsada(m.codigo) || pulsada(m.codigoDerecho)) b |= m.bandera;
  }
  return b;
}

}  // namespace plataforma::entrada
