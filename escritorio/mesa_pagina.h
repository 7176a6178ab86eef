// La página de demostración en pantalla: el texto a su desplazamiento, el cursor dibujado y las
// marcas que se apagan. Un temporizador repinta mientras queda alguna marca viva y se para en
// cuanto no queda ninguna: quieta, la página no gasta nada.
#pragma once

#include <QTimer>
#include <QWidget>
#include <functional>

#include "mesa_demo.h"

namespace escritorio {

class PaginaMesa : public QWidget {
  Q_OBJECT

 public:
  // ahora: la hora del mundo con la que se apagan las marcas.
  PaginaMesa(const Demostracion& demo, std::function<double()> ahora, QWidget* padre = nullptr);

  // Algo cambió en la demostración: se repinta y, si hay marcas vivas, se anima.
  void cambiado();
  bool animando() const { return animacion_.isActive(); }

 signals:
  // Alguna marca se apagó: lo que se ve cambió sin que llegara nada.
  void apagadas();

 public slots:
  // Un paso de la animación (lo que hace el temporizador).
  void animar();

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  void pintarMarcas(class QPainter& p, double ahora);

  const Demostracion& demo_;
  std::function<double()> ahora_;
  QTimer animacion_;
  std::size_t vivas_ = 0;  // las marcas vivas en el último paso
};

}  // namespace escritorio
