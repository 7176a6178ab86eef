// Los guiones de la sesión: una orden por línea, palabras en castellano, comentarios con '#'.
// Se analiza todo antes de hacer nada: una línea mal escrita para la sesión entera con un error
// que dice la línea y lo que se esperaba.
#pragma once

#include <array>
#include <functional>
#include <istream>
#include <optional>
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

// Lee un guion línea a línea y entrega cada orden según la analiza, sin guardar el guion: uno de
// millones de líneas corre en la misma memoria que uno corto.
class LectorGuion {
 public:
  // Sin texto, las órdenes no llevan su línea (para sólo comprobar el guion).
  explicit LectorGuion(std::istream& entrada, bool conTexto = true)
      : entrada_(entrada), conTexto_(conTexto) {}
  // La orden siguiente, que vale hasta la próxima llamada (se reutiliza: así no se reserva
  // memoria por línea); nula al acabar el guion o en la primera línea mal escrita (error()).
  const Orden* siguiente();
  const std::optional<ErrorGuion>& error() const { return error_; }
  // La configuración leída hasta ahora: entera en cuanto llega la primera orden.
  const Guion::Config& config() const { return config_; }

 private:
  std::istream& entrada_;
  bool conTexto_;
  Guion::Config config_;
  double reloj_ = 0;
  int linea_ = 0;
  bool hayOrdenes_ = false;
  std::string texto_;
  std::vector<std::string> palabras_;  // las de la última línea, reutilizadas
  Orden orden_;
  std::optional<ErrorGuion> error_;
};

// Recorre el guion entero sin correr nada: su primer error, o nada si todo está bien.
std::optional<ErrorGuion> comprobar(std::istream& guion);

// La ayuda de las órdenes, una por línea, sacada de la tabla de órdenes: para el error de uso
// y para --ayuda.
std::string ayudaOrdenes();

}  // namespace sesion
