/*
 * Turns a script line into words and its words into checked numbers. LectorGuion splits the line,
 * looks up the order by the first word and checks the argument count; integers are tried as digits
 * first and fall back to the real-number reader. Failures throw Fallo, which LectorGuion catches
 * to add the order's name and line number.
 */
#include "lector.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace sesion::lectura {

// Los blancos son los de isspace en la configuración "C", los mismos que separaría un flujo.
namespace {

bool blanco(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

}  // namespace

void partir(std::string_view linea, Palabras& p) {
  std::size_t n = 0;
  const char* c = linea.data();
  const char* const fin = c + linea.size();
  while (true) {
    while (c != fin && blanco(*c)) ++c;
    if (c == fin) break;
    const char* inicio = c;
    while (c != fin && !blanco(*c)) ++c;
    const std::string_view palabra(inicio, static_cast<std::size_t>(c - inicio));
    // Words left from the previous line are overwritten in place, keeping their buffers; after
    // four words, a two-word line reuses p[0] and p[1], and the final resize drops the rest.
    if (n < p.size()) {
      p[n].assign(palabra);
    } else {
      p.emplace_back(palabra);
    }
    ++n;
  }
  p.resize(n);
}

Palabras partir(const std::string& linea) {
  Palabras p;
  partir(linea, p);
  return p;
}

std::string citado(const std::string& s) {
  return "«" + s + "»";
}

double numero(const std::string& s, const char* que) {
  double x = 0;
  auto [fin, ec] = std::from_chars(s.data(), s.data() + s.size(), x);
  // The whole word must be consumed, so "3x" fails; "1e400" is consumed but overflows, and gets
  // its own message below.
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
  // "1e3" stops at the 'e' and is reread as 1000; "2.5" is reread too, then refused for its
  // fraction.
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
  // p[0] is the order itself, so p must not be empty or the subtraction wraps around.
  std::size_t n = p.size() - 1;
  if (n < minimo || n > maximo) throw Fallo{"se esperaba «" + std::string(forma) + "»"};
}

}  // namespace sesion::lectura
