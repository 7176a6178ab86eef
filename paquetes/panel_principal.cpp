// El ejecutable VadriloPane del paquete: un módulo que el anfitrión carga en marcha. La clase
// principal que nombra el Info.plist (NSPrincipalClass) se crea con la fábrica que exporta el
// módulo, "<clase>Crear"; el anfitrión es dueño de lo creado.
#include <memory>

#include "pane/vadrilo_pane.h"

extern "C" __attribute__((visibility("default"))) plataforma::ui::PanelPreferencias*
VadriloPaneCrear() {
  return std::make_unique<panel::VadriloPane>().release();
}
