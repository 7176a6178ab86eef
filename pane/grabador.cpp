#include "pane/grabador.h"

namespace panel {

using plataforma::ui::EventoTecla;

void VDRGrabador::prepararCon(plataforma::ui::Objeto* avisar, plataforma::ui::Selector alGrabar) {
  avisar_ = avisar;
  alGrabar_ = alGrabar;
  ponerObjetivo(this);
  ponerAccion(plataforma::ui::selector(&VDRGrabador::empezar));
}

void VDRGrabador::empezar(plataforma::ui::Objeto*) {
  grabando_ = true;
  // Si otro grabador grababa, al perder el foco aquí termina el suyo sin evento y el panel
  // refresca todos los títulos: el nuestro se pone después, o volvería a "Grabar atajo".
  if (auto* w = ventana()) w->hacerPrimerRespondedor(this);
  ponerTitulo("Pulsa el atajo…");
}

void VDRGrabador::pulsacionTecla(const EventoTecla& e) {
  if (!grabando_) {
    Boton::pulsacionTecla(e);
    return;
  }
  grabando_ = false;
  plataforma::ui::ObjetoTecla evento(e);
  plataforma::ui::enviar(avisar_, alGrabar_, &evento);
}

// Con Comando el sistema ofrece la tecla como equivalente antes que a nadie: grabando, es
// nuestra y no se ejecuta.
bool VDRGrabador::equivalenteDeTecla(const EventoTecla& e) {
  if (grabando_ && e.tipo == plataforma::ui::teclaAbajo) {
    pulsacionTecla(e);
    return true;
  }
  return Boton::equivalenteDeTecla(e);
}

bool VDRGrabador::dejarDeSerPrimerRespondedor() {
  grabando_ = false;
  plataforma::ui::enviar(avisar_, alGrabar_, nullptr);
  return true;
}

}  // namespace panel
