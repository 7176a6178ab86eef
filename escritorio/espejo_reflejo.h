// Cada vista del modelo con su widget de Qt, y cómo se copia la una en el otro. Sólo para el
// espejo: lo de dentro de espejo.cpp.
#pragma once

#include <string>
#include <vector>

#include <QCheckBox>
#include <QPointer>
#include <QRect>
#include <QSlider>
#include <QWidget>

#include "plataforma/ui.h"

namespace escritorio {

// Un deslizador como el del sistema: un clic fuera del mando lo lleva allí y lo agarra (el de Qt
// avanzaría una página); en el mando, lo agarra sin moverlo.
class DeslizadorQt : public QSlider {
 public:
  using QSlider::QSlider;

 protected:
  void mousePressEvent(QMouseEvent* e) override;
};

// Una casilla como la del sistema: responde en todo su marco, no sólo sobre la marca y el título.
class CasillaQt : public QCheckBox {
 public:
  using QCheckBox::QCheckBox;

 protected:
  bool hitButton(const QPoint& p) const override { return rect().contains(p); }
};

// Una vista del modelo, su widget y lo último que se copió de ella en él (lo que el widget no
// cambia por sí mismo: el estado de una casilla, la posición de un deslizador y el item elegido
// de un menú se comparan con el propio widget, que la persona sí cambia).
struct Reflejo {
  plataforma::ui::Vista* vista;
  QPointer<QWidget> widget;
  bool copiado = false;  // la primera vez se copia todo
  QRect rect;
  bool oculta = false, habilitado = true;
  plataforma::ui::Fuente fuente;
  plataforma::ui::Color color;
  std::string texto;
  std::vector<plataforma::ui::Emergente::Item> items;
  // Un deslizador agarrado: su posición es la de la persona hasta que lo suelte; si no es
  // continuo, los valores de su arrastre esperan a ese momento.
  bool agarrado = false;
  std::vector<double> pasos;
};

QWidget* crearWidget(plataforma::ui::Vista& v, QWidget* padre);
// Copia al widget lo que difiere del modelo, sin sus señales; cuántos cambios hizo.
int copiar(Reflejo& r);

// Un deslizador de Qt va por pasos enteros: tantos en todo el recorrido.
inline constexpr int pasosDeslizador = 10000;
int posicionDe(const plataforma::ui::Deslizador& d);
double valorEn(const plataforma::ui::Deslizador& d, int posicion);

}  // namespace escritorio
