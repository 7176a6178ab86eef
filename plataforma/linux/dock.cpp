// Las funciones del sistema que se buscan por su nombre. En Linux sólo hay una: la que recibe los
// avisos del Dock y los convierte en los atajos del escritorio (entrada/tabla_teclas.h), tecleados
// en el teclado virtual.
#include <cstring>
#include <memory>
#include <string_view>
#include <type_traits>

#include "entrada/atajos.h"
#include "entrada/entrada.h"
#include "plataforma/registro.h"
#include "plataforma/sistema.h"

namespace plataforma {

namespace {

// La distribución de teclado se compila la primera vez que hace falta y se guarda.
const entrada::Distribucion& distribucion() {
  static auto* d = new entrada::Distribucion(entrada::Distribucion::delSistema());
  return *d;
}

int avisoDelDock(const char* nombre, int) {
  const entrada::AtajoDelEscritorio* a =
      entrada::atajoDelAviso(nombre != nullptr ? std::string_view(nombre) : std::string_view());
  if (a == nullptr) return 0;
  const auto tecla = entrada::teclaDelAtajo(*a, entrada::leerGSettings, distribucion());
  if (!tecla) {
    registrar(Nivel::advertencia, "entrada: no hay tecla para el atajo de %s", nombre);
    return 0;
  }
  if (entrada::Motor* m = entrada::motorDelProceso()) m->teclear(*tecla);
  return 0;
}

static_assert(std::is_same_v<decltype(&avisoDelDock), FuncionAvisoDock>);

}  // namespace

void* buscarFuncion(const char* nombre) {
  if (nombre != nullptr && std::strcmp(nombre, "CoreDockSendNotification") == 0) {
    return reinterpret_cast<void*>(&avisoDelDock);
  }
  return nullptr;
}

}  // namespace plataforma
