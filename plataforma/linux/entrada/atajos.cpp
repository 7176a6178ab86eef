/*
 * Finds the evdev key and modifiers that type a desktop shortcut. teclaDelAtajo asks a reader for
 * the configured texts, splits each into modifiers and key name with leerAcelerador, and looks the
 * name up in a Distribucion; the first text that passes both steps wins, and otherwise the table's
 * default goes through the same two steps. Distribucion owns an xkb context and keymap, and falls
 * back on a fixed US layout when there is no keymap. Failures come back as an empty optional, not
 * as exceptions or log lines of its own.
 */
#include "entrada/atajos.h"

#include <gio/gio.h>
#include <linux/input-event-codes.h>
#include <xkbcommon/xkbcommon.h>

#include <cctype>
#include <fstream>
#include <string>
#include <utility>

namespace plataforma::entrada {

namespace {

bool igualSinMayusculas(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // The casts are needed because tolower is undefined for negative values, which bytes above 127
    // become where char is signed.
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// Los nombres de GTK de cada modificador; 0 si no es uno que se pueda pulsar.
std::uint8_t bitDe(std::string_view nombre) {
  struct Nombre {
    std::string_view texto;
    BanderasEvento bandera;
  };
  // Several spellings lead to one flag, and the flag to its bit in modificadores: "<primary>" and
  // "<Ctrl>" give the same bit.
  static constexpr Nombre nombres[] = {
      {"Shift", banderaMayusculas}, {"Shft", banderaMayusculas}, {"Control", banderaControl},
      {"Ctrl", banderaControl},     {"Ctl", banderaControl},     {"Primary", banderaControl},
      {"Alt", banderaOpcion},       {"Mod1", banderaOpcion},     {"Super", banderaComando},
      {"Mod4", banderaComando},
  };
  for (const Nombre& n : nombres) {
    if (!igualSinMayusculas(n.texto, nombre)) continue;
    for (const Modificador& m : modificadores) {
      if (m.bandera == n.bandera) return m.bit;
    }
  }
  return 0;
}

std::uint8_t bitDeMayusculas() {
  for (const Modificador& m : modificadores) {
    if (m.bandera == banderaMayusculas) return m.bit;
  }
  return 0;
}

// Sin datos de xkb: lo que está en el mismo sitio en todo teclado estadounidense.
std::optional<TeclaEvdev> teclaEstadounidense(std::string_view nombre) {
  static constexpr std::string_view filas[] = {"1234567890", "qwertyuiop", "asdfghjkl", "zxcvbnm"};
  static constexpr std::uint16_t primeras[] = {KEY_1, KEY_Q, KEY_A, KEY_Z};
  if (nombre.size() == 1) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(nombre[0])));
    for (std::size_t f = 0; f < 4; ++f) {
      const std::size_t i = filas[f].find(c);
      if (i != std::string_view::npos) {
        // Evdev codes run consecutively along each of these rows, so the column is added to the
        // first key: "e" is at index 2 of its row and gives KEY_Q + 2, which is KEY_E. The 0 comes
        // after the 9, as on the keyboard.
        return TeclaEvdev{static_cast<std::uint16_t>(primeras[f] + i), 0};
      }
    }
  }
  // Listed one by one because the codes of F11 and F12 do not follow that of F10.
  static constexpr std::uint16_t funciones[] = {KEY_F1, KEY_F2, KEY_F3, KEY_F4,  KEY_F5,  KEY_F6,
                                                KEY_F7, KEY_F8, KEY_F9, KEY_F10, KEY_F11, KEY_F12};
  for (std::size_t i = 0; i < 12; ++i) {
    if (igualSinMayusculas(nombre, "F" + std::to_string(i + 1))) return TeclaEvdev{funciones[i], 0};
  }
  return std::nullopt;
}

std::string sinComillas(std::string v) {
  // Strips a matching pair and nothing else; a lone quote is left as it is, and the size check
  // keeps it from counting as both ends.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
    v = v.substr(1, v.size() - 2);
  }
  return v;
}

