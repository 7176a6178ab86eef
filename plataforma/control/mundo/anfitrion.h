// Preferencias del Sistema simulado: el proceso anfitrión que carga el panel, le pide una sola
// vez su vista principal y le avisa cuando el usuario lo selecciona o lo deja.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "mundo/mundo.h"
#include "plataforma/ui.h"

namespace sim {

class Anfitrion {
 public:
  using Fabrica = std::function<std::unique_ptr<plataforma::ui::PanelPreferencias>()>;

  Anfitrion(Mundo& mundo, Fabrica fabrica);
  ~Anfitrion();

  int pid() const { return pid_; }
  // La primera vez crea el panel y le pide su vista; cada vez, avisa de la selección.
  void seleccionar();
  // Sólo lo primero: el panel cargado y con su vista, sin seleccionarlo todavía.
  void cargar();
  // Pregunta al panel si se puede dejar: responde si ya se sabe; vacío si el panel respondió
  // "después" y aún no ha dado su respuesta (llega con replyToShouldUnselect).
  std::optional<bool> dejar();
  // El anfitrión suelta el panel (se sale de Preferencias del Sistema): se destruye dentro de
  // su proceso, y la próxima selección lo crea y le pide la vista otra vez.
  void soltar();
  plataforma::ui::PanelPreferencias* panel() const { return panel_.get(); }
  int vistasPedidas() const { return vistasPedidas_; }
  // Corre código en el proceso del anfitrión.
  void en(const std::function<void()>& f);

 private:
  Mundo& mundo_;
  Fabrica fabrica_;
  int pid_;
  std::unique_ptr<plataforma::ui::PanelPreferencias> panel_;
  int vistasPedidas_ = 0;
};

}  // namespace sim
