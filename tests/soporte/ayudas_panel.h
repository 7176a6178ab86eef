// Un mundo con Preferencias del Sistema como anfitrión y el panel cargado dentro de ese
// proceso: lo que toca el panel corre siempre en su proceso.
#pragma once

#include <memory>

#include "pane/vadrilo_pane.h"
#include "soporte/ayudas.h"

namespace pruebas {

class ConPanel : public ConMundo {
 public:
  explicit ConPanel(sim::Opciones o = {})
      : ConMundo(o), anfitrion(mundo.crearProceso("System Preferences")) {}
  ~ConPanel() {
    if (panel_) mundo.en(anfitrion, [&] { panel_.reset(); });
  }

  // Crea el panel y le pide su vista, como el anfitrión al mostrarlo.
  panel::VadriloPane& cargar() {
    mundo.en(anfitrion, [&] {
      panel_ = std::make_unique<panel::VadriloPane>();
      panel_->loadMainView();
    });
    return *panel_;
  }

  template <class F>
  void enPanel(F&& f) {
    mundo.en(anfitrion, [&] { f(*panel_); });
  }

  panel::VadriloPane& p() { return *panel_; }

  int anfitrion;

 private:
  std::unique_ptr<panel::VadriloPane> panel_;
};

}  // namespace pruebas
