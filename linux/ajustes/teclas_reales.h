// Las teclas del teclado de verdad para el panel: el código es el de la plataforma para la
// tecla física que se pulsó (su código de evdev, el que da X menos 8), que es el que el agente
// vuelve a pulsar; lo que escribe sin modificadores y las banderas salen de Qt. Así un atajo
// grabado con una distribución española nombra la misma tecla que el agente pulsará.
#pragma once

#include <optional>

#include <QKeyEvent>

#include "plataforma/ui.h"

namespace ajustes {

// La pulsación como la daría el sistema; nada para un modificador solo o una tecla que la
// plataforma no tiene. Sin código nativo (la plataforma de Qt sin pantalla), el de la tecla de Qt.
std::optional<plataforma::ui::EventoTecla> eventoTeclaReal(const QKeyEvent& e);

}  // namespace ajustes
