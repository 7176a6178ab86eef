/*
 * Runs one script line on a session by giving it to the script reader as a stream of its own; a
 * line that yields no order becomes an exception.
 */
#include "ordenes_mundo.h"

#include <sstream>
#include <stdexcept>
#include <string>

#include "sesion/guion.h"
#include "sesion/sesion.h"

namespace escritorio {

void orden(sesion::Sesion& s, std::string_view linea) {
  std::istringstream entrada{std::string(linea)};
  sesion::LectorGuion lector(entrada, false);
  const sesion::Orden* o = lector.siguiente();
  if (!o) {
    throw std::logic_error("orden de la ventana mal escrita «" + std::string(linea) +
                           "»: " + (lector.error() ? lector.error()->mensaje : "vacía"));
  }
  // One order is run per call, the first one read.
  o->hacer(s);
}

}  // namespace escritorio
