// Las teclas de un teclado de PC como las daría un teclado de Mac (distribución ANSI): el código
// virtual de la tecla, lo que escribe y las banderas del evento, para que el panel reciba de la
// ventana de escritorio los mismos eventos que recibiría en su sistema.
#pragma once

#include <cstdint>
#include <optional>

#include <QKeyEvent>

#include "plataforma/ui.h"

namespace escritorio {

// Una tecla del teclado de Mac: su código virtual, lo que escribe sin modificadores y las
// banderas que el sistema añade por su clase (teclado numérico, función).
struct TeclaMac {
  std::uint16_t codigo;
  char16_t caracter;
  std::uint64_t banderas;
};

// La tecla de Mac de esa tecla de Qt (con tecladoNumerico, la del teclado numérico); nada si no
// hay ninguna: un modificador solo, o una tecla que el teclado de Mac no tiene.
std::optional<TeclaMac> teclaMac(int teclaQt, bool tecladoNumerico);

// Los modificadores de Qt con los bits de los eventos: Ctrl es ⌃, Alt es ⌥, la tecla del
// sistema (Meta en Qt, la de Windows) es ⌘ y Mayúsculas es ⇧.
std::uint64_t banderasMac(Qt::KeyboardModifiers m);

// La pulsación entera como la daría el sistema; nada para las teclas sin equivalente.
std::optional<plataforma::ui::EventoTecla> eventoTecla(const QKeyEvent& e);

}  // namespace escritorio
