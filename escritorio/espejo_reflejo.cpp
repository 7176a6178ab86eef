/*
 * Builds a Qt widget for a model view and afterwards keeps it in step with that view. crearWidget
 * picks the widget by the view's class, and copiar then runs in layers: geometry and visibility,
 * what controls share, and what belongs to the class. Each layer compares the model with what the
 * Reflejo remembers, or with the widget itself where the person can change it, writes only the
 * differences and returns how many it made. posicionDe and valorEn convert between a slider's
 * model value and its whole Qt steps.
 */
#include "escritorio/espejo_reflejo.h"

#include <algorithm>
#include <cmath>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyleOptionSlider>

#include "escritorio/espejo.h"

namespace escritorio {

namespace ui = plataforma::ui;

namespace {

QString qtexto(const std::string& t) {
  return QString::fromStdString(t);
}

// En un botón o una casilla, "&" marcaría un atajo de Qt: el título se ve tal cual.
QString titulo(const std::string& t) {
  return qtexto(t).replace(u'&', QStringLiteral("&&"));
}

QWidget* crearBoton(const ui::Boton& b, QWidget* padre) {
  // copiarBoton later tells the two kinds apart by casting the widget, not by asking tipo() again.
  if (b.tipo() == ui::Boton::Tipo::casilla) return new CasillaQt(padre);
  return new QPushButton(padre);
}

QWidget* crearDeslizador(const ui::Vista& v, QWidget* padre) {
  // Como en el sistema: más alto que ancho es vertical.
  auto o = v.marco().alto > v.marco().ancho ? Qt::Vertical : Qt::Horizontal;
  auto* s = new DeslizadorQt(o, padre);
  s->setRange(0, pasosDeslizador);
  s->setPageStep(pasosDeslizador / 10);
  return s;
}

QWidget* crearEtiqueta(QWidget* padre) {
  auto* l = new QLabel(padre);
  // Otherwise QLabel would guess the format, and a text that looks like HTML would be rendered as
  // such.
  l->setTextFormat(Qt::PlainText);
  l->setWordWrap(true);
  l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  return l;
}

// El modelo tiene el origen abajo a la izquierda; Qt, arriba a la izquierda.
QRect rectDe(const ui::Vista& v) {
  const ui::Marco& m = v.marco();
  // With a parent 100 high, a view at y 10 and 20 high gets its top at 100 - (10 + 20) = 70.
  // Without a parent its own height stands in, so y 0 gives top 0.
  double altoPadre = v.padre() != nullptr ? v.padre()->marco().alto : m.alto;
  return QRect(static_cast<int>(std::lround(m.x)),
               static_cast<int>(std::lround(altoPadre - (m.y + m.alto))),
               static_cast<int>(std::lround(m.ancho)), static_cast<int>(std::lround(m.alto)));
}

bool mismosItems(const std::vector<ui::Emergente::Item>& a,
                 const std::vector<ui::Emergente::Item>& b) {
  // The form with both ends also returns false when the lengths differ.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
    return x.titulo == y.titulo && x.etiqueta == y.etiqueta && x.separador == y.separador;
  });
}

int copiarComun(Reflejo& r) {
  int n = 0;
  QWidget* w = r.widget;
  if (QRect q = rectDe(*r.vista); !r.copiado || q != r.rect) {
    r.rect = q;
    w->setGeometry(q);
    ++n;
  }
  // The first pass writes even when nothing is hidden: Qt keeps a child hidden if it was created
  // after its parent was shown, until it is shown explicitly.
  if (!r.copiado || r.vista->oculta() != r.oculta) {
    r.oculta = r.vista->oculta();
    w->setHidden(r.oculta);
    ++n;
  }
  return n;
}

