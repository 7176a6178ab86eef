// La zona de pruebas de la mesa: lo que hace aquí el ratón de verdad de la persona entra en el
// mundo como hardware (sesion::RatonReal). Un clic la hace suya, y sólo eso (ni su pulsación ni
// su suelta llegan al mundo): el puntero se esconde y vuelve al centro tras cada movimiento (el
// movimiento no tiene bordes) y el ratón queda agarrado;
// Escape, perder el foco o esconderse lo devuelven y sueltan en el mundo todo lo pulsado. La
// rueda cuenta también sin agarrar, con el puntero encima.
#pragma once

#include <QPoint>
#include <QWidget>
#include <functional>
#include <optional>
#include <set>

#include "sesion/raton_real.h"

namespace escritorio {

class AreaPruebas : public QWidget {
  Q_OBJECT

 public:
  // Cada gesto pasa por gesto(): quien la crea pone el mundo al día antes y planifica después.
  using Gesto = std::function<void(const std::function<void(sesion::RatonReal&)>&)>;
  AreaPruebas(sesion::RatonReal& raton, Gesto gesto, QWidget* padre = nullptr);

  // Lo justo para sus rótulos: el ancho que sobra es del documento de al lado.
  QSize sizeHint() const override { return {240, 220}; }
  bool agarrado() const { return agarrado_; }
  // Devuelve el ratón y suelta todo en el mundo (la ventana pierde el foco, se cierra...).
  void soltar();
  // El número de botón del sistema para uno de Qt (izquierdo 0, derecho 1, central 2, atrás 3,
  // adelante 4, los extra después); nada si no es un solo botón.
  static std::optional<int> numeroBoton(Qt::MouseButton b);

 signals:
  void cambiado();

 protected:
  void paintEvent(QPaintEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void hideEvent(QHideEvent* e) override;

 private:
  void agarrar();
  void pulsar(QMouseEvent* e);
  void tecla(QKeyEvent* e, bool abajo);
  QPoint centroGlobal() const;

  sesion::RatonReal& raton_;
  Gesto gesto_;
  bool agarrado_ = false;
  std::optional<QPoint> ultimo_;  // dónde estaba el puntero en el último movimiento contado
  std::optional<int> tragado_;    // el botón del clic que agarró: su suelta no va al mundo
  std::set<int> teclas_;          // las teclas modificadoras pulsadas (de Qt)
};

}  // namespace escritorio
