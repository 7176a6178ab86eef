/*
 * Asks for a path in a modal text box that starts with the requested directory.
 */
#include "panel_abrir.h"

#include <QInputDialog>

namespace escritorio {

std::optional<std::string> preguntarPanelAbrir(QWidget* padre, const sim::PanelAbrirVisto& visto) {
  bool bien = false;
  QString ruta = QInputDialog::getText(padre, "Abrir", "Ruta:", QLineEdit::Normal,
                                       QString::fromStdString(visto.directorio), &bien);
  // bien tells a cancel from an accepted empty text, which is returned as an empty string.
  if (!bien) return std::nullopt;
  return ruta.toStdString();
}

}  // namespace escritorio
