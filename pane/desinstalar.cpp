// La desinstalación del producto.
#include "pane/vadrilo_pane.h"

namespace panel {

void VadriloPane::desinstalar(ui::Objeto*) {}

}  // namespace panel
