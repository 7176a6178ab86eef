// Una línea de guion sobre una sesión, como la haría el usuario (los controles del panel, el
// ratón...): la prueba falla si la línea no es una orden.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "sesion/guion.h"
#include "sesion/sesion.h"

namespace pruebas {

inline void orden(sesion::Sesion& s, const std::string& linea) {
  std::istringstream entrada(linea + "\n");
  sesion::LectorGuion lector(entrada, false);
  const sesion::Orden* o = lector.siguiente();
  ASSERT_NE(o, nullptr) << linea;
  o->hacer(s);
}

}  // namespace pruebas
