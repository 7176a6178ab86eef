// Las órdenes de los procesos y de la sesión del usuario.
#include "ordenes.h"
#include "sesion.h"

#include <optional>
#include <string>
#include <vector>

namespace sesion::lectura {

Hacer ordenAgente(const Palabras& p, Contexto&) {
  if (p[1] == "parar") {
    return [](Sesion& s) {
      for (int pid : s.mundo().pids("VadriloAgent")) s.mundo().senal(pid, 15);
    };
  }
  if (p[1] == "matar") {
    // SIGKILL: sin tiempo de nada; launchd lo vuelve a arrancar pasado su intervalo.
    return [](Sesion& s) {
      std::vector<int> pids = s.mundo().pids("VadriloAgent");
      if (pids.empty()) s.nota("sesión", "no hay ningún VadriloAgent que matar");
      for (int pid : pids) s.mundo().senal(pid, 9);
    };
  }
  if (p[1] == "arrancar") {
    return [](Sesion& s) { s.arrancarAgente(); };
  }
  throw Fallo{"se esperaba parar, matar o arrancar"};
}

Hacer ordenAviso(const Palabras& p, Contexto&) {
  std::string nombre = p[1];
  std::optional<std::string> objeto;
  if (p.size() > 2) objeto = p[2];
  return [=](Sesion& s) { s.avisoAjeno(nombre, objeto); };
}

Hacer ordenSesion(const Palabras& p, Contexto&) {
  if (p[1] == "cerrar") return [](Sesion& s) { s.mundo().cerrarSesion(); };
  if (p[1] == "abrir") return [](Sesion& s) { s.mundo().iniciarSesion(); };
  throw Fallo{"se esperaba cerrar o abrir"};
}

}  // namespace sesion::lectura
