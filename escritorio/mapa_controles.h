// El mapa de los controles en pantalla: identificador -> rectángulo global de cada uno, en un
// archivo JSON que se reescribe entero (cambio de nombre atómico) sólo cuando cambia. Quien
// mueve el ratón de verdad (la prueba con xdotool) sabe así dónde hacer clic.
#pragma once

#include <QString>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

class QWidget;

namespace escritorio {

class MapaControles {
 public:
  // Escribe un archivo entero o nada (al lado y con cambio de nombre); false si no pudo.
  using Escribir = std::function<bool(const std::string& ruta, const std::string& texto)>;
  MapaControles(std::string ruta, Escribir escribir)
      : ruta_(std::move(ruta)), escribir_(std::move(escribir)) {}

  struct Control {
    std::string identificador;
    const QWidget* widget;
  };
  // Los visibles de esos controles; false si hacía falta escribir y no se pudo.
  bool actualizar(const std::vector<Control>& controles);
  // El texto del último mapa escrito.
  const std::string& texto() const { return ultimo_; }

 private:
  std::string ruta_;
  Escribir escribir_;
  std::string ultimo_;
};

// El mapa como objeto JSON: {"x","y","ancho","alto"} por control y, si lo tiene, el "texto" que
// enseña (el de un botón o una casilla) y, en un deslizador, el rectángulo de su "mando".
nlohmann::ordered_json objetoMapa(const std::vector<MapaControles::Control>& controles);
// Su texto (sin escribirlo).
std::string textoMapa(const std::vector<MapaControles::Control>& controles);
// El texto de un mapa ya hecho, como lo escribe textoMapa.
std::string textoMapa(const nlohmann::ordered_json& mapa);

}  // namespace escritorio
