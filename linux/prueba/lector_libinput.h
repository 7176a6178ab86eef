// Leer lo que ve libinput, la biblioteca de todos los compositores: lo que llega aquí es lo que
// verían las aplicaciones del usuario (con su aceleración, su antirrebote y su rueda).
#pragma once

#include <libinput.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plazo.h"

namespace prueba_linux {

// Un evento de libinput copiado a un valor: el de libinput no vive más que su vuelta del bucle.
struct EventoLibinput {
  libinput_event_type tipo = LIBINPUT_EVENT_NONE;
  std::uint64_t tiempoUs = 0;  // reloj monótono, el del evento del núcleo
  std::string dispositivo;
  // POINTER_MOTION: el desplazamiento con la aceleración de libinput y sin ella.
  double dx = 0, dy = 0, dxCrudo = 0, dyCrudo = 0;
  // POINTER_BUTTON: el código de evdev (BTN_LEFT...) y si es pulsación.
  std::uint32_t boton = 0;
  bool pulsado = false;
  // POINTER_SCROLL_WHEEL: en 120 por muesca; hacia arriba es negativo.
  bool hayVertical = false, hayHorizontal = false;
  double v120Vertical = 0, v120Horizontal = 0;
  // KEYBOARD_KEY: el código de evdev (KEY_A...) y si es pulsación.
  std::uint32_t tecla = 0;
  bool teclaPulsada = false;
};

// Una línea legible, para los mensajes de las pruebas.
std::string describir(const EventoLibinput& evento);

class LectorLibinput {
 public:
  // Un contexto de rutas: sólo ve los nodos que se le añaden, no los demás de la máquina.
  static std::unique_ptr<LectorLibinput> crear();
  ~LectorLibinput();
  LectorLibinput(const LectorLibinput&) = delete;
  LectorLibinput& operator=(const LectorLibinput&) = delete;

  // Añade un nodo (/dev/input/eventN); falso si libinput no lo acepta (sin permiso, o sin las
  // propiedades de udev que lo hacen ratón). Lo abre para leer y escribir, como un compositor.
  bool agregar(const std::string& nodo);
  // El perfil de aceleración plano en todos los añadidos, como lo pone un compositor para un
  // ratón que ya acelera por su cuenta; falso si alguno no lo admite.
  bool acelerarPlano();

  // El siguiente evento, esperando hasta el plazo.
  std::optional<EventoLibinput> siguiente(Plazo plazo = plazoPorOmision);
  // El primer evento del tipo dado dentro del plazo; los de otros tipos que lleguen antes quedan
  // en pasados(), para decir en un fallo qué llegó en su lugar.
  std::optional<EventoLibinput> esperar(libinput_event_type tipo, Plazo plazo = plazoPorOmision);
  const std::vector<EventoLibinput>& pasados() const { return pasados_; }
  // Descarta lo que haya ya en cola, sin esperar.
  void vaciar();
  // Para esperar con poll junto a otros descriptores (siguiente(Plazo{0}) lee lo que haya).
  int fd() const { return libinput_get_fd(libinput_); }

 private:
  LectorLibinput() = default;
  libinput* libinput_ = nullptr;
  std::vector<libinput_device*> dispositivos_;
  std::vector<EventoLibinput> pasados_;
};

}  // namespace prueba_linux
