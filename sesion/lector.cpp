#include "lector.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace sesion::lectura {

// Los blancos son los de isspace en la configuración "C", los mismos que separaría un flujo.
Palabras partir(const std::string& linea) {
  constexpr std::string_view blancos = " \t\n\v\f\r";
  Palabras p;
  std::size_t i = linea.find_first_not_of(blancos);
  while (i != std::string::npos) {
    std::size_t fin = linea.find_first_of(blancos, i);
    p.emplace_back(linea, i, fin == std::string::npos ? std::string::npos : fin - i);
    i = fin == std::string::npos ? fin : linea.find_first_not_of(blancos, fin);
  }
  return p;
}

std::string citado(const std::string& s) {
  return "«" + s + "»";
}

double numero(const std::string& s, const char* que) {
  double x = 0;
  auto [fin, ec] = std::from_chars(s.data(), s.data() + s.size(), x);
  if (fin != s.data() + s.size() || (ec != std::errc() && ec != std::errc::result_out_of_range)) {
    throw Fallo{"se esperaba un número para " + std::string(que) + ", no " + citado(s)};
  }
  if (ec == std::errc::result_out_of_range) {
    throw Fallo{"se esperaba un número representable para " + std::string(que) + ", no " +
                citado(s)};
  }
  if (!std::isfinite(x)) {
    throw Fallo{"se esperaba un número finito para " + std::string(que) + ", no " + citado(s)};
  }
  return x;
}

void fueraDeRango(const std::string& s, const char* que, std::int64_t minimo, std::int64_t maximo) {
  throw Fallo{std::string(que) + " va de " + std::to_string(minimo) + " a " +
              std::to_string(maximo) + ", no " + citado(s)};
}

std::int64_t entero(const std::string& s, const char* que, std::int64_t minimo,
                    std::int64_t maximo) {
  const char* fin = s.data() + s.size();
  std::int64_t n = 0;
  auto [usado, ec] = std::from_chars(s.data(), fin, n);
  if (usado == fin && ec == std::errc::result_out_of_range) fueraDeRango(s, que, minimo, maximo);
  if (usado != fin || ec != std::errc()) {
    double x = numero(s, que);
    if (x != std::trunc(x)) {
      throw Fallo{"se esperaba un entero para " + std::string(que) + ", no " + citado(s)};
    }
    // 2^63 es exacto en double; fuera de [-2^63, 2^63) la conversión sería indefinida.
    if (!(x >= -0x1p63 && x < 0x1p63)) fueraDeRango(s, que, minimo, maximo);
    n = static_cast<std::int64_t>(x);
  }
  if (n < minimo || n > maximo) fueraDeRango(s, que, minimo, maximo);
  return n;
}

int enteroInt(const std::string& s, const char* que, int minimo, int maximo) {
  return static_cast<int>(entero(s, que, minimo, maximo));
}

void argumentos(const Palabras& p, std::size_t minimo, std::size_t maximo, const char* forma) {
  std::size_t n = p.size() - 1;
  if (n < minimo || n > maximo) throw Fallo{"se esperaba «" + std::string(forma) + "»"};
}

}  // namespace sesion::lectura