// Null leaves the choice to xkbcommon's defaults. The pointer belongs to the string, which must
// outlive its use.
const char* oNulo(const std::string& s) {
  return s.empty() ? nullptr : s.c_str();
}

}  // namespace

// Takes "<...>" groups off the front and keeps the rest as the key: "<Primary><Alt>Left" gives the
// bits of Control and Alt, and "Left".
std::optional<Acelerador> leerAcelerador(std::string_view texto) {
  Acelerador a;
  while (!texto.empty() && texto.front() == '<') {
    const std::size_t fin = texto.find('>');
    if (fin == std::string_view::npos) return std::nullopt;
    const std::uint8_t bit = bitDe(texto.substr(1, fin - 1));
    // An unknown modifier rejects the whole text: dropping it would type a different shortcut.
    // "<>" ends here too, with an empty name.
    if (bit == 0) return std::nullopt;
    a.mods = static_cast<std::uint8_t>(a.mods | bit);
    texto.remove_prefix(fin + 1);
  }
  if (texto.empty()) return std::nullopt;
  a.tecla = std::string(texto);
  return a;
}

Distribucion Distribucion::delSistema(const std::string& archivo) {
  Nombres n;
  std::ifstream f(archivo);
  std::string linea;
  while (std::getline(f, linea)) {
    const std::size_t igual = linea.find('=');
    // The order of the checks matters: an empty line has no "=", so front() is not reached on it.
    if (igual == std::string::npos || linea.front() == '#') continue;
    const std::string clave = linea.substr(0, igual);
    const std::string valor = sinComillas(linea.substr(igual + 1));
    if (clave == "XKBMODEL") n.modelo = valor;
    if (clave == "XKBLAYOUT") n.distribucion = valor;
    if (clave == "XKBVARIANT") n.variante = valor;
    if (clave == "XKBOPTIONS") n.opciones = valor;
  }
  // If the file cannot be read, the names stay empty and the defaults apply. A key that appears
  // twice keeps its last value.
  return Distribucion(n);
}

Distribucion::Distribucion(const Nombres& nombres) {
  contexto_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  // Without a context mapa_ stays null, and tecla uses the US table.
  if (contexto_ == nullptr) return;
  // Sin los datos de xkb se usa la tabla estadounidense: lo que diga xkbcommon al no hallarlos
  // no es un fallo de nadie.
  xkb_context_set_log_level(contexto_, XKB_LOG_LEVEL_CRITICAL);
  xkb_rule_names rmlvo{};
  // These rules go with evdev keycodes, on which the subtraction of 8 in tecla depends.
  rmlvo.rules = "evdev";
  rmlvo.model = oNulo(nombres.modelo);
  rmlvo.layout = oNulo(nombres.distribucion);
  rmlvo.variant = oNulo(nombres.variante);
  rmlvo.options = oNulo(nombres.opciones);
  mapa_ = xkb_keymap_new_from_names(contexto_, &rmlvo, XKB_KEYMAP_COMPILE_NO_FLAGS);
}

Distribucion::~Distribucion() {
  if (mapa_ != nullptr) xkb_keymap_unref(mapa_);
  if (contexto_ != nullptr) xkb_context_unref(contexto_);
}

// The source is left with nulls, so its destructor releases nothing and there is one owner.
Distribucion::Distribucion(Distribucion&& o) noexcept
    : contexto_(std::exchange(o.contexto_, nullptr)), mapa_(std::exchange(o.mapa_, nullptr)) {}

Distribucion& Distribucion::operator=(Distribucion&& o) noexcept {
  // What this object held passes to the other, whose destructor releases it.
  std::swap(contexto_, o.contexto_);
  std::swap(mapa_, o.mapa_);
  return *this;
}

