// Los textos del panel que nombran sitios del sistema (sus ajustes, sus permisos, las funciones
// del Dock, la carpeta de los trabajos de la sesión), dichos con las palabras del sistema que hay
// debajo. El panel los escribe como en Mac OS X y los pasa por enSistema; allí salen tal cual.
#pragma once

#include <span>

#include "plataforma/sistema.h"

namespace panel {

struct Palabra {
  const char* mac;
  const char* gnuLinux;
};

// La tabla entera, en el orden en que aparecen los textos en el panel.
std::span<const Palabra> palabrasDelSistema();

// El texto en las palabras de esa familia: el de la tabla o, si no está en ella, el mismo.
const char* enSistema(const char* textoMac, plataforma::FamiliaSistema familia);
// Lo mismo con la familia del sistema de debajo.
const char* enSistema(const char* textoMac);

}  // namespace panel
