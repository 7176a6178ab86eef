// vadrilo-curva: mide la curva configurada del puntero en un mundo aparte, para quien ya tiene un
// mundo en su proceso (la mesa de pruebas). Un pedido por línea en la entrada, una respuesta por
// línea en la salida (sesion::servirCurvas); acaba cuando se cierra la entrada.
// uso: vadrilo-curva [10.4|10.5]
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>

#include "sesion/mundo_aparte.h"

int main(int argc, char** argv) {
  const bool tiger = argc > 1 && std::strcmp(argv[1], "10.4") == 0;
  if (argc > 2 || (argc == 2 && !tiger && std::strcmp(argv[1], "10.5") != 0)) {
    std::fprintf(stderr, "uso: vadrilo-curva [10.4|10.5]\n");
    return 2;
  }
  try {
    return sesion::servirCurvas(std::cin, std::cout,
                                tiger ? sim::Sistema::tiger : sim::Sistema::leopard);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vadrilo-curva: %s\n", e.what());
    return 1;
  }
}
