// El registro en Linux: syslog(3), que el diario de systemd recoge, con la identidad, la opción
// del pid y la facilidad que pide el programa. Con el error estándar en una terminal, cada línea
// sale también allí como la enseña el diario, "identidad[pid]: mensaje"; sólo entonces, para que
// un servicio de systemd (su error estándar también va al diario) no deje cada línea dos veces.
#include "plataforma/registro.h"

#include <errno.h>
#include <syslog.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <string>

namespace plataforma {

static_assert(opcionPid == LOG_PID && facilidadUsuario == LOG_USER);
static_assert(static_cast<int>(Nivel::advertencia) == LOG_WARNING &&
              static_cast<int>(Nivel::nota) == LOG_NOTICE);

namespace {

struct EstadoRegistro {
  std::string identidad;  // syslog guarda el puntero: vive lo que el proceso
  bool enTerminal = false;
};

EstadoRegistro& estado() {
  static auto* e = [] {
    auto* n = new EstadoRegistro;
    // Sin abrirRegistro, la identidad es el nombre del programa, como en syslog.
    n->identidad = program_invocation_short_name;
    n->enTerminal = ::isatty(STDERR_FILENO) == 1;
    return n;
  }();
  return *e;
}

// Una sola escritura por línea: dos procesos en la misma terminal no mezclan sus líneas.
void aLaTerminal(const EstadoRegistro& e, const std::string& mensaje) {
  std::string linea = e.identidad + "[" + std::to_string(::getpid()) + "]: " + mensaje + "\n";
  const char* p = linea.data();
  std::size_t quedan = linea.size();
  while (quedan > 0) {
    ssize_t n = ::write(STDERR_FILENO, p, quedan);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    p += n;
    quedan -= static_cast<std::size_t>(n);
  }
}

}  // namespace

void abrirRegistro(const char* identidad, int opciones, int facilidad) {
  EstadoRegistro& e = estado();
  if (identidad != nullptr) e.identidad = identidad;
  ::openlog(e.identidad.c_str(), (opciones & opcionPid) != 0 ? LOG_PID : 0, facilidad);
  e.enTerminal = ::isatty(STDERR_FILENO) == 1;
}

void registrar(Nivel nivel, const char* formato, ...) {
  char corto[512];
  va_list args;
  va_start(args, formato);
  va_list copia;
  va_copy(copia, args);
  int n = std::vsnprintf(corto, sizeof corto, formato, args);
  va_end(args);
  std::string mensaje;
  if (n >= 0 && static_cast<std::size_t>(n) < sizeof corto) {
    mensaje.assign(corto, static_cast<std::size_t>(n));
  } else if (n >= 0) {
    mensaje.resize(static_cast<std::size_t>(n));
    std::vsnprintf(mensaje.data(), mensaje.size() + 1, formato, copia);
  }
  va_end(copia);
  EstadoRegistro& e = estado();
  ::syslog(static_cast<int>(nivel), "%s", mensaje.c_str());
  if (e.enTerminal) aLaTerminal(e, mensaje);
}

}  // namespace plataforma
