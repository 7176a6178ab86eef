// Los atajos y las aplicaciones de los botones.
#include "pane/vadrilo_pane.h"

namespace panel {

// Todavía sin guardar atajos: al acabar una grabación sólo se refresca la vista, que vuelve a
// mostrar el texto guardado.
void VadriloPane::atajoGrabado(ui::Objeto*) {
  refrescarTextos();
}
void VadriloPane::elegir(ui::Objeto*) {}

}  // namespace panel
