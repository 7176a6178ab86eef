/*
 * Mirrors the panel's views as Qt widgets on a canvas and sends user actions back to the panel.
 * Construction makes one widget per supported view; from then on refrescar copies state from views
 * to widgets. An action goes the other way through actuar, which applies it to the panel,
 * refreshes the mirror and then emits tocado. The panel holds the real state, so whatever a widget
 * changed by itself is overwritten on the next refresh. The open sheet is handled apart, as a
 * dialog rebuilt when the panel's sheet changes.
 */
#include "espejo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>
#include <memory>

#include "mundo/usuario.h"

namespace escritorio {

namespace ui = plataforma::ui;

namespace {

// QSlider works in integers, so the panel's range is divided into this many steps.
constexpr int pasosDeslizador = 1000;

// El marco en coordenadas de la vista principal, con el origen arriba a la izquierda.
QRect rectDe(const ui::Vista& v, double altoRaiz) {
  double x = 0, y = 0;
  // Adds up the origins from the view to just below the root, whose own origin does not count
  // because the canvas stands for it.
  for (const ui::Vista* p = &v; p->padre() != nullptr; p = p->padre()) {
    x += p->marco().x;
    y += p->marco().y;
  }
  // The views measure y upwards from the bottom and Qt downwards from the top. With a root 300
  // high, a view at y 200 and 20 high lands at 300 - 200 - 20 = 80.
  double arriba = altoRaiz - y - v.marco().alto;
  return QRect(static_cast<int>(x), static_cast<int>(arriba), static_cast<int>(v.marco().ancho),
               static_cast<int>(v.marco().alto));
}

int pasoDe(const ui::Deslizador& d) {
  double rango = d.maximo() - d.minimo();
  // Avoids dividing by zero on an empty range. Otherwise, in a range of 0 to 10, the value 2.5
  // gives step 250.
  if (rango <= 0) return 0;
  return static_cast<int>(std::lround((d.valor() - d.minimo()) / rango * pasosDeslizador));
}

// The inverse of pasoDe: step 250 in a range of 0 to 10 gives 2.5.
double valorDe(const ui::Deslizador& d, int paso) {
  return d.minimo() + (d.maximo() - d.minimo()) * paso / pasosDeslizador;
}

}  // namespace

Espejo::Espejo(sesion::Sesion& sesion, QWidget* lienzo) : sesion_(sesion), lienzo_(lienzo) {
  construir();
  refrescar();
}

// The widgets are children of lienzo_ but are held here as raw pointers, so the mirror must be
// destroyed before the canvas.
Espejo::~Espejo() {
  delete hoja_.data();
  for (auto& [v, w] : widgets_) delete w;
}

void Espejo::construir() {
  ui::PanelPreferencias* p = sesion_.panel();
  if (p == nullptr) return;
  ui::Vista& raiz = *p->mainView();
  lienzo_->setFixedSize(static_cast<int>(raiz.marco().ancho), static_cast<int>(raiz.marco().alto));
  for (ui::Vista* v : sim::enOrden(raiz)) {
    QWidget* w = crear(*v);
    // Views without a Qt counterpart are skipped. Their children still land in the right place,
    // because positions are relative to the root and every widget hangs directly from the canvas.
    if (w == nullptr) continue;
    w->setObjectName(QString::fromStdString(v->identificador()));
    w->setGeometry(rectDe(*v, raiz.marco().alto));
    widgets_.emplace_back(v, w);
    porVista_[v] = w;
  }
}

QWidget* Espejo::crear(ui::Vista& v) {
  if (auto* b = dynamic_cast<ui::Boton*>(&v)) {
    QAbstractButton* w = b->tipo() == ui::Boton::Tipo::casilla
                             ? static_cast<QAbstractButton*>(new QCheckBox(lienzo_))
                             : new QPushButton(lienzo_);
    connect(w, &QAbstractButton::clicked, this, [this, b] { actuar([b] { sim::clic(*b); }); });
    return w;
  }
  if (auto* d = dynamic_cast<ui::Deslizador*>(&v)) {
    auto* w = new QSlider(Qt::Horizontal, lienzo_);
    w->setRange(0, pasosDeslizador);
    // Shared by the two slots below: one gathers the values passed through during a drag, the
    // other hands them over on release as a single drag.
    auto valores = std::make_shared<std::vector<double>>();
    connect(w, &QSlider::sliderMoved, this,
            [d, valores](int paso) { valores->push_back(valorDe(*d, paso)); });
    connect(w, &QSlider::sliderReleased, this, [this, d, valores] {
      // Emptied before acting, so the next drag starts with no values from this one.
      std::vector<double> vs = std::move(*valores);
      valores->clear();
      actuar([d, vs] { sim::arrastrar(*d, vs); });
    });
    return w;
  }
  if (auto* e = dynamic_cast<ui::Emergente*>(&v)) {
    auto* w = new QComboBox(lienzo_);
    for (const auto& item : e->items()) {
      if (item.separador) {
        // Separators take up a row in the combo box too, which keeps its indices equal to those of
        // items(), as elegir and refrescar need.
        w->insertSeparator(w->count());
      } else {
        w->addItem(QString::fromStdString(item.titulo));
      }
    }
    connect(w, &QComboBox::activated, this,
            [this, e](int i) { actuar([e, i] { sim::elegir(*e, i); }); });
    return w;
  }
  if (dynamic_cast<ui::CampoTexto*>(&v) != nullptr) return new QLabel(lienzo_);
  return nullptr;
}

void Espejo::actuar(const std::function<void()>& f) {
  sesion_.enPanel([&](ui::PanelPreferencias&) { f(); });
  // Before the signal, so that whoever listens to tocado finds the widgets already up to date.
  refrescar();
  emit tocado();
}

void Espejo::refrescar() {
  for (auto& [v, w] : widgets_) {
    // Setting a widget from the panel must not look like a user action and come back as another
    // change.
    QSignalBlocker bloqueo(w);
    w->setVisible(!v->oculta());
    if (auto* c = dynamic_cast<ui::Control*>(v)) w->setEnabled(c->habilitado());
    if (auto* b = dynamic_cast<ui::Boton*>(v)) {
      auto* qb = static_cast<QAbstractButton*>(w);
      qb->setText(QString::fromStdString(b->titulo()));
      if (b->tipo() == ui::Boton::Tipo::casilla) qb->setChecked(b->estado() != 0);
    } else if (auto* d = dynamic_cast<ui::Deslizador*>(v)) {
      auto* s = static_cast<QSlider*>(w);
      // While the user holds the handle it stays under the mouse; the panel's value is shown once
      // it is released.
      if (!s->isSliderDown()) s->setValue(pasoDe(*d));
    } else if (auto* e = dynamic_cast<ui::Emergente*>(v)) {
      static_cast<QComboBox*>(w)->setCurrentIndex(e->indiceSeleccionado());
    } else if (auto* t = dynamic_cast<ui::CampoTexto*>(v)) {
      static_cast<QLabel*>(w)->setText(QString::fromStdString(t->texto()));
    }
  }
  refrescarHoja();
}

void Espejo::refrescarHoja() {
  ui::PanelPreferencias* p = sesion_.panel();
  const ui::Alerta* hoja = p != nullptr && p->ventana() != nullptr ? p->ventana()->hoja() : nullptr;
  // The sheet is compared by address: while it is the same one, its dialog stays as it is.
  if (hoja == hojaVista_) return;
  hojaVista_ = hoja;
  // Puede ser su propio botón quien llama: se borra al volver al bucle de eventos.
  if (hoja_ != nullptr) {
    hoja_->hide();
    hoja_->deleteLater();
    // Cleared by hand because deleteLater leaves the object alive for now, and the QPointer would
    // still point at it.
    hoja_ = nullptr;
  }
  if (hoja == nullptr) return;
  hoja_ = new QDialog(lienzo_->window());
  hoja_->setObjectName("hoja");
  hoja_->setWindowModality(Qt::WindowModal);
  auto* capa = new QVBoxLayout(hoja_);
  capa->addWidget(new QLabel(QString::fromStdString(hoja->mensaje()), hoja_));
  capa->addWidget(new QLabel(QString::fromStdString(hoja->informativo()), hoja_));
  auto* fila = new QHBoxLayout;
  capa->addLayout(fila);
  for (int i = 0; i < static_cast<int>(hoja->botones().size()); ++i) {
    auto* b = new QPushButton(QString::fromStdString(hoja->botones()[static_cast<std::size_t>(i)]),
                              hoja_);
    b->setObjectName(QString("hoja.%1").arg(i));
    fila->addWidget(b);
    // Keeps the button's index and not the sheet, which is looked up through the session at the
    // moment of the click.
    connect(b, &QPushButton::clicked, this, [this, i] {
      actuar([this, i] { sim::responderHoja(*sesion_.panel()->ventana(), i); });
    });
  }
  // show() returns at once, so the sheet blocks its window without holding up the caller.
  hoja_->show();
}

// Compares the views' current identifiers and returns the first match, or null if there is none.
QWidget* Espejo::widget(std::string_view identificador) const {
  for (const auto& [v, w] : widgets_) {
    if (v->identificador() == identificador) return w;
  }
  return nullptr;
}

QWidget* Espejo::widgetDe(const ui::Vista* v) const {
  auto it = porVista_.find(v);
  return it != porVista_.end() ? it->second : nullptr;
}

}  // namespace escritorio
