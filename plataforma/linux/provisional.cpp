// PROVISIONAL: lo mínimo para enlazar mientras se escribe la plataforma; se va en cuanto
// bucle.cpp, preferencias.cpp y eventos.cpp lo definan (quien defina algo de aquí, lo quita).
#include <cstdio>
#include <cstdlib>

#include "plataforma/bucle.h"
#include "plataforma_propia.h"

namespace plataforma::interno {

AlmacenPreferencias& almacenDelProceso(const char*) {
  std::fprintf(stderr, "plataforma: sin preferencias todavía\n");
  std::abort();
}

void soltarEvento(Evento*) {}

}  // namespace plataforma::interno

namespace plataforma {

Tiempo ahoraAbsoluto() {
  return 0;
}
Reloj Reloj::crear(Tiempo, Tiempo, AlDisparar, void*) {
  return Reloj();
}
void Reloj::invalidar() const {}
bool Reloj::valido() const {
  return false;
}
void agregarAlBucle(const Reloj&) {}

}  // namespace plataforma
