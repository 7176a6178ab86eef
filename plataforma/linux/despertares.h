// Lo que cuesta el bucle parado: las veces que volvió de epoll_wait. Un bucle sin nada que hacer
// no vuelve nunca (ningún despertar periódico); las pruebas lo cuentan.
#pragma once

#include <cstdint>

namespace plataforma::interno {

std::uint64_t despertaresDelBucle();

}  // namespace plataforma::interno
