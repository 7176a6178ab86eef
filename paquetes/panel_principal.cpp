// El ejecutable VadriloPane del paquete: la clase principal del panel, que un anfitrión crea por
// el nombre que da el Info.plist (NSPrincipalClass).
#include <memory>

#include "pane/vadrilo_pane.h"

extern "C" plataforma::ui::PanelPreferencias* VadriloPaneCrear() {
  return std::make_unique<panel::VadriloPane>().release();
}
