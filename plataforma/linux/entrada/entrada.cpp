#include "entrada/entrada.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "bucle.h"
#include "entrada/dispositivos.h"
#include "entrada/virtuales.h"
#include "plataforma/bucle.h"
#include "plataforma/registro.h"

namespace plataforma::entrada {

namespace {

constexpr double dormidoS = 1e9;

// El entorno de verdad: el reloj del bucle y un reloj de la plataforma para el ritmo, creado la
// primera vez que algo espera y dormido (a 1e9 s) mientras nada espera.
class EntornoDelBucle final : public Entorno {
 public:
  double ahora() override { return ahoraAbsoluto(); }
  void armarRitmo(std::optional<double> fecha) override {
    if (!reloj_) {
      if (!fecha) return;
      reloj_ = Reloj::crear(ahoraAbsoluto() + dormidoS, dormidoS, &alDisparar, nullptr);
      agregarAlBucle(reloj_);
    }
    reloj_.ponerProximaFecha(fecha ? *fecha : ahoraAbsoluto() + dormidoS);
  }
  void alAcabarLlamada(void (*f)(void*), void* datos) override {
    interno::alAcabarLlamada(f, datos);
  }

 private:
  static void alDisparar(Reloj*, void*) {
    if (Motor* m = motorDelProceso()) m->alVencerRitmo();
  }
  Reloj reloj_;
};

struct Estado {
  std::unique_ptr<Cursor> cursor;
  EntornoDelBucle entorno;
  std::unique_ptr<Virtuales> virtuales;
  std::unique_ptr<Motor> motor;
  std::unique_ptr<Dispositivos> dispositivos;
  std::string sinAccesoAnotado;
};

// Nunca se destruye: un programa puede soltar eventos y relojes en sus globales después de los
// estáticos de la biblioteca.
Estado& estado() {
  static auto* e = new Estado;
  return *e;
}

void alTerminar(void*) {
  Estado& e = estado();
  if (e.motor) e.motor->terminar();
  if (e.virtuales) e.virtuales->soltarTodo();
  if (e.dispositivos) e.dispositivos->cerrarTodo();
}

// Por qué no hay acceso, o vacío si lo hay.
std::string faltaDeAcceso() {
  const int fd = ::open("/dev/uinput", O_WRONLY | O_CLOEXEC);
  if (fd < 0) return std::string("/dev/uinput (") + std::strerror(errno) + ")";
  ::close(fd);
  const std::string nodo = primeroSinLeer();
  if (!nodo.empty()) return nodo + " (" + std::strerror(EACCES) + ")";
  return {};
}

}  // namespace

Cursor& cursorDelProceso() {
  Estado& e = estado();
  if (!e.cursor) e.cursor = std::make_unique<Cursor>(leerPantallas());
  return *e.cursor;
}

Motor* motorDelProceso() {
  return estado().motor.get();
}

bool prepararTap() {
  Estado& e = estado();
  if (e.motor) return true;
  const std::string falta = faltaDeAcceso();
  if (!falta.empty()) {
    if (falta != e.sinAccesoAnotado) {
      e.sinAccesoAnotado = falta;
      registrar(
          Nivel::advertencia,
          "entrada: sin acceso a %s; hace falta la regla de udev de Vadrilo (70-vadrilo.rules)",
          falta.c_str());
    }
    return false;
  }
  e.virtuales = Virtuales::crear();
  if (!e.virtuales) return false;
  e.motor = std::make_unique<Motor>(*e.virtuales, e.entorno, cursorDelProceso());
  interno::alTerminar(&alTerminar, nullptr);
  return true;
}

void arrancarDispositivos() {
  Estado& e = estado();
  if (!e.motor || e.dispositivos) return;
  e.dispositivos = std::make_unique<Dispositivos>(*e.motor);
  if (!e.dispositivos->arrancar()) {
    registrar(Nivel::advertencia, "entrada: sin udev no se encuentran los ratones");
  }
}

}  // namespace plataforma::entrada
