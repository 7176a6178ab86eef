#include "mesa_pagina.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <utility>

namespace escritorio {

namespace {

constexpr int margen = 18;
constexpr int cuadrosPorSegundo = 30;

// La flecha del cursor con la punta en (0, 0).
QPainterPath flecha() {
  QPainterPath f;
  f.moveTo(0, 0);
  f.lineTo(0, 17);
  f.lineTo(4.5, 13);
  f.lineTo(8, 20);
  f.lineTo(10.5, 19);
  f.lineTo(7, 12);
  f.lineTo(12.5, 12);
  f.closeSubpath();
  return f;
}

}  // namespace

PaginaMesa::PaginaMesa(const Demostracion& demo, std::function<double()> ahora, QWidget* padre)
    : QWidget(padre), demo_(demo), ahora_(std::move(ahora)) {
  setObjectName("pagina");
  setFixedSize(int(demo.ancho()), int(demo.alto()));
  animacion_.setInterval(1000 / cuadrosPorSegundo);
  connect(&animacion_, &QTimer::timeout, this, &PaginaMesa::animar);
}

void PaginaMesa::cambiado() {
  update();
  vivas_ = demo_.marcasVivas(ahora_()).size();
  if (!animacion_.isActive() && vivas_ > 0) animacion_.start();
}

void PaginaMesa::animar() {
  update();
  const std::size_t vivas = demo_.marcasVivas(ahora_()).size();
  if (vivas == 0) animacion_.stop();
  if (vivas < std::exchange(vivas_, vivas)) emit apagadas();
}

void PaginaMesa::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(rect(), QColor(0xfd, 0xfc, 0xf8));
  // Sólo las líneas que caen en la vista.
  const auto& lineas = Demostracion::lineas();
  const double alto = Demostracion::altoLinea;
  const double d = demo_.desplazamiento();
  const auto primera = static_cast<std::size_t>(std::max(0.0, std::floor(d / alto)));
  QFont normal = p.font();
  normal.setPointSizeF(9.5);
  QFont negrita = normal;
  negrita.setBold(true);
  for (std::size_t i = primera; i < lineas.size(); ++i) {
    const double y = double(i) * alto - d;
    if (y > height()) break;
    const bool cabecera = lineas[i].rfind("Párrafo ", 0) == 0;
    p.setFont(cabecera ? negrita : normal);
    p.setPen(cabecera ? QColor(0x20, 0x40, 0x80) : QColor(0x22, 0x22, 0x22));
    p.drawText(QRectF(margen, y, width() - 2 * margen, alto), Qt::AlignLeft | Qt::AlignVCenter,
               QString::fromStdString(lineas[i]));
  }
  // Dónde va la página, en su borde.
  const double maximo = demo_.desplazamientoMaximo();
  if (maximo > 0) {
    const double largo = std::max(24.0, height() * height() / (maximo + height()));
    const double y = (height() - largo) * d / maximo;
    p.fillRect(QRectF(width() - 6, y, 4, largo), QColor(0, 0, 0, 70));
  }
  p.setFont(normal);
  pintarMarcas(p, ahora_());
  const auto c = demo_.cursor();
  p.save();
  p.translate(c.x, c.y);
  p.setPen(QPen(Qt::white, 1.2));
  p.setBrush(Qt::black);
  p.drawPath(flecha());
  p.restore();
}

void PaginaMesa::pintarMarcas(QPainter& p, double ahora) {
  QFont grande = p.font();
  grande.setPointSizeF(13);
  grande.setBold(true);
  p.setFont(grande);
  const QFontMetricsF medidas(grande);
  double fila = 10;
  for (const Demostracion::Marca* m : demo_.marcasVivas(ahora)) {
    const double vida = std::clamp(1 - (ahora - m->nacida) / Demostracion::vidaMarca, 0.0, 1.0);
    const QString texto = QString::fromStdString(m->texto);
    const double ancho = medidas.horizontalAdvance(texto) + 16;
    QRectF caja;
    if (m->donde) {
      // Un anillo donde estaba el cursor que crece al apagarse, y el texto al lado.
      const QPointF centro(m->donde->x, m->donde->y);
      const double radio = 8 + (1 - vida) * 14;
      p.setPen(QPen(QColor(0xd8, 0x55, 0x3b, int(255 * vida)), 2.5));
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(centro, radio, radio);
      caja = QRectF(std::min(centro.x() + 14, width() - ancho - 4), centro.y() + 10, ancho, 24);
    } else {
      // Las demás, en columna arriba a la derecha.
      caja = QRectF(width() - ancho - 14, fila, ancho, 24);
      fila += 28;
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x20, 0x20, 0x20, int(200 * vida)));
    p.drawRoundedRect(caja, 6, 6);
    p.setPen(QColor(255, 255, 255, int(255 * vida)));
    p.drawText(caja, Qt::AlignCenter, texto);
  }
}

}  // namespace escritorio
