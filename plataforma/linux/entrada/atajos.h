// Los atajos del escritorio para los avisos del Dock (la parte 2 de tabla_teclas.h): se leen de
// los ajustes del escritorio donde están (GSettings, si su esquema está instalado), en la forma de
// GTK ("<Super>d", "<Primary><Alt>Left"); el nombre de la tecla es un keysym, que pasa a un código
// evdev por la distribución de teclado del sistema (xkbcommon). Donde no hay ajuste, o ninguno se
// entiende, va el de por defecto de la tabla.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "entrada/tabla_teclas.h"

struct xkb_context;
struct xkb_keymap;

namespace plataforma::entrada {

struct Acelerador {
  std::uint8_t mods = 0;  // bits de `modificadores`
  std::string tecla;      // el nombre del keysym
};
// Nada si no es un acelerador que se pueda teclear (un modificador desconocido, sin tecla).
std::optional<Acelerador> leerAcelerador(std::string_view texto);

// La distribución de teclado con que se buscan las teclas de los keysyms.
class Distribucion {
 public:
  struct Nombres {
    std::string modelo, distribucion, variante, opciones;
  };
  // La del sistema: la de /etc/default/keyboard si la hay; si no, la de xkbcommon por defecto
  // (sus variables XKB_DEFAULT_*, o "us").
  static Distribucion delSistema(const std::string& archivo = "/etc/default/keyboard");
  explicit Distribucion(const Nombres& nombres);
  ~Distribucion();
  Distribucion(Distribucion&&) noexcept;
  Distribucion& operator=(Distribucion&&) noexcept;

  bool valida() const { return mapa_ != nullptr; }
  // La tecla que da ese keysym (en su primer nivel o, con Mayúsculas, en el segundo). Sin mapa
  // de teclado (sin los datos de xkb), las letras, cifras y teclas de función de un teclado
  // estadounidense.
  std::optional<TeclaEvdev> tecla(std::string_view nombre) const;

 private:
  xkb_context* contexto_ = nullptr;
  xkb_keymap* mapa_ = nullptr;
};

// Lo que guarda el escritorio en una clave: la lista de atajos; nada si no existe el esquema o la
// clave (o no es una lista de textos).
using LectorAjustes = std::optional<std::vector<std::string>> (*)(const char* esquema,
                                                                  const char* clave);
std::optional<std::vector<std::string>> leerGSettings(const char* esquema, const char* clave);

// La tecla con sus modificadores para un atajo del escritorio: el primero de sus ajustes que se
// entienda, si no el de por defecto.
std::optional<TeclaEvdev> teclaDelAtajo(const AtajoDelEscritorio& atajo, LectorAjustes leer,
                                        const Distribucion& distribucion);

}  // namespace plataforma::entrada
