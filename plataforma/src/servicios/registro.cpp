// El registro del sistema: cada línea queda con su proceso, su identidad y su nivel.
#include <cstdarg>
#include <cstdio>

#include "interior/estado_mundo.h"

namespace plataforma {

void abrirRegistro(const char* identidad, int opciones, int facilidad) {
  interno::Proceso& p = interno::procesoActualOAbortar("abrirRegistro");
  p.identidad = identidad != nullptr ? std::string(identidad) : p.nombre;
  p.opcionesRegistro = opciones;
  p.facilidad = facilidad;
}

void registrar(Nivel nivel, const char* formato, ...) {
  interno::Proceso& p = interno::procesoActualOAbortar("registrar");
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
  auto& m = interno::mundo();
  // Sin abrirRegistro, la identidad es el nombre del programa, como en syslog.
  sim::LineaRegistro linea{m.agenda.ahora(),
                           p.pid,
                           (p.opcionesRegistro & opcionPid) != 0,
                           p.identidad.value_or(p.nombre),
                           nivel,
                           p.facilidad,
                           std::move(mensaje)};
  // En la línea de tiempo, el nivel va junto al texto: una advertencia se ve como tal.
  m.anotar("registro",
           linea.identidad + (linea.conPid ? "[" + std::to_string(linea.pid) + "]" : "") +
               (nivel == Nivel::advertencia ? " <advertencia>: " : " <nota>: ") + linea.mensaje);
  m.guardar(m.registro, std::move(linea));
}

}  // namespace plataforma
