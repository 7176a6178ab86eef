// Lo que ve el escritorio: un contexto de libinput (la biblioteca de todos los compositores) con
// el ratón y el teclado virtuales del agente. El ratón, con el perfil de aceleración plano, como
// ha de ponerlo el escritorio para la curva propia del agente: lo que llega es lo que escribió.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lector_libinput.h"

namespace muestra {

// Un evento de libinput copiado a un valor, con su fecha (la del evento del núcleo).
struct Visto {
  enum class Que { movimiento, boton, rueda, tecla };
  Que que = Que::movimiento;
  std::int64_t us = 0;
  double dx = 0, dy = 0;     // movimiento
  std::uint32_t codigo = 0;  // botón o tecla, el código de evdev
  bool pulsado = false;
  double v120V = 0, v120H = 0;  // rueda, 120 por muesca; hacia arriba es negativo
};

std::string describir(const Visto& v);

class OyenteLibinput {
 public:
  // Los dos nodos en un contexto de rutas; nullptr (y el motivo en la salida de errores) si
  // libinput no acepta alguno.
  static std::unique_ptr<OyenteLibinput> crear(const std::string& raton,
                                               const std::string& teclado);
  OyenteLibinput(const OyenteLibinput&) = delete;
  OyenteLibinput& operator=(const OyenteLibinput&) = delete;

  int fd() const { return lector_->fd(); }
  // Lo que haya, sin esperar; los eventos de otras clases (altas de dispositivos, el eje antiguo
  // de la rueda que libinput da además del de v120) no se cuentan.
  void leer(std::vector<Visto>& a);

 private:
  explicit OyenteLibinput(std::unique_ptr<prueba_linux::LectorLibinput> l)
      : lector_(std::move(l)) {}
  std::unique_ptr<prueba_linux::LectorLibinput> lector_;
};

}  // namespace muestra
