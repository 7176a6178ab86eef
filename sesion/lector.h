// El lector de líneas de los guiones: partir una línea en palabras, leer sus números con sus
// comprobaciones y el error de una línea mal escrita. Las órdenes (ordenes.h) se leen con esto.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace sesion {

class Sesion;

namespace lectura {

// Lo que está mal en una línea; el lector le antepone la orden y lo devuelve con su número.
struct Fallo {
  std::string mensaje;
};

using Palabras = std::vector<std::string>;
// Lo que hará la sesión cuando le llegue la orden.
using Hacer = std::function<void(Sesion&)>;

inline constexpr std::int64_t minimo64 = std::numeric_limits<std::int64_t>::min();
inline constexpr std::int64_t maximo64 = std::numeric_limits<std::int64_t>::max();
inline constexpr std::int64_t minimoInt = std::numeric_limits<int>::min();
inline constexpr std::int64_t maximoInt = std::numeric_limits<int>::max();

// Las palabras de una línea, separadas por blancos. La segunda forma reutiliza el vector y sus
// textos: el lector parte así millones de líneas sin reservar memoria en cada una.
Palabras partir(const std::string& linea);
void partir(std::string_view linea, Palabras& p);

std::string citado(const std::string& s);

// Un número del guion: siempre finito (NaN o infinito no son ninguna cantidad).
double numero(const std::string& s, const char* que);

[[noreturn]] void fueraDeRango(const std::string& s, const char* que, std::int64_t minimo,
                               std::int64_t maximo);

// Un entero entre mínimo y máximo. Vale también escrito como real si es entero ("1e3", "2.0");
// escrito en cifras se lee exacto, sin pasar por un double que no guarda todos los de 64 bits.
std::int64_t entero(const std::string& s, const char* que, std::int64_t minimo,
                    std::int64_t maximo);

int enteroInt(const std::string& s, const char* que, int minimo, int maximo);

// Entre mínimo y máximo argumentos tras la orden; si no, se esperaba la forma.
void argumentos(const Palabras& p, std::size_t minimo, std::size_t maximo, const char* forma);

}  // namespace lectura
}  // namespace sesion
