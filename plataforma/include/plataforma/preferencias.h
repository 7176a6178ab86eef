// Preferencias del usuario por aplicación y clave. Cada proceso lee de su propia copia; lo que
// escribe otro proceso se ve después de sincronizar.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "plataforma/valores.h"

namespace plataforma {

// El dominio de todas las aplicaciones del usuario (las preferencias globales).
inline constexpr std::string_view cualquierAplicacion = ".GlobalPreferences";

enum class Host { cualquiera, actual };

// Busca la clave en la aplicación (host actual, luego cualquiera) y después en las globales.
std::optional<Valor> copiarValorApp(std::string_view clave, std::string_view app);
// La misma búsqueda, sin copiar el valor: `mirar` recibe el guardado (nulo si no está), que
// sólo vale durante la llamada; dentro no se usan las preferencias. Para leer una parte de un
// valor grande (una entrada de un diccionario) sin pagar la copia del resto.
void mirarValorApp(std::string_view clave, std::string_view app,
                   void (*mirar)(const Valor* valor, void* datos), void* datos);
template <class F>
void mirarValorApp(std::string_view clave, std::string_view app, F&& mirar) {
  using Funcion = std::remove_reference_t<F>;
  mirarValorApp(
      clave, app, [](const Valor* v, void* f) { (*static_cast<Funcion*>(f))(v); },
      const_cast<void*>(static_cast<const void*>(&mirar)));
}
// Escribe en la aplicación para cualquier host. Sin valor: quita la clave.
void ponerValorApp(std::string_view clave, std::optional<Valor> valor, std::string_view app);
// Sincroniza los dominios de la aplicación. false si no se pudo escribir.
bool sincronizarApp(std::string_view app);
// La lectura booleana del sistema: vacío si la clave no existe o no tiene forma booleana.
std::optional<bool> booleanoApp(std::string_view clave, std::string_view app);

// Un dominio exacto del usuario actual.
std::optional<Valor> copiarValor(std::string_view clave, std::string_view app, Host host);
void ponerValor(std::string_view clave, std::optional<Valor> valor, std::string_view app,
                Host host);
bool sincronizar(std::string_view app, Host host);
std::vector<std::string> clavesDe(std::string_view app, Host host);

}  // namespace plataforma
