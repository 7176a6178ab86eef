// El botón que graba un atajo de teclado: al pulsarlo espera una tecla y se la da a quien le
// dijeron, o nada si pierde el foco antes.
//
//   estado     suceso                                   efecto                        siguiente
//   quieto     clic (empezar)                           "Pulsa el atajo…", toma foco  grabando
//   grabando   clic otra vez                            lo mismo                      grabando
//   grabando   pulsación (tecla o equivalente)          avisar con el evento          quieto
//   cualquiera deja de tener el foco                    avisar sin evento             quieto
//   quieto     pulsación o equivalente                  lo heredado del botón         quieto
#pragma once

#include "plataforma/ui.h"

namespace panel {

class VDRGrabador : public plataforma::ui::Boton {
 public:
  using Boton::Boton;

  // A quién avisar al acabar, y con qué método; el botón se manda a sí mismo empezar.
  void prepararCon(plataforma::ui::Objeto* avisar, plataforma::ui::Selector alGrabar);
  void empezar(plataforma::ui::Objeto* remitente);
  bool grabando() const { return grabando_; }

  bool aceptaPrimerRespondedor() const override { return true; }
  bool dejarDeSerPrimerRespondedor() override;
  bool equivalenteDeTecla(const plataforma::ui::EventoTecla& e) override;
  void pulsacionTecla(const plataforma::ui::EventoTecla& e) override;

 private:
  bool grabando_ = false;
  plataforma::ui::Objeto* avisar_ = nullptr;  // no es suyo
  plataforma::ui::Selector alGrabar_ = nullptr;
};

}  // namespace panel
