// El lado del panel de la prueba del puntero.
#include "pane/vadrilo_pane.h"

namespace panel {

// Nada pendiente puede llamar a un panel que ya no existe.
VadriloPane::~VadriloPane() {
  ui::cancelarLlamadas(this);
}

void VadriloPane::mainViewDidLoad() {
  cargarValores();
}

// Todavía sin prueba en el panel: nada queda pendiente de guardar, y no hay aviso que mostrar
// ni que ocultar. Los cambios del puntero los sigue guardando la prueba del agente.
bool VadriloPane::hayCambiosSinGuardar() {
  return false;
}
void VadriloPane::empezarPrueba() {}
void VadriloPane::ocultarPrueba() {}
void VadriloPane::guardarCambios(ui::Objeto*) {}
void VadriloPane::restablecer(ui::Objeto*) {}

}  // namespace panel