int copiarControl(Reflejo& r, const ui::Control& c) {
  int n = 0;
  // Compared with the remembered value, not isEnabled(), which is also false when an ancestor is
  // disabled.
  if (!r.copiado || c.habilitado() != r.habilitado) {
    r.habilitado = c.habilitado();
    r.widget->setEnabled(r.habilitado);
    ++n;
  }
  if (!r.copiado || !(c.fuente() == r.fuente)) {
    r.fuente = c.fuente();
    r.widget->setFont(letraDelPanel(r.fuente.tamano, r.fuente.negrita));
    ++n;
  }
  return n;
}

// t is what gets remembered and read out as the accessible name; mostrado is only what is painted,
// with any "&" doubled.
int copiarTexto(Reflejo& r, const std::string& t, const QString& mostrado) {
  if (r.copiado && t == r.texto) return 0;
  r.texto = t;
  if (auto* l = qobject_cast<QLabel*>(r.widget)) {
    l->setText(mostrado);
  } else if (auto* b = qobject_cast<QAbstractButton*>(r.widget)) {
    b->setText(mostrado);
  }
  r.widget->setAccessibleName(qtexto(t));
  return 1;
}

int copiarEtiqueta(Reflejo& r, const ui::CampoTexto& t) {
  int n = copiarTexto(r, t.texto(), qtexto(t.texto()));
  if (!r.copiado || !(t.colorTexto() == r.color)) {
    r.color = t.colorTexto();
    QPalette p = r.widget->palette();
    p.setColor(QPalette::WindowText,
               QColor::fromRgbF(static_cast<float>(r.color.r), static_cast<float>(r.color.g),
                                static_cast<float>(r.color.b)));
    r.widget->setPalette(p);
    ++n;
  }
  return n;
}

int copiarBoton(Reflejo& r, const ui::Boton& b) {
  int n = copiarTexto(r, b.titulo(), titulo(b.titulo()));
  // A click toggles the QCheckBox before the model has its say, so the comparison is with the
  // widget. Any state other than 0 shows as checked.
  if (auto* c = qobject_cast<QCheckBox*>(r.widget);
      c != nullptr && c->isChecked() != (b.estado() != 0)) {
    c->setChecked(b.estado() != 0);
    ++n;
  }
  return n;
}

int copiarDeslizador(Reflejo& r, const ui::Deslizador& d) {
  auto* s = static_cast<QSlider*>(r.widget.data());
  // Mientras la persona lo tiene agarrado, el mando está donde ella lo lleva.
  if (r.agarrado && !d.continuo()) return 0;
  int p = posicionDe(d);
  // Both are checked because in Qt the handle's position can differ from the value during a drag
  // without tracking.
  if (s->value() == p && s->sliderPosition() == p) return 0;
  s->setValue(p);
  s->setSliderPosition(p);
  return 1;
}

void rehacerItems(QComboBox& c, const std::vector<ui::Emergente::Item>& items) {
  // Clearing loses the selection, and Qt selects the first item added to an empty box, so
  // copiarEmergente sets the index after this. Separators take up an index too, which keeps
  // positions equal to those in items.
  c.clear();
  for (const auto& item : items) {
    if (item.separador) {
      c.insertSeparator(c.count());
    } else {
      c.addItem(qtexto(item.titulo), item.etiqueta);
    }
  }
}

int copiarEmergente(Reflejo& r, const ui::Emergente& e) {
  auto* c = static_cast<QComboBox*>(r.widget.data());
  int n = 0;
  if (!r.copiado || !mismosItems(e.items(), r.items)) {
    r.items = e.items();
    rehacerItems(*c, r.items);
    ++n;
  }
  if (c->currentIndex() != e.indiceSeleccionado()) {
    c->setCurrentIndex(e.indiceSeleccionado());
    ++n;
  }
  const ui::Emergente::Item* item = e.itemSeleccionado();
  // A combo box is neither label nor button, so only its accessible name changes here, to the
  // chosen title or to empty.
  n += copiarTexto(r, item != nullptr ? item->titulo : std::string(), {});
  return n;
}

