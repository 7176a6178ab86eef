// Preferencias del usuario por aplicación y clave. Cada proceso lee de su propia copia; lo que
// escribe otro proceso se ve después de sincronizar.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plataforma/valores.h"

namespace plataforma {

// El dominio de todas las aplicaciones del usuario (las preferencias globales).
inline constexpr std::string_view cualquierAplicacion = ".GlobalPreferences";

enum class Host { cualquiera, actual };

// Busca la clave en la aplicación (host actual, luego cualquiera) y después en las globales.
std::optional<Valor> copiarValorApp(std::string_view clave, std::string_view app);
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
