// La tabla de traducción de las teclas, en sus dos partes (tabla_teclas.h).
#include "entrada/tabla_teclas.h"

#include <linux/input-event-codes.h>

namespace plataforma::entrada {

namespace {

// ---------------------------------------------------------------------------------------------
// Parte 1: las pulsaciones del agente.
//
// Los códigos virtuales de la plataforma nombran la posición de la tecla en el teclado ANSI, como
// los de evdev: la distribución del usuario se aplica igual a los dos.
struct Par {
  std::uint16_t plataforma;
  std::uint16_t evdev;
};
// clang-format off
constexpr Par teclas[] = {
    // Letras, cifras y signos.
    {0, KEY_A},   {1, KEY_S},   {2, KEY_D},   {3, KEY_F},   {4, KEY_H},   {5, KEY_G},
    {6, KEY_Z},   {7, KEY_X},   {8, KEY_C},   {9, KEY_V},   {10, KEY_102ND}, {11, KEY_B},
    {12, KEY_Q},  {13, KEY_W},  {14, KEY_E},  {15, KEY_R},  {16, KEY_Y},  {17, KEY_T},
    {18, KEY_1},  {19, KEY_2},  {20, KEY_3},  {21, KEY_4},  {22, KEY_6},  {23, KEY_5},
    {24, KEY_EQUAL}, {25, KEY_9}, {26, KEY_7}, {27, KEY_MINUS}, {28, KEY_8}, {29, KEY_0},
    {30, KEY_RIGHTBRACE}, {31, KEY_O}, {32, KEY_U}, {33, KEY_LEFTBRACE}, {34, KEY_I},
    {35, KEY_P},  {37, KEY_L},  {38, KEY_J},  {39, KEY_APOSTROPHE}, {40, KEY_K},
    {41, KEY_SEMICOLON}, {42, KEY_BACKSLASH}, {43, KEY_COMMA}, {44, KEY_SLASH}, {45, KEY_N},
    {46, KEY_M},  {47, KEY_DOT}, {50, KEY_GRAVE},
    // Edición y control; la de ayuda está donde Insert en un PC, "Clear" donde Bloq Num.
    {36, KEY_ENTER}, {48, KEY_TAB}, {49, KEY_SPACE}, {51, KEY_BACKSPACE}, {53, KEY_ESC},
    {117, KEY_DELETE}, {114, KEY_INSERT}, {110, KEY_COMPOSE},
    // Modificadores, por si un atajo nombra uno como tecla.
    {55, KEY_LEFTMETA}, {54, KEY_RIGHTMETA}, {56, KEY_LEFTSHIFT}, {60, KEY_RIGHTSHIFT},
    {57, KEY_CAPSLOCK}, {58, KEY_LEFTALT}, {61, KEY_RIGHTALT}, {59, KEY_LEFTCTRL},
    {62, KEY_RIGHTCTRL},
    // Flechas y desplazamiento.
    {123, KEY_LEFT}, {124, KEY_RIGHT}, {125, KEY_DOWN}, {126, KEY_UP},
    {115, KEY_HOME}, {119, KEY_END}, {116, KEY_PAGEUP}, {121, KEY_PAGEDOWN},
    // Teclas de función.
    {122, KEY_F1},  {120, KEY_F2},  {99, KEY_F3},   {118, KEY_F4},  {96, KEY_F5},  {97, KEY_F6},
    {98, KEY_F7},   {100, KEY_F8},  {101, KEY_F9},  {109, KEY_F10}, {103, KEY_F11}, {111, KEY_F12},
    {105, KEY_F13}, {107, KEY_F14}, {113, KEY_F15}, {106, KEY_F16}, {64, KEY_F17},  {79, KEY_F18},
    {80, KEY_F19},  {90, KEY_F20},
    // Teclado numérico.
    {82, KEY_KP0}, {83, KEY_KP1}, {84, KEY_KP2}, {85, KEY_KP3}, {86, KEY_KP4}, {87, KEY_KP5},
    {88, KEY_KP6}, {89, KEY_KP7}, {91, KEY_KP8}, {92, KEY_KP9}, {65, KEY_KPDOT},
    {67, KEY_KPASTERISK}, {69, KEY_KPPLUS}, {75, KEY_KPSLASH}, {78, KEY_KPMINUS},
    {76, KEY_KPENTER}, {81, KEY_KPEQUAL}, {71, KEY_NUMLOCK},
    // Volumen.
    {72, KEY_VOLUMEUP}, {73, KEY_VOLUMEDOWN}, {74, KEY_MUTE},
    // Teclado japonés (JIS), con los códigos que les da el núcleo.
    {93, KEY_YEN}, {94, KEY_RO}, {95, KEY_KPCOMMA}, {102, KEY_HANJA}, {104, KEY_HANGEUL},
};
// clang-format on

// Lo que una combinación significa en la plataforma y en Linux se hace con otra tecla.
struct Significado {
  std::uint16_t plataforma;
  BanderasEvento banderas;  // exactamente éstas de ⇧ ⌃ ⌥ ⌘
  TeclaEvdev tecla;
};
constexpr Significado significados[] = {
    {123, banderaComando, {KEY_BACK, 0}},     // ⌘← atrás
    {124, banderaComando, {KEY_FORWARD, 0}},  // ⌘→ adelante
};

constexpr BanderasEvento cuatroModificadores =
    banderaMayusculas | banderaControl | banderaOpcion | banderaComando;

// Una tabla de búsqueda directa, hecha una vez de la lista de arriba.
struct PorCodigo {
  std::array<std::uint16_t, 128> evdev{};
  constexpr PorCodigo() {
    for (const Par& p : teclas) evdev[p.plataforma] = p.evdev;
  }
};
constexpr PorCodigo porCodigo;

// La inversa, para las teclas de evdev por debajo de 256 (las de la lista lo están: si no, no
// compila), cada una con un solo código de la plataforma.
constexpr std::uint16_t sinCodigo = 0xFFFF;
struct PorEvdev {
  std::array<std::uint16_t, 256> plataforma{};
  bool repetida = false;
  constexpr PorEvdev() {
    plataforma.fill(sinCodigo);
    for (const Par& p : teclas) {
      repetida = repetida || plataforma[p.evdev] != sinCodigo;
      plataforma[p.evdev] = p.plataforma;
    }
  }
};
constexpr PorEvdev porEvdev;
static_assert(!porEvdev.repetida, "una tecla de evdev con dos códigos de la plataforma");

}  // namespace

const std::array<Modificador, 4> modificadores = {{
    {1, banderaControl, KEY_LEFTCTRL, KEY_RIGHTCTRL},
    {2, banderaOpcion, KEY_LEFTALT, KEY_RIGHTALT},
    {4, banderaMayusculas, KEY_LEFTSHIFT, KEY_RIGHTSHIFT},
    {8, banderaComando, KEY_LEFTMETA, KEY_RIGHTMETA},
}};

std::optional<TeclaEvdev> teclaDeLaPlataforma(std::uint16_t codigo, BanderasEvento banderas) {
  const BanderasEvento mods = banderas & cuatroModificadores;
  for (const Significado& s : significados) {
    if (s.plataforma == codigo && s.banderas == mods) return s.tecla;
  }
  if (codigo >= porCodigo.evdev.size() || porCodigo.evdev[codigo] == 0) return std::nullopt;
  TeclaEvdev t{porCodigo.evdev[codigo], 0};
  for (const Modificador& m : modificadores) {
    if ((mods & m.bandera) != 0) t.mods = static_cast<std::uint8_t>(t.mods | m.bit);
  }
  return t;
}

std::optional<std::uint16_t> codigoDeLinux(std::uint16_t evdev) {
  if (evdev >= porEvdev.plataforma.size() || porEvdev.plataforma[evdev] == sinCodigo) {
    return std::nullopt;
  }
  return porEvdev.plataforma[evdev];
}

// ---------------------------------------------------------------------------------------------
// Parte 2: los avisos del Dock, como atajos del escritorio.
//
// Se leen de GNOME (el esquema ha de estar instalado); donde no los hay, o la clave está vacía,
// van los de por defecto, los que traen GNOME (Super+S la vista general, Super+A la de
// aplicaciones) y, para el escritorio, que GNOME deja sin atajo, Super+D, el de casi todos los
// demás escritorios (Cinnamon, Plasma 6, el GNOME de Ubuntu). GNOME no tiene una vista de las
// ventanas de una sola aplicación: la más cercana es la vista general.
namespace {
constexpr AtajoDelEscritorio atajos[] = {
    {"com.apple.expose.awake", "org.gnome.shell.keybindings", "toggle-overview", "<Super>s"},
    {"com.apple.expose.front.awake", "org.gnome.shell.keybindings", "toggle-overview", "<Super>s"},
    {"com.apple.showdesktop.awake", "org.gnome.desktop.wm.keybindings", "show-desktop", "<Super>d"},
    {"com.apple.dashboard.awake", "org.gnome.shell.keybindings", "toggle-application-view",
     "<Super>a"},
};
}  // namespace

const AtajoDelEscritorio* atajoDelAviso(std::string_view aviso) {
  for (const AtajoDelEscritorio& a : atajos) {
    if (a.aviso == aviso) return &a;
  }
  return nullptr;
}

}  // namespace plataforma::entrada
