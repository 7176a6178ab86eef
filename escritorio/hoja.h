// La hoja de una ventana (una alerta: mensaje, texto informativo y botones), como en el sistema:
// dibujada dentro de su ventana, pegada bajo la barra y centrada sobre lo que ocupa el centro (el
// panel), sin marco propio que un gestor de ventanas pueda llevarse. Mientras está, lo que tapa
// no recibe el ratón y el teclado es suyo: Retorno pulsa el botón por defecto y Escape
// "Cancelar", esté donde esté el puntero. Los botones van como en el sistema: el primero, el de
// por defecto, a la derecha, y los demás a su izquierda en su orden.
#pragma once

#include <string>
#include <vector>

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStringList>

#include "plataforma/ui.h"

namespace escritorio {

class Hoja : public QDialog {
  Q_OBJECT
 public:
  // La hoja de una alerta del panel, en la ventana de escritorio.
  Hoja(const plataforma::ui::Alerta& alerta, QWidget* ventana);
  // Una hoja de la propia ventana, con esos textos y botones (el primero, el de por defecto).
  Hoja(const QString& mensaje, const QString& informativo, const QStringList& botones,
       QWidget* ventana);
  ~Hoja() override;

  const QLabel* mensaje() const { return mensaje_; }
  const QLabel* informativo() const { return informativo_; }
  // En el orden de la alerta (0 el primero), no en el de la pantalla.
  const std::vector<QPushButton*>& botones() const { return botones_; }
  // Lo que tapa mientras está: el centro de la ventana, que no recibe el ratón.
  const QWidget* cortina() const { return cortina_.data(); }

  // La hoja se fue sin que nadie pulsara nada aquí: se cierra sin responder.
  void cerrarSinResponder();

 signals:
  // La persona pulsó ese botón (0 el primero).
  void respondida(int indice);

 protected:
  // Escape: el botón "Cancelar", si la hoja lo tiene; si no, nada.
  void reject() override;
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;
  // El tabulador da vueltas por los botones de la hoja, no sale a lo que tapa.
  bool focusNextPrevChild(bool siguiente) override;

 private:
  Hoja(QWidget* ventana, QLabel* mensaje, QLabel* informativo);
  void construir(const std::vector<std::string>& titulos);
  // Lo que ocupa el centro de la ventana: el central de una QMainWindow, o la ventana entera.
  QWidget* centro() const;
  void colocar();
  void pulsado(int indice);

  QLabel* mensaje_;
  QLabel* informativo_;
  std::vector<QPushButton*> botones_;
  QPointer<QWidget> cortina_;
  QPointer<QWidget> centroVigilado_;
  bool respondida_ = false;
};

}  // namespace escritorio
