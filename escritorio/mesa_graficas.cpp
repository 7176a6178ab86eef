#include "mesa_graficas.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "sesion/graficas.h"

namespace escritorio {

namespace {

QString numero(double v) {
  return QString::number(std::abs(v) < 0.005 ? 0.0 : v, 'g', 4);
}

const QColor azul(0x3b, 0x7d, 0xd8), rojo(0xd8, 0x55, 0x3b), rejilla(0xe4, 0xe4, 0xe4),
    eje(0x88, 0x88, 0x88), gris(0x55, 0x55, 0x55);

void titulo(QPainter& p, const QRect& r, const QString& t, const QString& sub) {
  QFont f = p.font();
  f.setBold(true);
  p.setFont(f);
  p.setPen(Qt::black);
  p.drawText(QRectF(r.left() + 8, 4, r.width() - 16, 18), Qt::AlignLeft | Qt::AlignVCenter, t);
  f.setBold(false);
  p.setFont(f);
  p.setPen(gris);
  p.drawText(QRectF(r.left() + 8, 21, r.width() - 16, 16), Qt::AlignLeft | Qt::AlignVCenter, sub);
}

// El rótulo de un eje vertical, girado.
void rotuloVertical(QPainter& p, const QRectF& util, const QString& t) {
  p.save();
  p.setPen(gris);
  p.translate(12, util.center().y());
  p.rotate(-90);
  p.drawText(QRectF(-util.height() / 2, -8, util.height(), 16), Qt::AlignCenter, t);
  p.restore();
}

}  // namespace

GraficaMesa::GraficaMesa(const sesion::Graficas& graficas, Tipo tipo, QWidget* padre)
    : QWidget(padre), graficas_(graficas), tipo_(tipo) {
  setMinimumSize(320, 200);
  setObjectName(tipo == Tipo::desplazamiento ? "graficaDesplazamiento" : "graficaCurva");
}

void GraficaMesa::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(rect(), Qt::white);
  QFont f = p.font();
  f.setPointSizeF(8.5);
  p.setFont(f);
  const QRectF util(52, 44, width() - 52 - 14, height() - 44 - 38);
  if (util.width() < 20 || util.height() < 20) return;
  if (tipo_ == Tipo::desplazamiento) {
    pintarDesplazamiento(p, util);
  } else {
    pintarCurva(p, util);
  }
}

void GraficaMesa::pintarDesplazamiento(QPainter& p, const QRectF& util) {
  const auto& tics = graficas_.ultimoDesplazamiento();
  const bool vertical = std::any_of(tics.begin(), tics.end(), [](const sesion::Graficas::Tic& t) {
    return t.pixelesV != 0 || t.lineasV != 0;
  });
  std::vector<double> valores;
  double total = 0, tope = 1, fondo = 0;
  for (const auto& t : tics) {
    valores.push_back(double(vertical ? t.pixelesV : t.pixelesH));
    total += valores.back();
    tope = std::max(tope, valores.back());
    fondo = std::min(fondo, valores.back());
  }
  QString sub = tics.empty() ? QString("ningún desplazamiento todavía")
                             : QString("%1 %2, %3 píxeles %4")
                                   .arg(tics.size())
                                   .arg(tics.size() == 1 ? "tic" : "tics")
                                   .arg(numero(total))
                                   .arg(vertical ? "en vertical" : "en horizontal");
  if (tics.size() > 1) {
    sub += QString(", en %1 ms").arg(numero((tics.back().tiempo - tics.front().tiempo) * 1000));
  }
  titulo(p, rect(), "Píxeles por tic del último desplazamiento", sub);
  const double paso = sesion::pasoRedondo(tope - fondo, 4);
  tope = std::ceil(tope / paso) * paso;
  fondo = std::floor(fondo / paso) * paso;
  auto y = [&](double v) { return util.top() + (tope - v) / (tope - fondo) * util.height(); };
  for (double v = fondo; v <= tope + paso / 2; v += paso) {
    p.setPen(v == 0 ? eje : rejilla);
    p.drawLine(QPointF(util.left(), y(v)), QPointF(util.right(), y(v)));
    p.setPen(gris);
    p.drawText(QRectF(0, y(v) - 8, util.left() - 6, 16), Qt::AlignRight | Qt::AlignVCenter,
               numero(v));
  }
  rotuloVertical(p, util, "píxeles");
  p.setPen(gris);
  p.drawText(QRectF(util.left(), util.bottom() + 18, util.width(), 16), Qt::AlignCenter,
             "tic (uno por evento entregado)");
  const double hueco = valores.empty() ? util.width() : util.width() / double(valores.size());
  const double barra = std::min(36.0, hueco * 0.7);
  for (std::size_t i = 0; i < valores.size(); ++i) {
    const double x = util.left() + hueco * (double(i) + 0.5);
    const double y0 = y(0), y1 = y(valores[i]);
    p.fillRect(QRectF(x - barra / 2, std::min(y0, y1), barra, std::abs(y1 - y0)), azul);
    p.setPen(Qt::black);
    const double ty = valores[i] >= 0 ? y1 - 15 : y1 + 1;
    p.drawText(QRectF(x - hueco / 2, ty, hueco, 14), Qt::AlignCenter, numero(valores[i]));
    p.setPen(gris);
    p.drawText(QRectF(x - hueco / 2, util.bottom() + 2, hueco, 14), Qt::AlignCenter,
               QString::number(i + 1));
  }
}

