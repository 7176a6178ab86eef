// Dispositivos de entrada virtuales (uinput, por libevdev) para las pruebas en el invitado: hacen
// de ratón o teclado de verdad para quien los lea (evdev, libinput, el agente).
#pragma once

#include <linux/input.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct libevdev;
struct libevdev_uinput;

namespace prueba_linux {

// Un evento tal como lo escribe un dispositivo: tipo, código y valor.
struct Evento {
  std::uint16_t tipo;
  std::uint16_t codigo;
  std::int32_t valor;
};

// Lo que el dispositivo dice ser y lo que sabe mandar; se fija al crearlo.
struct DescripcionDispositivo {
  std::string nombre;
  std::uint16_t bus = BUS_VIRTUAL;
  std::uint16_t fabricante = 0;
  std::uint16_t producto = 0;
  std::vector<std::pair<std::uint16_t, std::uint16_t>> codigos;  // (tipo, código)
  std::vector<std::uint16_t> propiedades;                        // INPUT_PROP_*

  // Un ratón completo: sin MIDDLE libinput emularía el botón central (y retrasaría las
  // pulsaciones), sin rueda haría desplazamiento con botón. Rueda y rueda horizontal con sus
  // ejes de alta resolución, botones LEFT..TASK.
  static DescripcionDispositivo raton(std::string nombre);
  // El ratón de cinco botones de siempre (LEFT..EXTRA): rueda y rueda horizontal sin alta
  // resolución, como lo da el núcleo para un ratón que no la tiene.
  static DescripcionDispositivo ratonCincoBotones(std::string nombre);
  // Un teclado: udev sólo lo marca como tal con todas las teclas de KEY_ESC a KEY_D.
  static DescripcionDispositivo teclado(std::string nombre);
  // Un touchpad de un dedo: coordenadas absolutas, BTN_TOOL_FINGER y un botón.
  static DescripcionDispositivo touchpad(std::string nombre);
  // Un receptor inalámbrico que es ratón y teclado a la vez.
  static DescripcionDispositivo receptorCombinado(std::string nombre);
};

class DispositivoUinput {
 public:
  // Crea el dispositivo por /dev/uinput. Sin él, nullptr y, en error, el errno (EACCES sin
  // permiso, ENOENT sin el módulo).
  static std::unique_ptr<DispositivoUinput> crear(const DescripcionDispositivo& descripcion,
                                                  int* error = nullptr);
  ~DispositivoUinput();
  DispositivoUinput(const DispositivoUinput&) = delete;
  DispositivoUinput& operator=(const DispositivoUinput&) = delete;

  // El nodo de eventos (/dev/input/eventN), el del dispositivo en /sys (.../inputN) y el de su
  // nodo de eventos en /sys (.../inputN/eventN), que es el que tratan udev y libinput.
  const std::string& nodo() const { return nodo_; }
  const std::string& rutaSys() const { return rutaSys_; }
  const std::string& rutaSysEvento() const { return rutaSysEvento_; }

  // Escribe los eventos y cierra la trama con SYN_REPORT. Devuelve 0 o el errno.
  int escribirTrama(std::initializer_list<Evento> eventos);
  int escribirTrama(const std::vector<Evento>& eventos);
  int escribir(const Evento& evento);

 private:
  DispositivoUinput() = default;
  libevdev* descripcion_ = nullptr;
  libevdev_uinput* uinput_ = nullptr;
  std::string nodo_;
  std::string rutaSys_;
  std::string rutaSysEvento_;
};

}  // namespace prueba_linux
