// Un módulo de panel cuyas fábricas no dan un panel: una lanza una excepción estándar, otra algo
// que no lo es y la última no crea nada. Las pruebas lo ponen en un paquete en lugar del módulo
// de verdad y eligen la fábrica con NSPrincipalClass.
#include <stdexcept>

namespace plataforma::ui {
class PanelPreferencias;
}

extern "C" {

__attribute__((visibility("default"))) plataforma::ui::PanelPreferencias* LanzaCrear() {
  throw std::runtime_error("la vista no cabe en la ventana");
}

__attribute__((visibility("default"))) plataforma::ui::PanelPreferencias* LanzaOtraCosaCrear() {
  throw 42;
}

__attribute__((visibility("default"))) plataforma::ui::PanelPreferencias* NadaCrear() {
  return nullptr;
}
}
