// Preferencias del Sistema simulado: el proceso anfitrión que carga el panel, le pide una sola
// vez su vista principal y le avisa cuando el usuario lo selecciona o lo deja.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "mundo/mundo.h"
#include "plataforma/ui.h"

namespace sim {

class Anfitrion {
 public:
  using Fabrica = std::function<std::unique_ptr<plataforma::ui::PanelPreferencias>()>;

  // Con el panel que hace esa fábrica (el código de una prueba, enlazado con ella).
  Anfitrion(Mundo& mundo, Fabrica fabrica);
  // Como el de verdad, con el paquete del panel instalado en esa ruta: al seleccionarlo por
  // primera vez lee su Info.plist, abre con dlopen Contents/MacOS/<CFBundleExecutable> (un
  // nombre de archivo de esa carpeta, nunca un camino a otra) y crea su clase principal
  // (NSPrincipalClass) con la fábrica "<clase>Crear" que exporta el módulo. Si algo falta o la
  // fábrica falla, no hay panel y el diario dice por qué.
  Anfitrion(Mundo& mundo, std::string rutaPaquete);
  ~Anfitrion();

  int pid() const { return pid_; }
  // La primera vez crea el panel y le pide su vista; cada vez, avisa de la selección. El panel
  // cargado se queda hasta que se suelta, aunque su paquete ya no esté (desinstalado): volver a
  // elegirlo lo selecciona otra vez.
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
  // Por qué no se pudo cargar el panel la última vez que se intentó; vacío si se cargó.
  const std::string& falloDeCarga() const { return fallo_; }
  // Corre código en el proceso del anfitrión.
  void en(const std::function<void()>& f);

 private:
  std::unique_ptr<plataforma::ui::PanelPreferencias> crear();
  std::unique_ptr<plataforma::ui::PanelPreferencias> cargarDelPaquete();

  Mundo& mundo_;
  Fabrica fabrica_;
  std::string rutaPaquete_;  // vacía con una fábrica
  int pid_;
  std::unique_ptr<plataforma::ui::PanelPreferencias> panel_;
  std::string fallo_;
  int vistasPedidas_ = 0;
};

}  // namespace sim
