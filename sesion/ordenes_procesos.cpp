// Las órdenes de los procesos y de la sesión del usuario.
#include "ordenes.h"
#include "sesion.h"

namespace sesion::lectura {

Hacer ordenAgente(const Palabras& p, Contexto&) {
  if (p[1] == "parar") {
    return [](Sesion& s) {
      for (int pid : s.mundo().pids("VadriloAgent")) s.mundo().senal(pid, 15);
    };
  }
  if (p[1] == "arrancar") {
    return [](Sesion& s) { s.arrancarAgente(); };
  }
  throw Fallo{"se esperaba parar o arrancar"};
}

Hacer ordenSesion(const Palabras& p, Contexto&) {
  if (p[1] == "cerrar") return [](Sesion& s) { s.mundo().cerrarSesion(); };
  if (p[1] == "abrir") return [](Sesion& s) { s.mundo().iniciarSesion(); };
  throw Fallo{"se esperaba cerrar o abrir"};
}

}  // namespace sesion::lectura
