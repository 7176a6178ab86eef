// La hoja de una ventana del panel (una alerta: mensaje, texto informativo y botones), como un
// diálogo modal sólo para la ventana de escritorio. Los botones van como en el sistema: el
// primero, el de por defecto, a la derecha, y los demás a su izquierda en su orden.
#pragma once

#include <string>
#include <vector>

#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include "plataforma/ui.h"

namespace escritorio {

class Hoja : public QDialog {
  Q_OBJECT
 public:
  Hoja(const plataforma::ui::Alerta& alerta, QWidget* ventana);

  const QLabel* mensaje() const { return mensaje_; }
  const QLabel* informativo() const { return informativo_; }
  // En el orden de la alerta (0 el primero), no en el de la pantalla.
  const std::vector<QPushButton*>& botones() const { return botones_; }

  // La hoja se fue sin que nadie pulsara nada aquí: se cierra sin responder.
  void cerrarSinResponder();

 signals:
  // La persona pulsó ese botón (0 el primero).
  void respondida(int indice);

 protected:
  // Escape (o cerrar la ventana): el botón "Cancelar", si la hoja lo tiene; si no, nada.
  void reject() override;
  void showEvent(QShowEvent* e) override;

 private:
  void pulsado(int indice);
  QLabel* mensaje_;
  QLabel* informativo_;
  std::vector<QPushButton*> botones_;
  bool respondida_ = false;
};

}  // namespace escritorio
