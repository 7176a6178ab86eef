// Los procesos hijos de las pruebas en el invitado: el agente y los programas que lo rodean
// (vadrilo-preferencia, udevadm, dbus-daemon), como root o como ana, con un entorno dado entero.
// El agente corre con una terminal (un pty): su registro sale entonces también por el error
// estándar, y en el invitado no hay demonio de syslog que lo guarde. Un hilo lee la terminal sin
// parar, para que el agente nunca se quede esperando a escribir una línea.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "plazo.h"

namespace prueba_linux {

// El usuario de las pruebas en el invitado (linux/vm/imagen.sh lo pone en /etc/passwd).
inline constexpr uid_t uidAna = 1000;
inline constexpr gid_t gidAna = 1000;

struct Orden {
  std::vector<std::string> argumentos;  // el programa (una ruta, o un nombre que buscar en PATH)
  std::vector<std::string> entorno;     // NOMBRE=VALOR: todo el entorno del hijo
  bool comoAna = false;
  bool conTerminal = false;  // salida y errores a un pty, leído por líneas
};

// El entorno de este proceso con unos cambios (o añadidos).
std::vector<std::string> entornoCon(
    const std::vector<std::pair<std::string, std::string>>& cambios);

// Una línea de la terminal y cuándo llegó.
struct Linea {
  std::string texto;
  Reloj::time_point llegada;
};

class Hijo {
 public:
  // Nulo, y el errno, si no se pudo lanzar (un exec que falla es un fin con 127).
  static std::unique_ptr<Hijo> lanzar(const Orden& orden, int* error = nullptr);
  // Si sigue vivo, SIGKILL; siempre se recoge.
  ~Hijo();
  Hijo(const Hijo&) = delete;
  Hijo& operator=(const Hijo&) = delete;

  pid_t pid() const { return pid_; }
  bool enviar(int senal);
  // SIGSTOP, y espera a que esté parado de verdad (no corre más hasta reanudar).
  bool detener(Plazo plazo = plazoPorOmision);
  bool reanudar() { return enviar(SIGCONT); }
  // El estado de wait(2) de su fin; nada si no acabó dentro del plazo.
  std::optional<int> esperarFin(Plazo plazo = plazoPorOmision);
  bool acabado() const { return estado_.has_value(); }

  // Con terminal: la primera línea desde la número `desde` que contiene `texto`, esperando
  // hasta el plazo; `desde` pasa detrás de ella.
  std::optional<Linea> esperarLinea(std::string_view texto, std::size_t& desde,
                                    Plazo plazo = plazoPorOmision);
  std::size_t cuantasLineas() const;
  // Todo lo que escribió, para los mensajes de un fallo.
  std::string salida() const;

 private:
  Hijo() = default;
  // La salida estándar a ese descriptor (-1: a /dev/null), si no hay terminal.
  static std::unique_ptr<Hijo> lanzarConSalida(const Orden& orden, int salidaFd, int* error);
  void leerTerminal();
  friend std::optional<int> ejecutar(const Orden&, Plazo, std::string*);

  pid_t pid_ = -1;
  int pidfd_ = -1;
  std::optional<int> estado_;
  int maestro_ = -1;
  std::thread lector_;
  std::atomic<bool> parar_{false};
  mutable std::mutex mutex_;
  std::condition_variable llegada_;
  std::vector<Linea> lineas_;
  std::string pendiente_;
  bool cerrada_ = false;
};

// Lanza y espera: el estado de wait(2), o nada si no acabó en el plazo (y entonces se mata). En
// `salida`, lo que escribió por la salida estándar.
std::optional<int> ejecutar(const Orden& orden, Plazo plazo = plazoPorOmision,
                            std::string* salida = nullptr);
// Acabó solo con 0.
bool acaboBien(const std::optional<int>& estado);
// El estado en palabras, para los mensajes.
std::string describirFin(const std::optional<int>& estado);

// Si ana puede abrir la ruta con esas banderas de open(2) (lo prueba un hijo con su uid).
bool anaPuedeAbrir(const std::string& ruta, int banderas);

}  // namespace prueba_linux
