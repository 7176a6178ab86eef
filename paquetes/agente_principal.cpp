// El ejecutable VadriloAgent del paquete. Sus servicios son los de Mac OS X, que esta máquina
// no tiene: fuera de la sesión simulada (vadrilo-sesion), que lo arranca desde el paquete
// instalado, no hay sistema al que hablar, y lo dice en vez de fingir.
#include <cstdio>

int main() {
  std::fprintf(stderr,
               "VadriloAgent: aquí no hay Mac OS X; el agente corre dentro de la sesión simulada "
               "(vadrilo-sesion), que lo arranca desde el paquete instalado.\n");
  return 1;
}
