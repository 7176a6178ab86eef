// El anfitrión del panel en Linux, lo que Preferencias del Sistema es en Mac OS X: carga el
// módulo del panel de su paquete (la clase principal de su Info.plist y su fábrica), le pide una
// vez su vista, le avisa cuando se selecciona y le pregunta antes de dejarlo. Lo que hace la
// persona corre aquí mismo, en el hilo de la ventana; después se atiende el bucle de la
// plataforma, para que salga lo que el panel dejó pedido (un aviso al agente, una llamada diferida
// ya vencida).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "escritorio/espejo.h"
#include "plataforma/ui.h"

namespace ajustes {

class AnfitrionAjustes : public escritorio::AnfitrionDelPanel {
 public:
  AnfitrionAjustes() = default;
  ~AnfitrionAjustes() override;

  // Lee Contents/Info.plist del paquete, abre Contents/MacOS/<CFBundleExecutable> (un nombre de
  // archivo de esa carpeta, nunca un camino a otra), crea la clase principal con la fábrica
  // "<NSPrincipalClass>Crear" que exporta el módulo y le pide su vista. false si algo falta o
  // falla; fallo() dice por qué.
  bool cargar(const std::string& paquete);
  // didSelect: el panel comprueba que el agente está instalado y en marcha y le pregunta.
  void seleccionar();
  // Pregunta al panel si se puede dejar: sí, no, o vacío si abrió una hoja y responderá luego.
  std::optional<bool> dejar();
  // La respuesta que dio el panel tras "después", si ya la dio.
  std::optional<bool> respuestaSalida() const;
  // Suelta el panel: se destruye aquí, con sus relojes y avisos.
  void soltar();
  const std::string& fallo() const { return fallo_; }

  plataforma::ui::PanelPreferencias* panel() const override { return panel_.get(); }
  int vistasPedidas() const override { return vistasPedidas_; }
  void enPanel(const std::function<void(plataforma::ui::PanelPreferencias&)>& f) override;

 private:
  std::unique_ptr<plataforma::ui::PanelPreferencias> panel_;
  int vistasPedidas_ = 0;
  std::string fallo_;
};

}  // namespace ajustes
