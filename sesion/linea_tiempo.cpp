#include "linea_tiempo.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace sesion {

namespace {

// El ancho de la clase se cuenta en caracteres, no en bytes: "señal" ocupa seis bytes. Las clases
// son textos del programa, UTF-8 válido: basta contar los bytes que no continúan un carácter.
std::size_t anchoDeClase(std::string_view s) {
  return static_cast<std::size_t>(std::count_if(
      s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

void anadirJson(std::string& r, std::string_view s) {
  r += '"';
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      r += '\\';
      r += char(c);
    } else if (c < 0x20) {
      char b[8];
      std::snprintf(b, sizeof b, "\\u%04x", c);
      r += b;
    } else {
      r += char(c);
    }
  }
  r += '"';
}

// La hora con tres decimales, alineada a la derecha en ancho caracteres: to_chars redondea
// exactamente como printf en la configuración "C", sin su coste.
std::string_view hora(double t, char (&buf)[48], std::size_t ancho) {
  char cifras[40];
  auto [fin, ec] = std::to_chars(cifras, cifras + sizeof cifras, t, std::chars_format::fixed, 3);
  std::size_t largo = ec == std::errc() ? static_cast<std::size_t>(fin - cifras) : 0;
  std::size_t blancos = largo < ancho ? ancho - largo : 0;
  std::fill_n(buf, blancos, ' ');
  std::copy_n(cifras, largo, buf + blancos);
  return {buf, blancos + largo};
}

}  // namespace

std::string_view FormatoLinea::linea(double t, std::string_view clase, const std::string& texto) {
  std::string& linea = linea_;
  linea.clear();
  // La hora se repite de una línea a la siguiente casi siempre: se escribe una vez.
  if (t != horaEscrita_ || horaTexto_.empty()) {
    char buf[48];
    horaEscrita_ = t;
    horaTexto_ = hora(t, buf, 0);
  }
  if (json_) {
    linea += "{\"t\":";
    linea += horaTexto_;
    linea += ",\"clase\":";
    anadirJson(linea, clase);
    linea += ",\"texto\":";
    anadirJson(linea, sinRaiz(texto));
    linea += "}\n";
  } else {
    if (horaTexto_.size() < 9) linea.append(9 - horaTexto_.size(), ' ');
    linea += horaTexto_;
    linea += "  ";
    linea += clase;
    const std::size_t caracteres = anchoDeClase(clase);
    if (caracteres < 12) linea.append(12 - caracteres, ' ');
    linea += ' ';
    linea += sinRaiz(texto);
    linea += '\n';
  }
  return linea;
}

// Las rutas se ven como en el sistema simulado, sin la carpeta temporal que lo contiene: así
// la línea de tiempo es la misma en cada vuelta. Casi ninguna línea lleva una.
std::string_view FormatoLinea::sinRaiz(const std::string& texto) {
  std::size_t i = texto.find(raiz_);
  if (i == std::string::npos) return texto;
  sinRaiz_ = texto;
  for (; i != std::string::npos; i = sinRaiz_.find(raiz_, i)) sinRaiz_.erase(i, raiz_.size());
  return sinRaiz_;
}

}  // namespace sesion
