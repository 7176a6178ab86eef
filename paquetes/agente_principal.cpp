// El ejecutable VadriloAgent del paquete: el agente entero, como objeto compartido. El mundo
// simulado lo carga en el proceso que arranca launchd, el espacio de trabajo o la ventana de
// inicio de sesión, y entra en su main. Corrido a mano desde una terminal no hay Mac OS X al
// que hablar: su propio punto de entrada lo dice y sale.
#include <unistd.h>

#include "agent/arranque.h"

__attribute__((visibility("default"))) int main(int argc, char** argv) {
  return agente::main(argc, argv);
}

// Para poder correrlo como un programa, el objeto nombra al cargador dinámico del sistema.
#if defined(__x86_64__)
#define VADRILO_INTERPRETE "/lib64/ld-linux-x86-64.so.2"
#elif defined(__aarch64__)
#define VADRILO_INTERPRETE "/lib/ld-linux-aarch64.so.1"
#elif defined(__i386__)
#define VADRILO_INTERPRETE "/lib/ld-linux.so.2"
#elif defined(__arm__)
#define VADRILO_INTERPRETE "/lib/ld-linux-armhf.so.3"
#elif defined(__powerpc64__)
#define VADRILO_INTERPRETE "/lib64/ld64.so.2"
#elif defined(__s390x__)
#define VADRILO_INTERPRETE "/lib/ld64.so.1"
#else
#error "falta la ruta del cargador dinámico de esta arquitectura"
#endif

extern "C" {

__attribute__((section(".interp"), used)) const char vadriloInterprete[] = VADRILO_INTERPRETE;

// Sin el arranque de la biblioteca de C: sólo llamadas al sistema, y la pila alineada a mano
// (el núcleo no la deja como la espera una función). El enlazador la pone como punto de entrada
// del objeto; oculta, no se exporta: quien cargue el módulo sólo ve su main.
[[noreturn]] __attribute__((visibility("hidden"), used, force_align_arg_pointer)) void
vadrilo_agente_directo() {
  static const char mensaje[] =
      "VadriloAgent: aquí no hay Mac OS X; el agente corre dentro de la sesión simulada "
      "(vadrilo-sesion), que lo carga desde el paquete instalado.\n";
  if (::write(2, mensaje, sizeof mensaje - 1) < 0) ::_exit(2);
  ::_exit(1);
}
}
