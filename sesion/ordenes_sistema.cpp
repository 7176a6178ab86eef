// Las órdenes del sistema alrededor de los entregables: el tap que el sistema desactiva, el HID
// que falla, el Dock sin su función, las creaciones de eventos y la lista de procesos que
// fallan a propósito, y los relojes que tiene armados un proceso.
#include <cstdio>
#include <map>
#include <string>

#include "ordenes.h"
#include "sesion.h"

namespace sesion::lectura {

// The words are checked while the line is read, so a bad one throws Fallo before any session acts;
// the returned function does the work later, when the order's turn comes.
Hacer ordenTap(const Palabras& p, Contexto&) {
  if (p[1] != "desactivar-tiempo" && p[1] != "desactivar-usuario") {
    throw Fallo{"se esperaba desactivar-tiempo o desactivar-usuario"};
  }
  // The check above leaves two possible words, so whatever is not "desactivar-tiempo" is
  // "desactivar-usuario".
  plataforma::TipoEvento aviso = p[1] == "desactivar-tiempo"
                                     ? plataforma::tipoTapDesactivadoPorTiempo
                                     : plataforma::tipoTapDesactivadoPorUsuario;
  return [=](Sesion& s) { s.mundo().desactivarTaps(aviso); };
}

Hacer ordenHid(const Palabras& p, Contexto&) {
  if (p[1] == "error") {
    // Checked before p[2] is read: "error" with no code would index past the last word.
    if (p.size() != 3) throw Fallo{"falta el código del error"};
    int codigo = enteroInt(p[2], "el código", minimoInt, maximoInt);
    // Zero is what "bien" hands to ponerHid, so "error 0" would be the same order as "bien" and is
    // refused.
    if (codigo == 0) throw Fallo{"un error no es 0 (0 es «bien»)"};
    return [=](Sesion& s) { s.mundo().ponerHid(true, codigo); };
  }
  if (p.size() != 2) throw Fallo{"«" + p[1] + "» no lleva más"};
  if (p[1] == "bien") return [](Sesion& s) { s.mundo().ponerHid(true, 0); };
  if (p[1] == "sin-abrir") return [](Sesion& s) { s.mundo().ponerHid(false, 0); };
  throw Fallo{"se esperaba bien, sin-abrir o error"};
}

Hacer ordenDock(const Palabras& p, Contexto&) {
  if (p[1] != "con-funcion" && p[1] != "sin-funcion") {
    throw Fallo{"se esperaba con-funcion o sin-funcion"};
  }
  bool existe = p[1] == "con-funcion";
  return [=](Sesion& s) { s.mundo().ponerFuncionDock(existe); };
}

Hacer ordenFallar(const Palabras& p, Contexto&) {
  if (p[1] == "eventos") {
    int n = enteroInt(p[2], "cuántas creaciones", 0, maximoInt);
    return [=](Sesion& s) { s.mundo().fallarCreaciones(n); };
  }
  using Fallar = void (sim::Mundo::*)(bool);
  // The switches share one signature, so the word picks a member function from the table; adding
  // one takes an entry here and its word in the message below. "eventos" is handled apart because
  // it takes a count, not si or no.
  static const std::map<std::string, Fallar> interruptores = {
      {"lista-procesos", &sim::Mundo::fallarListaProcesos},
      {"launchctl", &sim::Mundo::fallarLaunchctl},
      {"lanzar", &sim::Mundo::fallarLanzamientos},
      {"papelera", &sim::Mundo::fallarPapelera}};
  auto it = interruptores.find(p[1]);
  if (it == interruptores.end()) {
    throw Fallo{"se esperaba eventos, lista-procesos, launchctl, lanzar o papelera"};
  }
  if (p[2] != "si" && p[2] != "no") throw Fallo{"se esperaba si o no"};
  bool falla = p[2] == "si";
  // Copied out of the table so that the closure holds just the member pointer and the flag, with
  // nothing tied to p or the iterator.
  Fallar f = it->second;
  return [=](Sesion& s) { (s.mundo().*f)(falla); };
}

Hacer ordenRelojes(const Palabras& p, Contexto&) {
  if (p[1] != "agente" && p[1] != "panel") throw Fallo{"se esperaba agente o panel"};
  bool agente = p[1] == "agente";
  return [=](Sesion& s) { s.verRelojes(agente); };
}

}  // namespace sesion::lectura
