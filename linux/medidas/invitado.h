// Lo que comparten la muestra (linux/muestra) y las medidas en el invitado de linux/vm: un ratón
// uinput que hace de ratón de verdad, leer un nodo de eventos con las fechas del núcleo, esperar a
// que udev trate un dispositivo por su nombre, un programa hijo con su salida en una
// pseudoterminal y el agente de la compilación con sus ajustes.
//
// Todo espera con plazo (plazo.h de linux/prueba): el tiempo del invitado es de verdad.
#pragma once

#include <linux/input.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plazo.h"

namespace invitado {

using prueba_linux::Plazo;
using prueba_linux::Reloj;

// El reloj monotónico en microsegundos: el de las fechas que da evdev con CLOCK_MONOTONIC.
std::int64_t ahoraUs();
std::int64_t microsegundos(const input_event& e);

struct Cambio {
  std::uint16_t tipo, codigo;
  std::int32_t valor;
};

// Un ratón completo por uinput (sin botón central libinput lo emularía, sin rueda haría
// desplazamiento con botón): REL_X/Y, las dos ruedas con sus ejes finos (y los demás REL),
// BTN_LEFT…BTN_TASK.
class RatonUinput {
 public:
  // Lo crea y espera a que udev lo haya tratado; nullptr (y el motivo en la salida de errores)
  // si no.
  static std::unique_ptr<RatonUinput> crear(const std::string& nombre);
  ~RatonUinput();
  RatonUinput(const RatonUinput&) = delete;
  RatonUinput& operator=(const RatonUinput&) = delete;

  const std::string& nombre() const { return nombre_; }
  const std::string& nodo() const { return nodo_; }

  // La trama entera, con su SYN_REPORT, en una sola escritura (un informe del ratón). Devuelve
  // la hora de justo antes de escribirla; -1 si no se pudo.
  std::int64_t escribir(std::initializer_list<Cambio> cambios) {
    return escribir(cambios.begin(), cambios.size());
  }
  std::int64_t escribir(const Cambio* cambios, std::size_t n);

 private:
  RatonUinput() = default;
  int fd_ = -1;
  std::string nombre_, nodo_;
};

// Una trama leída de un nodo: sus eventos (sin el SYN_REPORT) y la fecha que le puso el núcleo.
struct Trama {
  static constexpr std::size_t maximo = 16;
  std::int64_t us = 0;
  std::uint8_t n = 0;
  input_event ev[maximo];

  // La suma de los valores de ese código en la trama (0 si no está).
  std::int32_t valor(std::uint16_t tipo, std::uint16_t codigo) const;
};

// Un lector de un nodo de eventos, sin agarrarlo, con las fechas en el reloj monotónico.
class LectorTramas {
 public:
  static std::unique_ptr<LectorTramas> abrir(const std::string& nodo);
  ~LectorTramas();
  LectorTramas(const LectorTramas&) = delete;
  LectorTramas& operator=(const LectorTramas&) = delete;

  int fd() const { return fd_; }
  // Lee lo que haya, sin esperar, y da cada trama completa a f.
  template <class F>
  void leer(F&& f);
  // Espera a que haya algo que leer, hasta el plazo (en microsegundos: el paso de 8 kHz es de
  // 125 µs); false si no llegó nada.
  bool esperar(std::int64_t us);
  // Las veces que el núcleo vació el búfer de este lector (SYN_DROPPED).
  std::uint64_t vaciados() const { return vaciados_; }

 private:
  LectorTramas() = default;
  int fd_ = -1;
  Trama abierta_;
  bool tirando_ = false;  // tras SYN_DROPPED, hasta el siguiente SYN_REPORT
  std::uint64_t vaciados_ = 0;
  input_event leidos_[64];
};

// El nodo /dev/input/eventN del dispositivo con ese nombre, en cuanto udev lo haya tratado.
std::optional<std::string> esperarDispositivo(const std::string& nombre,
                                              Plazo plazo = prueba_linux::plazoPorOmision);

// Un programa hijo con la salida y los errores en una pseudoterminal: el registro de la
// plataforma sólo escribe en la terminal cuando la hay.
class Hijo {
 public:
  // argv[0] es la ruta; `entorno`, variables NOMBRE=VALOR de más. nullptr si no arranca.
  static std::unique_ptr<Hijo> lanzar(const std::vector<std::string>& argv,
                                      const std::vector<std::string>& entorno = {});
  ~Hijo();
  Hijo(const Hijo&) = delete;
  Hijo& operator=(const Hijo&) = delete;