void GraficaMesa::pintarCurva(QPainter& p, const QRectF& util) {
  const auto& pares = graficas_.movimientos();
  double topeX = 1, topeY = 1;
  for (const auto& par : pares) {
    topeX = std::max(topeX, par.entrada);
    topeY = std::max(topeY, par.salida);
  }
  const double pasoX = sesion::pasoRedondo(topeX, 6), pasoY = sesion::pasoRedondo(topeY, 4);
  topeX = std::ceil(topeX / pasoX) * pasoX;
  topeY = std::ceil(topeY / pasoY) * pasoY;
  titulo(p, rect(), "Salida frente a entrada de los últimos movimientos",
         pares.empty() ? QString("ningún movimiento del ratón todavía")
                       : QString("%1 movimientos: lo que llegó frente a lo que mandó el ratón")
                             .arg(pares.size()));
  auto x = [&](double v) { return util.left() + v / topeX * util.width(); };
  auto y = [&](double v) { return util.bottom() - v / topeY * util.height(); };
  for (double v = 0; v <= topeX + pasoX / 2; v += pasoX) {
    p.setPen(v == 0 ? eje : rejilla);
    p.drawLine(QPointF(x(v), y(0)), QPointF(x(v), y(topeY)));
    p.setPen(gris);
    p.drawText(QRectF(x(v) - 20, util.bottom() + 2, 40, 14), Qt::AlignCenter, numero(v));
  }
  for (double v = 0; v <= topeY + pasoY / 2; v += pasoY) {
    p.setPen(v == 0 ? eje : rejilla);
    p.drawLine(QPointF(x(0), y(v)), QPointF(x(topeX), y(v)));
    p.setPen(gris);
    p.drawText(QRectF(0, y(v) - 8, util.left() - 6, 16), Qt::AlignRight | Qt::AlignVCenter,
               numero(v));
  }
  // La diagonal: lo que llegaría sin curva ninguna.
  const double diagonal = std::min(topeX, topeY);
  QPen discontinua(QColor(0xaa, 0xaa, 0xaa));
  discontinua.setStyle(Qt::DashLine);
  p.setPen(discontinua);
  p.drawLine(QPointF(x(0), y(0)), QPointF(x(diagonal), y(diagonal)));
  p.setPen(QColor(0x77, 0x77, 0x77));
  p.drawText(QRectF(x(diagonal) - 190, y(diagonal) + 2, 186, 14), Qt::AlignRight,
             "sin curva (salida = entrada)");
  p.setPen(gris);
  p.drawText(QRectF(util.left(), util.bottom() + 18, util.width(), 16), Qt::AlignCenter,
             "entrada: cuentas del ratón por evento");
  rotuloVertical(p, util, "salida: píxeles por evento");
  // La curva tal como se aplicó: por cada entrada, la media de lo que salió, unida en orden.
  const auto medias = graficas_.curvaMedia();
  if (medias.size() > 1) {
    QPainterPath camino;
    bool primero = true;
    for (const auto& [e, media] : medias) {
      const QPointF punto(x(e), y(media));
      if (primero) {
        camino.moveTo(punto);
      } else {
        camino.lineTo(punto);
      }
      primero = false;
    }
    p.setPen(QPen(rojo, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawPath(camino);
  }
  QColor relleno = rojo;
  relleno.setAlpha(153);
  p.setPen(Qt::NoPen);
  p.setBrush(relleno);
  for (const auto& par : pares) p.drawEllipse(QPointF(x(par.entrada), y(par.salida)), 3.5, 3.5);
}

}  // namespace escritorio
