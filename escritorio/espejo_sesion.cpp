// El espejo sobre la sesión simulada: el anfitrión es Preferencias del Sistema del mundo, y lo
// que hace la persona corre en su proceso.
#include "escritorio/espejo.h"
#include "sesion/sesion.h"

namespace escritorio {

namespace {

class AnfitrionDeSesion : public AnfitrionDelPanel {
 public:
  explicit AnfitrionDeSesion(sesion::Sesion& s) : sesion_(s) {}
  plataforma::ui::PanelPreferencias* panel() const override { return sesion_.panel(); }
  int vistasPedidas() const override { return sesion_.anfitrion().vistasPedidas(); }
  void enPanel(const std::function<void(plataforma::ui::PanelPreferencias&)>& f) override {
    sesion_.enPanel(f);
  }

 private:
  sesion::Sesion& sesion_;
};

}  // namespace

Espejo::Espejo(sesion::Sesion& sesion, QWidget* lienzo)
    : Espejo(std::make_unique<AnfitrionDeSesion>(sesion), lienzo) {}

}  // namespace escritorio