int copiarClase(Reflejo& r) {
  ui::Vista& v = *r.vista;
  switch (v.clase()) {
    case ui::Vista::Clase::etiqueta:
      return copiarEtiqueta(r, static_cast<const ui::CampoTexto&>(v));
    case ui::Vista::Clase::boton:
      return copiarBoton(r, static_cast<const ui::Boton&>(v));
    case ui::Vista::Clase::deslizador:
      return copiarDeslizador(r, static_cast<const ui::Deslizador&>(v));
    case ui::Vista::Clase::emergente:
      return copiarEmergente(r, static_cast<const ui::Emergente&>(v));
    case ui::Vista::Clase::vista:
      return 0;
  }
  return 0;
}

}  // namespace

void DeslizadorQt::mousePressEvent(QMouseEvent* e) {
  QStyleOptionSlider opt;
  initStyleOption(&opt);
  QRect mango = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
  if (e->button() == Qt::LeftButton && !mango.contains(e->position().toPoint())) {
    QRect surco = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, this);
    bool horizontal = orientation() == Qt::Horizontal;
    int largo = horizontal ? mango.width() : mango.height();
    int inicio = horizontal ? surco.x() : surco.y();
    int recorrido = (horizontal ? surco.width() : surco.height()) - largo;
    QPoint p = e->position().toPoint();
    // Centres the handle on the mouse. With a groove 220 long starting at 0 and a handle of 20, a
    // click at 110 gives 110 - 10 - 0 = 100 out of a travel of 200, that is, step 5000. Qt takes
    // positions beyond either end to the limit.
    int donde = (horizontal ? p.x() : p.y()) - largo / 2 - inicio;
    // Aún sin agarrar: el mando se pone debajo del ratón sin contar como arrastre.
    setSliderPosition(
        QStyle::sliderValueFromPosition(minimum(), maximum(), donde, recorrido, opt.upsideDown));
  }
  // Must come after the move: the base class looks again at what lies under the mouse, finds the
  // handle there and starts the drag.
  QSlider::mousePressEvent(e);
}

QWidget* crearWidget(ui::Vista& v, QWidget* padre) {
  switch (v.clase()) {
    case ui::Vista::Clase::etiqueta:
      return crearEtiqueta(padre);
    case ui::Vista::Clase::boton:
      return crearBoton(static_cast<const ui::Boton&>(v), padre);
    case ui::Vista::Clase::deslizador:
      return crearDeslizador(v, padre);
    case ui::Vista::Clase::emergente:
      return new QComboBox(padre);
    case ui::Vista::Clase::vista:
      break;
  }
  return new QWidget(padre);
}

int copiar(Reflejo& r) {
  // The QPointer becomes null if Qt has already destroyed the widget, for instance along with its
  // parent.
  if (r.widget == nullptr) return 0;
  // Keeps what is written here from looking like an action of the person to whoever listens to the
  // widget; signals return on leaving the function.
  QSignalBlocker sinSenales(r.widget.data());
  int n = copiarComun(r);
  if (auto* c = dynamic_cast<const ui::Control*>(r.vista)) n += copiarControl(r, *c);
  n += copiarClase(r);
  // Set last, because the helpers above read it to force the full first copy.
  r.copiado = true;
  return n;
}

int posicionDe(const ui::Deslizador& d) {
  double ancho = d.maximo() - d.minimo();
  // An empty or inverted range, or a NaN width, stays at step 0 instead of dividing by it.
  if (!(ancho > 0)) return 0;
  // In a range from 20 to 40, a value of 30 gives 0.5 and step 5000; 50 is held at 1.0, step
  // 10000.
  double t = std::clamp((d.valor() - d.minimo()) / ancho, 0.0, 1.0);
  return static_cast<int>(std::lround(t * pasosDeslizador));
}

double valorEn(const ui::Deslizador& d, int posicion) {
  // Inverse of posicionDe except for rounding: from 20 to 40, step 2500 gives 25. The position is
  // not clamped here.
  return d.minimo() + (d.maximo() - d.minimo()) * posicion / pasosDeslizador;
}

}  // namespace escritorio
