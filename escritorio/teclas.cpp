/*
 * Turns a Qt key event into the key event a Mac keyboard would give, by looking it up in two
 * constant tables. Each row pairs a Qt key with a virtual code, a character and class flags; one
 * table holds the main block and the function keys, the other the numeric keypad. eventoTecla
 * takes the row from teclaMac, adjusts the letter case, and joins the row's flags with those
 * banderasMac derives from the held modifiers. A key with no row yields nothing at every level.
 * Apart from the tables there is no shared state, so calls don't depend on one another.
 */
#include "escritorio/teclas.h"

#include <algorithm>
#include <iterator>

#include "agent/nombres.h"

namespace escritorio {

namespace {

// Lo que el sistema añade a las banderas según la tecla (las del teclado numérico, y las de
// función: flechas, F1..F19, Inicio, Fin, Av Pág, Re Pág, suprimir y Ayuda).
constexpr std::uint64_t numerica = 0x200000;
// A different bit from numerica, so one row can carry both: the arrow keys have 0x200000 |
// 0x800000 = 0xA00000.
constexpr std::uint64_t funcion = 0x800000;

// One table row. The rows are filled by position, so the order of the fields here and in TeclaMac
// has to match the tables: {Qt::Key_A, {0, u'a', 0}} reads as code 0, character a, no flags.
struct Fila {
  int qt;
  TeclaMac mac;
};

// Las que escriben algo: con Mayúsculas, Qt ya da el símbolo de arriba (Key_Exclam), que es
// también lo que el sistema da sin los demás modificadores; el código es el de la tecla física.
// clang-format off
constexpr Fila principales[] = {
    {Qt::Key_A, {0, u'a', 0}},   {Qt::Key_S, {1, u's', 0}},   {Qt::Key_D, {2, u'd', 0}},
    {Qt::Key_F, {3, u'f', 0}},   {Qt::Key_H, {4, u'h', 0}},   {Qt::Key_G, {5, u'g', 0}},
    {Qt::Key_Z, {6, u'z', 0}},   {Qt::Key_X, {7, u'x', 0}},   {Qt::Key_C, {8, u'c', 0}},
    {Qt::Key_V, {9, u'v', 0}},   {Qt::Key_B, {11, u'b', 0}},  {Qt::Key_Q, {12, u'q', 0}},
    {Qt::Key_W, {13, u'w', 0}},  {Qt::Key_E, {14, u'e', 0}},  {Qt::Key_R, {15, u'r', 0}},
    {Qt::Key_Y, {16, u'y', 0}},  {Qt::Key_T, {17, u't', 0}},  {Qt::Key_O, {31, u'o', 0}},
    {Qt::Key_U, {32, u'u', 0}},  {Qt::Key_I, {34, u'i', 0}},  {Qt::Key_P, {35, u'p', 0}},
    {Qt::Key_L, {37, u'l', 0}},  {Qt::Key_J, {38, u'j', 0}},  {Qt::Key_K, {40, u'k', 0}},
    {Qt::Key_N, {45, u'n', 0}},  {Qt::Key_M, {46, u'm', 0}},
    {Qt::Key_1, {18, u'1', 0}},  {Qt::Key_Exclam, {18, u'!', 0}},
    {Qt::Key_2, {19, u'2', 0}},  {Qt::Key_At, {19, u'@', 0}},
    {Qt::Key_3, {20, u'3', 0}},  {Qt::Key_NumberSign, {20, u'#', 0}},
    {Qt::Key_4, {21, u'4', 0}},  {Qt::Key_Dollar, {21, u'$', 0}},
    {Qt::Key_6, {22, u'6', 0}},  {Qt::Key_AsciiCircum, {22, u'^', 0}},
    {Qt::Key_5, {23, u'5', 0}},  {Qt::Key_Percent, {23, u'%', 0}},
    {Qt::Key_Equal, {24, u'=', 0}}, {Qt::Key_Plus, {24, u'+', 0}},
    {Qt::Key_9, {25, u'9', 0}},  {Qt::Key_ParenLeft, {25, u'(', 0}},
    {Qt::Key_7, {26, u'7', 0}},  {Qt::Key_Ampersand, {26, u'&', 0}},
    {Qt::Key_Minus, {27, u'-', 0}}, {Qt::Key_Underscore, {27, u'_', 0}},
    {Qt::Key_8, {28, u'8', 0}},  {Qt::Key_Asterisk, {28, u'*', 0}},
    {Qt::Key_0, {29, u'0', 0}},  {Qt::Key_ParenRight, {29, u')', 0}},
    {Qt::Key_BracketRight, {30, u']', 0}}, {Qt::Key_BraceRight, {30, u'}', 0}},
    {Qt::Key_BracketLeft, {33, u'[', 0}},  {Qt::Key_BraceLeft, {33, u'{', 0}},
    {Qt::Key_Apostrophe, {39, u'\'', 0}},  {Qt::Key_QuoteDbl, {39, u'"', 0}},
    {Qt::Key_Semicolon, {41, u';', 0}},    {Qt::Key_Colon, {41, u':', 0}},
    {Qt::Key_Backslash, {42, u'\\', 0}},   {Qt::Key_Bar, {42, u'|', 0}},
    {Qt::Key_Comma, {43, u',', 0}},        {Qt::Key_Less, {43, u'<', 0}},
    {Qt::Key_Slash, {44, u'/', 0}},        {Qt::Key_Question, {44, u'?', 0}},
    {Qt::Key_Period, {47, u'.', 0}},       {Qt::Key_Greater, {47, u'>', 0}},
    {Qt::Key_QuoteLeft, {50, u'`', 0}},    {Qt::Key_AsciiTilde, {50, u'~', 0}},
    {Qt::Key_Space, {49, u' ', 0}},
    // Las de control escriben caracteres por debajo de 0x20 (o 0x7F, el de borrar).
    {Qt::Key_Return, {36, u'\r', 0}},   {Qt::Key_Tab, {48, u'\t', 0}},
    {Qt::Key_Backtab, {48, u'\x19', 0}}, {Qt::Key_Backspace, {51, u'\x7f', 0}},
    {Qt::Key_Escape, {53, u'\x1b', 0}},  {Qt::Key_Enter, {76, u'\x03', numerica}},
    // Las de función escriben en el área privada desde 0xF700, como las da el sistema.
    {Qt::Key_Left, {123, u'\xF702', numerica | funcion}},
    {Qt::Key_Right, {124, u'\xF703', numerica | funcion}},
    {Qt::Key_Down, {125, u'\xF701', numerica | funcion}},
    {Qt::Key_Up, {126, u'\xF700', numerica | funcion}},
    {Qt::Key_Help, {114, u'\xF746', funcion}},     {Qt::Key_Home, {115, u'\xF729', funcion}},
    {Qt::Key_PageUp, {116, u'\xF72C', funcion}},   {Qt::Key_Delete, {117, u'\xF728', funcion}},
    {Qt::Key_End, {119, u'\xF72B', funcion}},      {Qt::Key_PageDown, {121, u'\xF72D', funcion}},
    {Qt::Key_F1, {122, u'\xF704', funcion}},  {Qt::Key_F2, {120, u'\xF705', funcion}},
    {Qt::Key_F3, {99, u'\xF706', funcion}},   {Qt::Key_F4, {118, u'\xF707', funcion}},
    {Qt::Key_F5, {96, u'\xF708', funcion}},   {Qt::Key_F6, {97, u'\xF709', funcion}},
    {Qt::Key_F7, {98, u'\xF70A', funcion}},   {Qt::Key_F8, {100, u'\xF70B', funcion}},
    {Qt::Key_F9, {101, u'\xF70C', funcion}},  {Qt::Key_F10, {109, u'\xF70D', funcion}},
    {Qt::Key_F11, {103, u'\xF70E', funcion}}, {Qt::Key_F12, {111, u'\xF70F', funcion}},
    {Qt::Key_F13, {105, u'\xF710', funcion}}, {Qt::Key_F14, {107, u'\xF711', funcion}},
    {Qt::Key_F15, {113, u'\xF712', funcion}}, {Qt::Key_F16, {106, u'\xF713', funcion}},
    {Qt::Key_F17, {64, u'\xF714', funcion}},  {Qt::Key_F18, {79, u'\xF715', funcion}},
    {Qt::Key_F19, {80, u'\xF716', funcion}},
};

// El teclado numérico: Qt da la misma tecla con KeypadModifier.
constexpr Fila numericas[] = {
    {Qt::Key_0, {82, u'0', numerica}},  {Qt::Key_1, {83, u'1', numerica}},
    {Qt::Key_2, {84, u'2', numerica}},  {Qt::Key_3, {85, u'3', numerica}},
    {Qt::Key_4, {86, u'4', numerica}},  {Qt::Key_5, {87, u'5', numerica}},
    {Qt::Key_6, {88, u'6', numerica}},  {Qt::Key_7, {89, u'7', numerica}},
    {Qt::Key_8, {91, u'8', numerica}},  {Qt::Key_9, {92, u'9', numerica}},
    {Qt::Key_Period, {65, u'.', numerica}},   {Qt::Key_Asterisk, {67, u'*', numerica}},
    {Qt::Key_Plus, {69, u'+', numerica}},     {Qt::Key_Clear, {71, u'\xF739', numerica}},
    {Qt::Key_Slash, {75, u'/', numerica}},    {Qt::Key_Enter, {76, u'\x03', numerica}},
    {Qt::Key_Minus, {78, u'-', numerica}},    {Qt::Key_Equal, {81, u'=', numerica}},
};
// clang-format on

template <std::size_t N>
const Fila* buscar(const Fila (&filas)[N], int teclaQt) {
  // The scan is linear and the first match wins, so a second row with the same Qt key in one table
  // would never be reached.
  auto it = std::find_if(std::begin(filas), std::end(filas),
                         [&](const Fila& f) { return f.qt == teclaQt; });
  // The pointer leads into a constexpr table that lives as long as the program, so callers may
  // keep it.
  return it == std::end(filas) ? nullptr : it;
}

}  // namespace

std::optional<TeclaMac> teclaMac(int teclaQt, bool tecladoNumerico) {
  // The keypad table goes first because both tables hold some of the same Qt keys: Key_0 is code
  // 82 on the keypad and 29 on the main block.
  const Fila* f = tecladoNumerico ? buscar(numericas, teclaQt) : nullptr;
  // Also reached by keypad keys that have no row of their own: Key_Home with KeypadModifier falls
  // through to code 115 with the funcion flag.
  if (f == nullptr) f = buscar(principales, teclaQt);
  if (f == nullptr) return std::nullopt;
  return f->mac;
}

// Each modifier adds its bit independently, so combinations simply accumulate. KeypadModifier is
// ignored here, because the numerica bit comes from the table row.
std::uint64_t banderasMac(Qt::KeyboardModifiers m) {
  std::uint64_t b = 0;
  if (m & Qt::ShiftModifier) b |= vadrilo::modMayusculas;
  if (m & Qt::ControlModifier) b |= vadrilo::modControl;
  if (m & Qt::AltModifier) b |= vadrilo::modOpcion;
  if (m & Qt::MetaModifier) b |= vadrilo::modComando;
  return b;
}

// The character comes from the table and not from the event's text, so Ctrl+C still reports c,
// with Control present only in the flags.
std::optional<plataforma::ui::EventoTecla> eventoTecla(const QKeyEvent& e) {
  std::optional<TeclaMac> t = teclaMac(e.key(), e.modifiers() & Qt::KeypadModifier);
  if (!t) return std::nullopt;
  // A copy, since Shift may change it. Shift+A finds the row with a and becomes A; Shift+1 needs
  // no change, as Qt already sends Key_Exclam, whose row holds the exclamation mark.
  char16_t c = t->caracter;
  // El sistema sólo deja Mayúsculas en los caracteres "sin modificadores".
  if (c >= u'a' && c <= u'z' && (e.modifiers() & Qt::ShiftModifier)) c = c - u'a' + u'A';
  plataforma::ui::EventoTecla r;
  // Only a release gets 11; any other event type passed in counts as a key press.
  r.tipo = e.type() == QEvent::KeyRelease ? 11 : plataforma::ui::teclaAbajo;
  r.caracteresSinModificadores = std::u16string(1, c);
  // Both sources are needed: Shift+F5 joins modMayusculas from the held keys with funcion from the
  // row.
  r.banderas = banderasMac(e.modifiers()) | t->banderas;
  r.codigoTecla = t->codigo;
  return r;
}

}  // namespace escritorio
