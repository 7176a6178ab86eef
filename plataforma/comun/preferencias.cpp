// Las preferencias vistas por un proceso sobre su almacén (cada plataforma dice cuál es el del
// proceso que llama): la búsqueda de una aplicación pasa por sus dominios y luego por los
// globales, como en Mac OS X.
#include "plataforma/preferencias.h"

#include "almacen_preferencias.h"
#include "plataforma_propia.h"

namespace plataforma {
namespace {

interno::AlmacenPreferencias& almacen(const char* servicio) {
  return interno::almacenDelProceso(servicio);
}

interno::Dominio dominio(std::string_view app, Host host) {
  return interno::Dominio{app, host == Host::actual};
}

// La búsqueda de una aplicación: sus dominios (host actual, luego cualquiera) y los globales.
const Valor* buscarApp(interno::AlmacenPreferencias& a, std::string_view clave,
                       std::string_view app) {
  const Host hosts[] = {Host::actual, Host::cualquiera};
  for (Host h : hosts) {
    if (const Valor* v = a.mirar(dominio(app, h), clave)) return v;
  }
  if (app == cualquierAplicacion) return nullptr;
  for (Host h : hosts) {
    if (const Valor* v = a.mirar(dominio(cualquierAplicacion, h), clave)) return v;
  }
  return nullptr;
}

}  // namespace

std::optional<Valor> copiarValorApp(std::string_view clave, std::string_view app) {
  if (const Valor* v = buscarApp(almacen("copiarValorApp"), clave, app)) return *v;
  return std::nullopt;
}

void mirarValorApp(std::string_view clave, std::string_view app,
                   void (*mirar)(const Valor* valor, void* datos), void* datos) {
  mirar(buscarApp(almacen("mirarValorApp"), clave, app), datos);
}

void ponerValorApp(std::string_view clave, std::optional<Valor> valor, std::string_view app) {
  almacen("ponerValorApp").poner(dominio(app, Host::cualquiera), clave, std::move(valor));
}

bool sincronizarApp(std::string_view app) {
  auto& a = almacen("sincronizarApp");
  bool bien = a.sincronizar(dominio(app, Host::cualquiera));
  return a.sincronizar(dominio(app, Host::actual)) && bien;
}

std::optional<bool> booleanoApp(std::string_view clave, std::string_view app) {
  std::optional<Valor> v = copiarValorApp(clave, app);
  if (!v) return std::nullopt;
  return booleanoDePreferencia(*v);
}

std::optional<Valor> copiarValor(std::string_view clave, std::string_view app, Host host) {
  return almacen("copiarValor").copiar(dominio(app, host), clave);
}

void ponerValor(std::string_view clave, std::optional<Valor> valor, std::string_view app,
                Host host) {
  almacen("ponerValor").poner(dominio(app, host), clave, std::move(valor));
}

bool sincronizar(std::string_view app, Host host) {
  return almacen("sincronizar").sincronizar(dominio(app, host));
}

std::vector<std::string> clavesDe(std::string_view app, Host host) {
  return almacen("clavesDe").claves(dominio(app, host));
}

}  // namespace plataforma
