#include "mesa_area.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <bit>
#include <cmath>

#include "agent/nombres.h"
#include "mesa_teclas.h"

namespace escritorio {

namespace {

// El bit de los modificadores de un evento por la tecla de Qt: Ctrl es ⌃, Alt ⌥, la tecla del
// sistema ⌘ y Mayúsculas ⇧.
std::uint64_t bitDeTecla(int tecla) {
  switch (tecla) {
    case Qt::Key_Shift:
      return vadrilo::modMayusculas;
    case Qt::Key_Control:
      return vadrilo::modControl;
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
      return vadrilo::modOpcion;
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
      return vadrilo::modComando;
    default:
      return 0;
  }
}

}  // namespace

AreaPruebas::AreaPruebas(sesion::RatonReal& raton, Gesto gesto, QWidget* padre)
    : QWidget(padre), raton_(raton), gesto_(std::move(gesto)) {
  setObjectName("areaPruebas");
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  setMinimumSize(180, 120);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

std::optional<int> AreaPruebas::numeroBoton(Qt::MouseButton b) {
  const auto bits = static_cast<unsigned>(b);
  if (std::popcount(bits) != 1) return std::nullopt;
  return std::countr_zero(bits);
}

QPoint AreaPruebas::centroGlobal() const {
  return mapToGlobal(rect().center());
}

void AreaPruebas::agarrar() {
  if (agarrado_) return;
  agarrado_ = true;
  setFocus(Qt::MouseFocusReason);
  setCursor(Qt::BlankCursor);
  grabMouse();
  QCursor::setPos(centroGlobal());
  ultimo_ = centroGlobal();
  update();
  emit cambiado();
}

void AreaPruebas::soltar() {
  if (agarrado_) {
    agarrado_ = false;
    releaseMouse();
    unsetCursor();
    update();
  }
  ultimo_.reset();
  tragado_.reset();
  teclas_.clear();
  gesto_([](sesion::RatonReal& r) { r.soltarTodo(); });
  emit cambiado();
}

void AreaPruebas::wheelEvent(QWheelEvent* e) {
  e->accept();
  const QPoint angulo = e->angleDelta(), pixeles = e->pixelDelta();
  std::optional<std::pair<double, double>> p;
  if (!pixeles.isNull()) p = std::pair{double(pixeles.y()), double(pixeles.x())};
  // Una muesca son 120 octavos de grado; una rueda de alta resolución da partes.
  gesto_([&](sesion::RatonReal& r) { r.rueda(angulo.y() / 120.0, angulo.x() / 120.0, p); });
}

void AreaPruebas::pulsar(QMouseEvent* e) {
  e->accept();
  const std::optional<int> n = numeroBoton(e->button());
  if (!n) return;
  // El clic que da el ratón a la zona no es un clic en el mundo: ni éste ni su suelta llegan.
  if (!agarrado_) {
    tragado_ = *n;
    agarrar();
    return;
  }
  // Pulsado otra vez: la suelta del que agarró ya pasó (fuera de la vista de la zona).
  if (tragado_ == *n) tragado_.reset();
  gesto_([&](sesion::RatonReal& r) { r.boton(*n, true); });
  emit cambiado();
}

void AreaPruebas::mousePressEvent(QMouseEvent* e) {
  pulsar(e);
}

// El segundo clic de un doble clic le llega a Qt así; al mundo, como una pulsación más.
void AreaPruebas::mouseDoubleClickEvent(QMouseEvent* e) {
  pulsar(e);
}

void AreaPruebas::mouseReleaseEvent(QMouseEvent* e) {
  e->accept();
  const std::optional<int> n = numeroBoton(e->button());
  if (!n) return;
  if (tragado_ == *n) {
    tragado_.reset();
    return;
  }
  gesto_([&](sesion::RatonReal& r) { r.boton(*n, false); });
  emit cambiado();
}

void AreaPruebas::mouseMoveEvent(QMouseEvent* e) {
  e->accept();
  if (!agarrado_) return;
  const QPoint ahora = e->globalPosition().toPoint();
  if (!ultimo_) {
    ultimo_ = ahora;
    return;
  }
  const QPoint d = ahora - *ultimo_;
  if (d.isNull()) return;
  gesto_([&](sesion::RatonReal& r) { r.mover(d.x(), d.y()); });
  // De vuelta al centro: el siguiente movimiento se cuenta desde ahí, y nunca topa con un borde.
  QCursor::setPos(centroGlobal());
  ultimo_ = centroGlobal();
}

void AreaPruebas::tecla(QKeyEvent* e, bool abajo) {
  e->accept();
  if (e->isAutoRepeat()) return;
  if (abajo && e->key() == Qt::Key_Escape && agarrado_) return soltar();
  if (bitDeTecla(e->key()) == 0) return;
  if (abajo) {
    teclas_.insert(e->key());
  } else {
    teclas_.erase(e->key());
  }
  std::uint64_t banderas = 0;
  for (int t : teclas_) banderas |= bitDeTecla(t);
  gesto_([&](sesion::RatonReal& r) { r.modificadores(banderas); });
  emit cambiado();
}

void AreaPruebas::keyPressEvent(QKeyEvent* e) {
  tecla(e, true);
}

void AreaPruebas::keyReleaseEvent(QKeyEvent* e) {
  tecla(e, false);
}

void AreaPruebas::focusOutEvent(QFocusEvent* e) {
  QWidget::focusOutEvent(e);
  soltar();
}

void AreaPruebas::hideEvent(QHideEvent* e) {
  QWidget::hideEvent(e);
  soltar();
}

void AreaPruebas::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(rect(), agarrado_ ? QColor(0xe8, 0xf0, 0xfb) : QColor(0xf1, 0xf1, 0xf1));
  p.setPen(QPen(agarrado_ ? QColor(0x3b, 0x7d, 0xd8) : QColor(0xaa, 0xaa, 0xaa), 2,
                agarrado_ ? Qt::SolidLine : Qt::DashLine));
  p.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 10, 10);
  p.setPen(QColor(0x33, 0x33, 0x33));
  QString texto = agarrado_ ? "El ratón es del mundo.\nEscape lo devuelve."
                            : "Haz clic aquí para dar el ratón al mundo.\nLa rueda cuenta con el "
                              "puntero encima.";
  QString pulsados;
  for (int n : raton_.pulsados()) pulsados += (pulsados.isEmpty() ? "" : " ") + QString::number(n);
  texto += "\n\nbotones pulsados: " + (pulsados.isEmpty() ? QString("ninguno") : pulsados);
  const std::string mods = simbolosModificadores(raton_.banderas());
  texto += "\nmodificadores: " + (mods.empty() ? QString("ninguno") : QString::fromStdString(mods));
  p.drawText(rect().adjusted(12, 12, -12, -12), Qt::AlignCenter | Qt::TextWordWrap, texto);
}

}  // namespace escritorio