std::optional<TeclaEvdev> Distribucion::tecla(std::string_view nombre) const {
  if (mapa_ == nullptr) return teclaEstadounidense(nombre);
  const std::string n(nombre);
  // The exact name goes first because some keysym names differ just by case; ignoring case is the
  // second attempt.
  xkb_keysym_t ks = xkb_keysym_from_name(n.c_str(), XKB_KEYSYM_NO_FLAGS);
  if (ks == XKB_KEY_NoSymbol) ks = xkb_keysym_from_name(n.c_str(), XKB_KEYSYM_CASE_INSENSITIVE);
  if (ks == XKB_KEY_NoSymbol) return std::nullopt;
  // Como GTK: "<Super>D" es la tecla de la d.
  ks = xkb_keysym_to_lower(ks);
  const xkb_keycode_t primera = xkb_keymap_min_keycode(mapa_);
  const xkb_keycode_t ultima = xkb_keymap_max_keycode(mapa_);
  // The level is the outer loop, so a key that gives the symbol without Shift beats one that needs
  // it, wherever it sits. On a US layout "exclam" is not found at level 0 and comes out at level 1
  // as KEY_1 with Shift. The search covers the first layout of the map.
  for (xkb_level_index_t nivel = 0; nivel < 2; ++nivel) {
    for (xkb_keycode_t k = primera; k <= ultima; ++k) {
      // Los códigos de xkb son los de evdev más 8.
      if (k < 8 || k - 8 >= KEY_CNT) continue;
      if (nivel >= xkb_keymap_num_levels_for_key(mapa_, k, 0)) continue;
      const xkb_keysym_t* syms = nullptr;
      const int cuantos = xkb_keymap_key_get_syms_by_level(mapa_, k, 0, nivel, &syms);
      for (int i = 0; i < cuantos; ++i) {
        if (syms[i] != ks) continue;
        return TeclaEvdev{static_cast<std::uint16_t>(k - 8),
                          nivel == 0 ? std::uint8_t{0} : bitDeMayusculas()};
      }
    }
  }
  return std::nullopt;
}

std::optional<std::vector<std::string>> leerGSettings(const char* esquema, const char* clave) {
  GSettingsSchemaSource* fuente = g_settings_schema_source_get_default();
  if (fuente == nullptr) return std::nullopt;
  // Buscar antes de abrir: g_settings_new aborta con un esquema que no existe.
  GSettingsSchema* s = g_settings_schema_source_lookup(fuente, esquema, TRUE);
  if (s == nullptr) return std::nullopt;
  std::optional<std::vector<std::string>> lista;
  // Checked first because GLib aborts when asked for a key the schema lacks; the type is checked
  // below for a similar reason.
  if (g_settings_schema_has_key(s, clave)) {
    GSettingsSchemaKey* k = g_settings_schema_get_key(s, clave);
    const bool deTextos =
        g_variant_type_equal(g_settings_schema_key_get_value_type(k), G_VARIANT_TYPE_STRING_ARRAY);
    g_settings_schema_key_unref(k);
    if (deTextos) {
      GSettings* ajustes = g_settings_new_full(s, nullptr, nullptr);
      gchar** v = g_settings_get_strv(ajustes, clave);
      // Made before the loop, so a key with an empty list returns an empty list and not the "does
      // not exist" result.
      lista.emplace();
      for (gchar** p = v; p != nullptr && *p != nullptr; ++p) lista->emplace_back(*p);
      g_strfreev(v);
      g_object_unref(ajustes);
    }
  }
  g_settings_schema_unref(s);
  return lista;
}

std::optional<TeclaEvdev> teclaDelAtajo(const AtajoDelEscritorio& atajo, LectorAjustes leer,
                                        const Distribucion& distribucion) {
  auto probar = [&](std::string_view texto) -> std::optional<TeclaEvdev> {
    auto a = leerAcelerador(texto);
    if (!a) return std::nullopt;
    auto t = distribucion.tecla(a->tecla);
    if (!t) return std::nullopt;
    // Joined, not replaced, because the layout may have added Shift: "<Super>exclam" on a US
    // layout needs both Super and Shift.
    t->mods = static_cast<std::uint8_t>(t->mods | a->mods);
    return t;
  };
  if (leer != nullptr) {
    if (auto lista = leer(atajo.esquema, atajo.clave)) {
      for (const std::string& s : *lista) {
        if (auto t = probar(s)) return t;
      }
    }
  }
  // Reached with no reader, no setting, an empty list, or a list in which no entry can be typed.
  return probar(atajo.porDefecto);
}

}  // namespace plataforma::entrada
