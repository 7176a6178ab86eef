#include "escritorio/hoja.h"

#include <QHBoxLayout>
#include <QMainWindow>
#include <QShowEvent>
#include <QVBoxLayout>

namespace escritorio {

namespace {

QString texto(const std::string& t) {
  return QString::fromStdString(t);
}

// Los títulos no llevan atajos de Qt: un "&" se ve tal cual.
QString titulo(const std::string& t) {
  return texto(t).replace(u'&', QStringLiteral("&&"));
}

QLabel* etiqueta(const std::string& t, const char* nombre, QWidget* padre) {
  auto* l = new QLabel(texto(t), padre);
  l->setObjectName(nombre);
  l->setTextFormat(Qt::PlainText);
  l->setWordWrap(true);
  l->setAccessibleName(l->text());
  return l;
}

}  // namespace

Hoja::Hoja(const plataforma::ui::Alerta& alerta, QWidget* ventana)
    : QDialog(ventana),
      mensaje_(etiqueta(alerta.mensaje(), "mensaje", this)),
      informativo_(etiqueta(alerta.informativo(), "informativo", this)) {
  setWindowTitle(mensaje_->text());
  setWindowModality(Qt::WindowModal);
  QFont negrita = mensaje_->font();
  negrita.setBold(true);
  mensaje_->setFont(negrita);
  auto* fila = new QHBoxLayout;
  fila->addStretch();
  const auto& titulos = alerta.botones();
  for (std::size_t i = 0; i < titulos.size(); ++i) {
    auto* b = new QPushButton(titulo(titulos[i]), this);
    b->setAccessibleName(texto(titulos[i]));
    b->setAutoDefault(false);
    b->setDefault(i == 0);
    connect(b, &QPushButton::clicked, this, [this, i] { pulsado(static_cast<int>(i)); });
    botones_.push_back(b);
    fila->insertWidget(1, b);  // tras el hueco: el primero queda a la derecha
  }
  // Como una hoja: pegada arriba en medio de su ventana, con un borde (sin gestor de ventanas
  // tampoco tendría marco).
  setObjectName("hoja");
  setStyleSheet("QDialog#hoja { border: 1px solid #8a8a8a; background: #ececec; }");
  setMinimumWidth(420);
  auto* columna = new QVBoxLayout(this);
  columna->setContentsMargins(20, 16, 20, 14);
  columna->addWidget(mensaje_);
  columna->addWidget(informativo_);
  columna->addLayout(fila);
  if (!botones_.empty()) botones_.front()->setFocus();
}

void Hoja::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  QWidget* v = parentWidget() != nullptr ? parentWidget()->window() : nullptr;
  if (v == nullptr) return;
  // Sobre lo que ocupa el centro de la ventana (el panel), no sobre sus paneles acoplados.
  QWidget* centro = v;
  if (auto* principal = qobject_cast<QMainWindow*>(v); principal && principal->centralWidget()) {
    centro = principal->centralWidget();
  }
  const QPoint esquina = centro->mapToGlobal(QPoint(0, 0));
  move(esquina.x() + (centro->width() - width()) / 2, esquina.y());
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
