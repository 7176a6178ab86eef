// PROVISIONAL: el panel de abrir del mundo preguntado al usuario; lo sustituye el de otra rama.
#pragma once

#include <optional>
#include <string>

#include "mundo/mundo.h"

class QWidget;

namespace escritorio {

// La ruta elegida, o nada si el usuario cancela. Corre su propio bucle de eventos (modal).
std::optional<std::string> preguntarPanelAbrir(QWidget* padre, const sim::PanelAbrirVisto& visto);

}  // namespace escritorio
