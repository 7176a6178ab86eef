// La ventana de ajustes de Vadrilo en Linux: el panel cargado, en su espejo de widgets de Qt, con
// sus hojas dentro de la ventana. El bucle de la plataforma (los relojes del panel, los avisos del
// bus, los hijos que acaban) corre dentro del de Qt: su descriptor despierta a la ventana, que lo
// atiende y refresca el espejo. Cerrar la ventana es dejar el panel: si hay una prueba del
// puntero sin guardar, el panel pregunta en su hoja y la ventana se cierra cuando responde.
#pragma once

#include <memory>
#include <string>

#include <QMainWindow>
#include <QPointer>
#include <QSocketNotifier>

#include "anfitrion_ajustes.h"
#include "escritorio/espejo.h"
#include "escritorio/mapa_controles.h"

namespace ajustes {

// Todo lo que se ve es español, también lo que pone Qt (el diálogo de archivos, los botones de un
// aviso), sea cual sea el idioma de la sesión: sus traducciones, puestas en la aplicación. false
// si no están instaladas.
bool ponerTraduccionesDeQt();

class VentanaAjustes : public QMainWindow {
  Q_OBJECT
 public:
  // mapa: dónde escribir (JSON) el sitio de cada control en pantalla, o vacío.
  VentanaAjustes(AnfitrionAjustes& anfitrion, std::string mapa);
  ~VentanaAjustes() override;

  escritorio::Espejo* espejo() const { return espejo_.get(); }
  QWidget* lienzo() const { return lienzo_; }
  // Lo que hace tras cada vuelta del bucle o acción de la persona: refrescar, el mapa, y cerrar
  // si el panel ya dijo que se podía dejar.
  void trasAlgo();

 protected:
  void closeEvent(QCloseEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  void atender();
  void actualizarMapa();

  AnfitrionAjustes& anfitrion_;
  QWidget* lienzo_;
  std::unique_ptr<escritorio::Espejo> espejo_;
  QSocketNotifier* bucle_;
  std::string mapa_;              // dónde escribir el mapa de los controles, o vacío
  std::string ultimoMapa_;        // lo último escrito
  bool esperandoSalida_ = false;  // el panel respondió "después" y su hoja está abierta
  bool saliendo_ = false;
};

}  // namespace ajustes
