// Las preferencias en el mundo simulado: cada proceso tiene su almacén.
#include "interior/estado_mundo.h"
#include "plataforma_propia.h"

namespace plataforma::interno {

AlmacenPreferencias& almacenDelProceso(const char* servicio) {
  return procesoActualOAbortar(servicio).preferencias;
}

}  // namespace plataforma::interno
