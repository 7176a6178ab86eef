#include "linea_tiempo.h"

#include <string>

namespace sesion {

namespace {
// Rellena hasta un ancho en caracteres, no en bytes: "señal" ocupa seis bytes.
std::string rellenar(const std::string& s, std::size_t ancho) {
  std::size_t caracteres = 0;
  for (unsigned char c : s) caracteres += (c & 0xC0) != 0x80;
  return caracteres >= ancho ? s : s + std::string(ancho - caracteres, ' ');
}
}  // namespace

std::size_t escribirDesde(const sim::Mundo& m, std::size_t desde, std::FILE* salida) {
  const auto& d = m.diario();
  for (; desde < d.size(); ++desde) {
    const sim::Anotacion& a = d[desde];
    std::fprintf(salida, "%9.3f  %s %s\n", a.tiempo, rellenar(a.clase, 9).c_str(), a.texto.c_str());
  }
  return desde;
}

}  // namespace sesion