  pid_t pid() const { return pid_; }
  // Lee lo que haya escrito, sin esperar.
  void leer();
  // Espera a que su salida lleve `veces` líneas con `texto`; false si no a tiempo o si acabó.
  bool esperarLineas(std::string_view texto, int veces,
                     Plazo plazo = prueba_linux::plazoPorOmision);
  int contar(std::string_view texto) const;
  // La última línea con `texto`, desde él; vacía si no hay.
  std::string ultimaCon(std::string_view texto) const;
  const std::vector<std::string>& lineas() const { return lineas_; }
  // SIGTERM y espera; SIGKILL si no acaba a tiempo. Devuelve el estado de waitpid.
  int terminar(Plazo plazo = Plazo{5000});

 private:
  Hijo() = default;
  pid_t pid_ = -1;
  int maestro_ = -1;
  int pidfd_ = -1;
  std::string resto_;
  std::vector<std::string> lineas_;
  bool acabado_ = false;
};

// Corre un programa hasta que acabe (con plazo); su código de salida, o -1.
int correr(const std::vector<std::string>& argv, Plazo plazo = prueba_linux::plazoPorOmision);

// Las rutas del agente de la compilación, que el invitado tiene en las mismas.
struct Rutas {
  std::string agente;       // vadrilo-agente
  std::string preferencia;  // vadrilo-preferencia
  std::string paquete;      // Vadrilo.prefPane
};

struct Ajuste {
  std::string clave, valor;
};

class Agente {
 public:
  // Arranca vadrilo-agente con el paquete y espera a que haya agarrado el ratón de ese nombre y a
  // que udev haya tratado su ratón y su teclado virtuales. nullptr (y lo que dijo, en la salida
  // de errores) si no.
  static std::unique_ptr<Agente> arrancar(const Rutas& rutas, const std::string& raton,
                                          const std::vector<std::string>& entorno = {});

  Hijo& proceso() { return *hijo_; }
  const std::string& nodoRaton() const { return nodoRaton_; }
  const std::string& nodoTeclado() const { return nodoTeclado_; }

  // Guarda cada ajuste con vadrilo-preferencia y espera a que el agente los haya leído todos.
  // Si alguno es del puntero, los confirma: si no, el agente los desharía a los 15 s de prueba.
  bool ajustar(const std::vector<Ajuste>& ajustes);
  // La última línea de ajustes del agente, desde "Vadrilo: ajustes:".
  std::string ultimosAjustes() const;

 private:
  Agente() = default;
  bool confirmar();
  Rutas rutas_;
  std::unique_ptr<Hijo> hijo_;
  std::string nodoRaton_, nodoTeclado_;
};

// Lo que un proceso (todos sus hilos) lleva gastado de procesador.
struct Cpu {
  double utimeMasStimeMs = 0;  // /proc/PID/stat, en tics del núcleo
  double enCpuMs = 0;          // /proc/PID/task/*/schedstat, en ns
};
Cpu cpuDe(pid_t pid);

std::size_t cuantosHilos(pid_t pid);

// Las llamadas al sistema de lectura y de escritura que lleva hechas (/proc/PID/io: read, readv,
// recvmsg... y write, writev, sendmsg...).
struct Llamadas {
  std::uint64_t lecturas = 0, escrituras = 0;
};
Llamadas llamadasDe(pid_t pid);

// Cambios de contexto de todos sus hilos (voluntarios e involuntarios): cada vez que durmió o lo
// quitaron de la CPU. Uno que espera en epoll sin nada que hacer no suma ninguno.
std::uint64_t cambiosDeContexto(pid_t pid);

template <class F>
void LectorTramas::leer(F&& f) {
  for (;;) {
    const ssize_t leidos = ::read(fd_, leidos_, sizeof leidos_);
    if (leidos <= 0) return;
    const auto n = static_cast<std::size_t>(leidos) / sizeof(input_event);
    for (std::size_t i = 0; i < n; ++i) {
      const input_event& e = leidos_[i];
      if (e.type == EV_SYN && e.code == SYN_DROPPED) {
        ++vaciados_;
        tirando_ = true;
        abierta_.n = 0;
      } else if (e.type == EV_SYN && e.code == SYN_REPORT) {
        if (!tirando_) {
          abierta_.us = microsegundos(e);
          f(static_cast<const Trama&>(abierta_));
        }
        tirando_ = false;
        abierta_.n = 0;
      } else if (abierta_.n < Trama::maximo) {
        abierta_.ev[abierta_.n++] = e;
      }
    }
  }
}

}  // namespace invitado
