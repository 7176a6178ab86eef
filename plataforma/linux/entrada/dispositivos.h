// Los ratones y los teclados de verdad, con libudev (lo que hay al empezar y lo que llega o se va
// después, anunciado cuando udev ya pasó sus reglas) y libevdev.
//
//   ratones (ID_INPUT_MOUSE, salvo touchpads, tabletas, pantallas táctiles, mandos y los
//   virtuales propios): se agarran cuando no tienen nada pulsado (EVIOCGKEY); si lo tienen, lo
//   que mandan llega al escritorio mientras tanto y se agarran tras el marco que lo suelta. Lo
//   que se leyó con fecha de antes de agarrar ya lo vio el escritorio: se descarta. Cada marco va
//   al motor.
//   teclados (ID_INPUT_KEYBOARD): sólo se leen, nunca se agarran, por sus modificadores.
//
// Un dispositivo que se va suelta lo que tenía pulsado y se cierra.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "entrada/motor.h"

struct udev;
struct udev_monitor;
struct udev_device;

namespace plataforma::entrada {

class Dispositivos {
 public:
  explicit Dispositivos(Motor& motor);
  ~Dispositivos();
  Dispositivos(const Dispositivos&) = delete;
  Dispositivos& operator=(const Dispositivos&) = delete;

  // Abre lo que hay y vigila lo que llegue; false sin udev.
  bool arrancar();
  // Al terminar: suelta los agarrados y cierra todo.
  void cerrarTodo();

  struct Dispositivo;

 private:
  static void alListoMonitor(int fd, std::uint32_t eventos, void* datos);
  static void alListoDispositivo(int fd, std::uint32_t eventos, void* datos);
  void considerar(udev_device* d);
  void abrir(const std::string& nodo, bool raton, bool teclado);
  void leer(Dispositivo& d);
  // true si el dispositivo sigue (false: se fue y ya no existe).
  bool alEvento(Dispositivo& d, const struct input_event& ev);
  bool intentarAgarrar(Dispositivo& d);
  void quitar(Dispositivo& d, bool seFue);
  void juntarModificadores();

  Motor& motor_;
  udev* udev_ = nullptr;
  udev_monitor* monitor_ = nullptr;
  std::vector<std::unique_ptr<Dispositivo>> lista_;
  std::vector<std::string> sinPermiso_;  // ya anotados
};

// Lo que debe poder leer el proceso para tener acceso: los nodos de los ratones y teclados que
// abriría ahora (no los propios). Vacío si todos se pueden leer.
std::string primeroSinLeer();

}  // namespace plataforma::entrada
