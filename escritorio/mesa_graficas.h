// Las gráficas de la mesa de pruebas, pintadas en directo de sesion::Graficas: los píxeles de
// cada tic del último desplazamiento (barras con su valor) y lo que salió frente a lo que entró
// en los últimos movimientos (puntos, la curva que los une y la diagonal «sin curva»).
#pragma once

#include <QWidget>

namespace sesion {
class Graficas;
}

namespace escritorio {

class GraficaMesa : public QWidget {
  Q_OBJECT

 public:
  enum class Tipo { desplazamiento, curva };

  GraficaMesa(const sesion::Graficas& graficas, Tipo tipo, QWidget* padre = nullptr);
  Tipo tipo() const { return tipo_; }
  QSize sizeHint() const override { return {420, 250}; }

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  void pintarDesplazamiento(class QPainter& p, const QRectF& util);
  void pintarCurva(class QPainter& p, const QRectF& util);

  const sesion::Graficas& graficas_;
  Tipo tipo_;
};

}  // namespace escritorio
