// Las líneas de la línea de tiempo: la hora virtual, la clase y el texto, en columnas o como un
// objeto JSON por línea. Las escriben igual la sesión de guion y el escritorio en directo.
#pragma once

#include <string>
#include <string_view>

namespace sesion {

class FormatoLinea {
 public:
  // raiz: la carpeta temporal del mundo, que las líneas no enseñan.
  FormatoLinea(std::string raiz, bool json) : raiz_(std::move(raiz)), json_(json) {}
  // La línea entera con su salto; vale hasta la siguiente llamada.
  std::string_view linea(double t, std::string_view clase, const std::string& texto);

 private:
  std::string_view sinRaiz(const std::string& texto);

  std::string raiz_;
  bool json_;
  // Lo que se reutiliza de una línea a otra: se escribe una por cada cosa que pasa.
  std::string linea_, sinRaiz_, horaTexto_;
  double horaEscrita_ = 0;
};

}  // namespace sesion
