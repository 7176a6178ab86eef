// Leer un nodo de eventos tal como lo entrega el núcleo (por libevdev), con plazo: para ver lo
// que escribe un dispositivo virtual o el agente antes de que lo interprete nadie.
#pragma once

#include <linux/input.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plazo.h"

struct libevdev;

namespace prueba_linux {

class LectorEvdev {
 public:
  // Abre el nodo (/dev/input/eventN) para leer. Sin él, nullptr y el errno.
  static std::unique_ptr<LectorEvdev> abrir(const std::string& nodo, int* error = nullptr);
  ~LectorEvdev();
  LectorEvdev(const LectorEvdev&) = delete;
  LectorEvdev& operator=(const LectorEvdev&) = delete;

  // EVIOCGRAB: sólo este lector recibe los eventos. 0 o el errno (EBUSY si otro lo tiene).
  int agarrar();
  int soltar();

  // El siguiente evento, esperando hasta el plazo. Tras un SYN_DROPPED (el búfer del núcleo se
  // llenó) entrega el estado resincronizado y perdioEventos() pasa a ser cierto.
  std::optional<input_event> siguiente(Plazo plazo = plazoPorOmision);
  // Los eventos hasta el SYN_REPORT que cierra la trama (sin él); vacío si no llegó a tiempo.
  std::vector<input_event> trama(Plazo plazo = plazoPorOmision);
  bool perdioEventos() const { return perdio_; }
  // Las teclas y botones que el núcleo tiene ahora por pulsados en el dispositivo (EVIOCGKEY),
  // se haya leído o no lo que los pulsó.
  std::vector<std::uint16_t> pulsadas() const;

 private:
  LectorEvdev() = default;
  int fd_ = -1;
  libevdev* evdev_ = nullptr;
  bool sincronizando_ = false;
  bool perdio_ = false;
};

}  // namespace prueba_linux
