// Los guiones de la sesión: una orden por línea, palabras en castellano, comentarios con '#'.
// Se analiza todo antes de hacer nada: una línea mal escrita para la sesión entera con un error
// que dice la línea y lo que se esperaba.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace sesion {

class Sesion;

struct Orden {
  int linea;
  std::string texto;  // la línea tal cual, para la línea de tiempo
  double fin;         // la hora virtual al acabar la orden, en segundos (se sabe de antemano)
  std::function<void(Sesion&)> hacer;
};

struct Guion;

struct ErrorGuion {
  int linea;
  std::string mensaje;
};

// Un guion: la configuración del sistema (sus primeras líneas "sistema", "acceso-inicial" y
// "pantalla") y las órdenes.
struct Guion {
  struct Config {
    bool tiger = false;
    bool acceso = true;
    std::vector<std::array<double, 4>> pantallas;  // x, y, ancho, alto
  } config;
  std::vector<Orden> ordenes;
};

std::variant<Guion, ErrorGuion> analizar(std::string_view guion);

// La ayuda de las órdenes, una por línea, sacada de la tabla de órdenes: para el error de uso
// y para --ayuda.
std::string ayudaOrdenes();

}  // namespace sesion
