// Dónde está Vadrilo en esta máquina, según dónde está esta biblioteca: instalada
// (<prefijo>/lib/vadrilo/libplataforma.so, los programas en <prefijo>/bin y el paquete a su lado)
// o en una compilación (build/linux/lib/libplataforma.so, los programas en build/linux/<carpeta> y
// el paquete en build). Lo usan los anfitriones (el paquete que cargar) y los trabajos de launchd
// (el programa que carga el módulo de un X.app).
#pragma once

#include <optional>
#include <string>

namespace plataforma::interno {

enum class Disposicion { instalada, compilacion };

struct Instalacion {
  Disposicion disposicion;
  std::string carpetaBiblioteca;
};

// Nada si la biblioteca no está en ninguno de los dos sitios (copiada a mano a otra parte).
std::optional<Instalacion> instalacion();

// La ruta de uno de los programas de Vadrilo (vadrilo-agente, vadrilo-ajustes...), exista o no.
std::optional<std::string> programaDeVadrilo(const std::string& nombre);

}  // namespace plataforma::interno
