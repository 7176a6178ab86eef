/*
 * Keeps one panel inside a simulated process of its own and takes it through loading, selection,
 * the question of leaving and release. The panel is built on the first cargar and reused until
 * soltar destroys it, with its calls wrapped in en so that they run as that process.
 */
#include "mundo/anfitrion.h"

namespace sim {

using plataforma::ui::PanelPreferencias;

Anfitrion::Anfitrion(Mundo& mundo, Fabrica fabrica)
    : mundo_(mundo), fabrica_(std::move(fabrica)), pid_(mundo.crearProceso("System Preferences")) {}

Anfitrion::~Anfitrion() {
  // El panel se va dentro de su proceso: sus relojes y avisos son de él.
  if (panel_ && mundo_.vivo(pid_)) mundo_.en(pid_, [&] { panel_.reset(); });
}

void Anfitrion::soltar() {
  if (panel_) en([&] { panel_.reset(); });
}

void Anfitrion::en(const std::function<void()>& f) {
  mundo_.en(pid_, f);
}

void Anfitrion::cargar() {
  en([&] {
    if (panel_) return;
    panel_ = fabrica_();
    panel_->loadMainView();
    ++vistasPedidas_;
  });
}

void Anfitrion::seleccionar() {
  cargar();
  en([&] { panel_->didSelect(); });
}

std::optional<bool> Anfitrion::dejar() {
  std::optional<bool> r;
  en([&] {
    if (!panel_) {
      r = true;
      return;
    }
    // Cleared before asking, so an answer given while shouldUnselect runs is still there for the
    // despues case.
    panel_->olvidarRespuestaSalida();
    switch (panel_->shouldUnselect()) {
      case PanelPreferencias::RespuestaSalida::ahora:
        r = true;
        break;
      case PanelPreferencias::RespuestaSalida::cancelar:
        r = false;
        break;
      case PanelPreferencias::RespuestaSalida::despues:
        r = panel_->respuestaSalida();
        break;
    }
  });
  return r;
}

}  // namespace sim
