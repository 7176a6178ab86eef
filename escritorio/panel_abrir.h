// El panel de abrir del mundo simulado, como un diálogo modal de verdad: lista lo que hay en la
// carpeta que pide el panel (dentro de la raíz del mundo) de los tipos que pide, con "Abrir" y
// "Cancelar". Lo que se elige vuelve con su ruta completa, la que ve el panel.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <QDialog>
#include <QListWidget>
#include <QPushButton>

#include "mundo/mundo.h"

namespace escritorio {

class PanelAbrir : public QDialog {
  Q_OBJECT
 public:
  PanelAbrir(const std::filesystem::path& carpeta, const std::vector<std::string>& tipos,
             QWidget* padre);

  QListWidget* lista() const { return lista_; }
  QPushButton* abrir() const { return abrir_; }
  QPushButton* cancelar() const { return cancelar_; }
  // La ruta elegida, tras aceptar; nada si se canceló.
  std::optional<std::string> elegida() const;

 private:
  QListWidget* lista_;
  QPushButton* abrir_;
  QPushButton* cancelar_;
};

// Lo que responde la persona cuando el panel abre su panel de abrir en ese mundo (cuya raíz
// tiene la carpeta que se pide): el diálogo corre modal hasta que elige o cancela.
std::optional<std::string> preguntarPanelAbrir(const sim::PanelAbrirVisto& visto,
                                               const std::filesystem::path& raiz, QWidget* padre);

// La pregunta para sim::Mundo::alAbrirPanel, con el diálogo sobre esa ventana.
sim::Mundo::PreguntaPanelAbrir preguntaPanelAbrir(const sim::Mundo& mundo, QWidget* padre);

}  // namespace escritorio
