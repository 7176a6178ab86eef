// Módulos de verdad del disco: los ejecutables de los paquetes instalados en el mundo (el main
// del agente, la fábrica del panel) se cargan con dlopen, como cargaría el sistema un programa o
// un complemento. Un módulo se abre una vez por ruta y se cierra con el mundo.
#include "modulos.h"

#include <dlfcn.h>

namespace plataforma::interno {

namespace {

// dlerror empieza por la ruta: lo que importa es lo que viene detrás.
std::string razonDeDlerror(const std::string& ruta) {
  const char* e = dlerror();
  std::string texto = e != nullptr ? e : "error desconocido";
  if (texto.starts_with(ruta + ": ")) texto.erase(0, ruta.size() + 2);
  return texto;
}

}  // namespace

void* simboloDeModulo(EstadoMundo& m, const std::string& ruta, const char* simbolo,
                      std::string& motivo) {
  void*& modulo = m.modulos[ruta];
  if (modulo == nullptr) {
    modulo = dlopen(ruta.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (modulo == nullptr) {
      motivo = "no se puede cargar " + rutaLegible(m, ruta) + ": " + razonDeDlerror(ruta);
      m.modulos.erase(ruta);
      return nullptr;
    }
  }
  dlerror();
  void* s = dlsym(modulo, simbolo);
  if (s == nullptr) motivo = rutaLegible(m, ruta) + " no tiene " + simbolo;
  return s;
}

void descargarModulos(EstadoMundo& m) {
  for (auto& [ruta, modulo] : m.modulos) dlclose(modulo);
  m.modulos.clear();
}

}  // namespace plataforma::interno
