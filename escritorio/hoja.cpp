#include "escritorio/hoja.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QMouseEvent>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>

#include "escritorio/espejo.h"

namespace escritorio {

namespace {

QString texto(const std::string& t) {
  return QString::fromStdString(t);
}

// Los títulos no llevan atajos de Qt: un "&" se ve tal cual.
QString titulo(const std::string& t) {
  return texto(t).replace(u'&', QStringLiteral("&&"));
}

QLabel* etiqueta(const QString& t, const char* nombre) {
  auto* l = new QLabel(t);
  l->setObjectName(nombre);
  l->setTextFormat(Qt::PlainText);
  l->setWordWrap(true);
  l->setAccessibleName(l->text());
  return l;
}

std::vector<std::string> comoTextos(const QStringList& l) {
  std::vector<std::string> r;
  for (const QString& s : l) r.push_back(s.toStdString());
  return r;
}

}  // namespace

Hoja::Hoja(QWidget* ventana, QLabel* mensaje, QLabel* informativo)
    : QDialog(ventana), mensaje_(mensaje), informativo_(informativo) {
  // Un widget dentro de la ventana, no una ventana aparte: ningún gestor de ventanas le pone
  // barra de título ni deja que se separe.
  setWindowFlags(Qt::Widget);
  mensaje_->setParent(this);
  informativo_->setParent(this);
}

Hoja::Hoja(const plataforma::ui::Alerta& alerta, QWidget* ventana)
    : Hoja(ventana, etiqueta(texto(alerta.mensaje()), "mensaje"),
           etiqueta(texto(alerta.informativo()), "informativo")) {
  construir(alerta.botones());
}

Hoja::Hoja(const QString& mensaje, const QString& informativo, const QStringList& botones,
           QWidget* ventana)
    : Hoja(ventana, etiqueta(mensaje, "mensaje"), etiqueta(informativo, "informativo")) {
  construir(comoTextos(botones));
}

Hoja::~Hoja() {
  delete cortina_.data();
}

void Hoja::construir(const std::vector<std::string>& titulos) {
  setWindowTitle(mensaje_->text());
  setWindowModality(Qt::WindowModal);
  // La letra del panel, como sus controles: la hoja es suya.
  mensaje_->setFont(letraDelPanel(13, true));
  informativo_->setFont(letraDelPanel(11));
  auto* fila = new QHBoxLayout;
  fila->addStretch();
  for (std::size_t i = 0; i < titulos.size(); ++i) {
    auto* b = new QPushButton(titulo(titulos[i]), this);
    b->setFont(letraDelPanel(13));
    b->setAccessibleName(texto(titulos[i]));
    b->setAutoDefault(false);
    b->setDefault(i == 0);
    connect(b, &QPushButton::clicked, this, [this, i] { pulsado(static_cast<int>(i)); });
    botones_.push_back(b);
    fila->insertWidget(1, b);  // tras el hueco: el primero queda a la derecha
  }
  // Como una hoja: sale de debajo de la barra, con un borde y su sombra sobre lo que tapa.
  setObjectName("hoja");
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(
      "QDialog#hoja { border: 1px solid #8a8a8a; border-top: none; background: #ececec; }");
  auto* sombra = new QGraphicsDropShadowEffect(this);
  sombra->setBlurRadius(18);
  sombra->setOffset(0, 4);
  sombra->setColor(QColor(0, 0, 0, 110));
  setGraphicsEffect(sombra);
  setMinimumWidth(420);
  setMaximumWidth(520);
  auto* columna = new QVBoxLayout(this);
  columna->setContentsMargins(20, 16, 20, 14);
  columna->addWidget(mensaje_);
  columna->addWidget(informativo_);
  columna->addLayout(fila);
  hide();
}

QWidget* Hoja::centro() const {
  QWidget* v = parentWidget();
  if (v == nullptr) return nullptr;
  if (auto* principal = qobject_cast<QMainWindow*>(v); principal && principal->centralWidget()) {
    return principal->centralWidget();
  }
  return v;
}

void Hoja::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  QWidget* v = parentWidget();
  QWidget* c = centro();
  if (v == nullptr || c == nullptr) return;
  // Lo tapado no recibe el ratón (un clic ahí devuelve el teclado a la hoja); los paneles
  // acoplados, que no son de la ventana del panel, siguen a mano.
  if (!cortina_) {
    cortina_ = new QWidget(v);
    cortina_->setObjectName("cortinaHoja");
    cortina_->setAttribute(Qt::WA_NoSystemBackground);
    cortina_->installEventFilter(this);
  }
  v->installEventFilter(this);
  if (c != v) c->installEventFilter(this);
  centroVigilado_ = c;
  colocar();
  cortina_->show();
  cortina_->raise();
  raise();
  if (!botones_.empty()) botones_.front()->setFocus(Qt::OtherFocusReason);
}

void Hoja::hideEvent(QHideEvent* e) {
  QDialog::hideEvent(e);
  if (cortina_) cortina_->hide();
  if (parentWidget() != nullptr) parentWidget()->removeEventFilter(this);
  if (centroVigilado_) centroVigilado_->removeEventFilter(this);
}

// Pegada arriba del centro, a lo ancho que quepa y en medio; la cortina, sobre todo el centro.
void Hoja::colocar() {
  QWidget* v = parentWidget();
  QWidget* c = centro();
  if (v == nullptr || c == nullptr) return;
  const QRect zona = c == v ? v->rect() : QRect(c->mapTo(v, QPoint(0, 0)), c->size());
  if (cortina_) cortina_->setGeometry(zona);
  const int ancho = std::clamp(sizeHint().width(), minimumWidth(),
                               std::max(minimumWidth(), std::min(maximumWidth(), zona.width())));
  const int alto = std::max(heightForWidth(ancho), sizeHint().height());
  setGeometry(zona.x() + (zona.width() - ancho) / 2, zona.y(), ancho, alto);
}

bool Hoja::eventFilter(QObject* o, QEvent* e) {
  if (o == cortina_) {
    switch (e->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
        if (!botones_.empty()) botones_.front()->setFocus(Qt::MouseFocusReason);
        return true;
      case QEvent::MouseButtonRelease:
      case QEvent::MouseMove:
      case QEvent::Wheel:
        return true;
      default:
        return false;
    }
  }
  if (e->type() == QEvent::Resize || e->type() == QEvent::Move) colocar();
  return false;
}

bool Hoja::focusNextPrevChild(bool siguiente) {
  if (botones_.empty()) return false;
  // En el orden de la pantalla: de izquierda a derecha.
  std::vector<QPushButton*> orden(botones_.rbegin(), botones_.rend());
  std::size_t i = 0;
  while (i < orden.size() && !orden[i]->hasFocus()) ++i;
  const std::size_t n = orden.size();
  const std::size_t otro = i == n ? 0 : (siguiente ? i + 1 : i + n - 1) % n;
  orden[otro]->setFocus(siguiente ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  return true;
}

void Hoja::pulsado(int indice) {
  if (respondida_) return;
  respondida_ = true;
  done(QDialog::Accepted);
  emit respondida(indice);
}

void Hoja::cerrarSinResponder() {
  respondida_ = true;
  done(QDialog::Rejected);
}

void Hoja::reject() {
  for (std::size_t i = 0; i < botones_.size(); ++i) {
    if (botones_[i]->accessibleName() == QStringLiteral("Cancelar")) {
      return pulsado(static_cast<int>(i));
    }
  }
}

}  // namespace escritorio
