#include "escritorio/espejo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QSlider>

#include "escritorio/espejo_reflejo.h"
#include "escritorio/hoja.h"
#include "escritorio/teclas.h"
#include "mundo/usuario.h"

namespace escritorio {

namespace ui = plataforma::ui;

QString cargarLetra(const QStringList& archivos, const QString& familia) {
  bool cargada = false;
  for (const QString& ruta : archivos) {
    int id = QFontDatabase::addApplicationFont(ruta);
    cargada = cargada || (id >= 0 && QFontDatabase::applicationFontFamilies(id).contains(familia));
  }
  return cargada || QFontDatabase::hasFamily(familia) ? familia : QString();
}

// Estrecha y de Debian (fonts-paratype): a igual tamaño, los textos más largos del panel caben en
// sus marcos con holgura, también las dos líneas del aviso. Se carga de sus archivos para no
// depender de lo que fontconfig ponga en su lugar.
QFont letraDelPanel(double tamano, bool negrita) {
  static const QString familia = [] {
    QString f = cargarLetra({QStringLiteral("/usr/share/fonts/truetype/paratype/PTN57F.ttf"),
                             QStringLiteral("/usr/share/fonts/truetype/paratype/PTN77F.ttf")},
                            QString::fromLatin1(familiaDelPanel));
    if (f.isEmpty()) {
      std::fprintf(stderr,
                   "vadrilo-escritorio: falta la letra %s (paquete fonts-paratype): el panel va "
                   "con la de la aplicación y algún texto no cabrá en su marco\n",
                   familiaDelPanel);
    }
    return f;
  }();
  QFont f = QApplication::font();
  if (!familia.isEmpty()) f.setFamilies({familia});
  f.setPixelSize(std::max(1, static_cast<int>(std::lround(tamano))));
  f.setBold(negrita);
  return f;
}

Espejo::Espejo(std::unique_ptr<AnfitrionDelPanel> propio, QWidget* lienzo)
    : Espejo(*propio, lienzo) {
  propio_ = std::move(propio);
}

Espejo::Espejo(AnfitrionDelPanel& anfitrion, QWidget* lienzo, TraducirTecla traducir)
    : anfitrion_(anfitrion),
      traducir_(traducir ? std::move(traducir) : TraducirTecla(eventoTecla)),
      lienzo_(lienzo),
      panel_(anfitrion.panel()),
      carga_(anfitrion.vistasPedidas()) {
  lienzo->installEventFilter(this);
  // Un clic en el fondo del panel le da el teclado, como a su ventana en el sistema.
  if (lienzo->focusPolicy() == Qt::NoFocus) lienzo->setFocusPolicy(Qt::ClickFocus);
  if (panel_ == nullptr || panel_->mainView() == nullptr) {
    panel_ = nullptr;
    return;
  }
  ui::Vista& raiz = *panel_->mainView();
  lienzo->setFixedSize(static_cast<int>(std::lround(raiz.marco().ancho)),
                       static_cast<int>(std::lround(raiz.marco().alto)));
  construir(raiz, lienzo);
  refrescar();
}

Espejo::~Espejo() {
  desmontar();
  if (lienzo_) lienzo_->removeEventFilter(this);
}

void Espejo::construir(ui::Vista& padre, QWidget* widgetPadre) {
  for (const auto& sub : padre.subvistas()) {
    auto r = std::make_unique<Reflejo>();
    r->vista = sub.get();
    r->widget = crearWidget(*sub, widgetPadre);
    if (!sub->identificador().empty()) {
      r->widget->setObjectName(QString::fromStdString(sub->identificador()));
      porIdentificador_.emplace(sub->identificador(), r.get());
    }
    r->widget->installEventFilter(this);
    porVista_.emplace(sub.get(), r.get());
    Reflejo& hecho = *r;
    reflejos_.push_back(std::move(r));
    conectar(hecho);
    construir(*sub, hecho.widget);
  }
}

void Espejo::conectar(Reflejo& r) {
  if (auto* b = qobject_cast<QAbstractButton*>(r.widget)) {
    auto* modelo = static_cast<ui::Boton*>(r.vista);
    connect(b, &QAbstractButton::clicked, this,
            [this, modelo] { actuar([modelo](ui::PanelPreferencias&) { sim::clic(*modelo); }); });
  } else if (auto* c = qobject_cast<QComboBox*>(r.widget)) {
    auto* modelo = static_cast<ui::Emergente*>(r.vista);
    connect(c, &QComboBox::activated, this, [this, modelo](int i) {
      actuar([modelo, i](ui::PanelPreferencias&) { sim::elegir(*modelo, i); });
    });
  } else if (qobject_cast<QSlider*>(r.widget) != nullptr) {
    conectarDeslizador(r);
  }
}

// Un arrastre paso a paso: al bajar el botón, el primer valor (donde quedó el mando, o el que ya
// tenía si se bajó sobre él: un clic en el mando); luego uno por cada movimiento. Uno continuo
// manda cada paso en el acto; el que no lo es, todos al soltar.
void Espejo::conectarDeslizador(Reflejo& r) {
  auto* s = static_cast<QSlider*>(r.widget.data());
  auto* d = static_cast<ui::Deslizador*>(r.vista);
  auto paso = [this, &r, d](std::vector<double> valores) {
    if (!d->continuo()) {
      r.pasos.insert(r.pasos.end(), valores.begin(), valores.end());
      return;
    }
    actuar([d, &valores](ui::PanelPreferencias&) { sim::arrastrar(*d, valores); });
  };
  connect(s, &QSlider::sliderPressed, this, [&r, s, d, paso] {
    r.agarrado = true;
    r.pasos.clear();
    int p = s->sliderPosition();
    paso(p == posicionDe(*d) ? std::vector<double>{d->valor()} : std::vector{valorEn(*d, p)});
  });
  connect(s, &QSlider::sliderMoved, this, [&r, d, paso](int p) {
    if (r.agarrado) paso({valorEn(*d, p)});
  });
  connect(s, &QSlider::sliderReleased, this, [this, &r, d] {
    if (!r.agarrado) return;
    r.agarrado = false;
    if (d->continuo()) return refrescar();
    std::vector<double> valores = std::move(r.pasos);
    r.pasos.clear();
    actuar([d, &valores](ui::PanelPreferencias&) { sim::arrastrar(*d, valores); });
  });
}

void Espejo::actuar(const std::function<void(ui::PanelPreferencias&)>& f) {
  if (!vigente()) return refrescar();
  QPointer<Espejo> yo(this);
  anfitrion_.enPanel(f);
  // El panel de abrir corre modal dentro de la acción: quien tiene la ventana pudo irse.
  if (!yo) return;
  refrescar();
  emit tocado();
}

bool Espejo::vigente() const {
  return panel_ != nullptr && lienzo_ && anfitrion_.panel() == panel_ &&
         anfitrion_.vistasPedidas() == carga_;
}

void Espejo::refrescar() {
  if (panel_ == nullptr) return;
  if (!vigente()) return desmontar();
  for (const auto& r : reflejos_) escrituras_ += static_cast<std::uint64_t>(copiar(*r));
  refrescarHoja();
}

// Sin modelo (el anfitrión soltó el panel) los widgets se van; más tarde, porque quizá se está
// dentro de la señal de uno de ellos.
void Espejo::desmontar() {
  cerrarHoja();
  for (const auto& r : reflejos_) {
    if (!r->widget) continue;
    disconnect(r->widget, nullptr, this, nullptr);
    r->widget->removeEventFilter(this);
    r->widget->hide();
    r->widget->setObjectName(QString());
    r->widget->deleteLater();
  }
  reflejos_.clear();
  porIdentificador_.clear();
  porVista_.clear();
  panel_ = nullptr;
}

QWidget* Espejo::widget(std::string_view identificador) const {
  auto it = porIdentificador_.find(identificador);
  return it == porIdentificador_.end() ? nullptr : it->second->widget.data();
}

QWidget* Espejo::widgetDe(const ui::Vista* v) const {
  auto it = porVista_.find(v);
  return it == porVista_.end() ? nullptr : it->second->widget.data();
}

std::size_t Espejo::controles() const {
  return reflejos_.size();
}

QDialog* Espejo::hojaAbierta() const {
  return hoja_.data();
}

// Las teclas que llegan al panel con el teclado son de su ventana; la rueda no mueve sus
// deslizadores ni sus menús (en el sistema no lo hace).
bool Espejo::eventFilter(QObject* objeto, QEvent* evento) {
  switch (evento->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
      return tecla(evento);
    case QEvent::Wheel:
      return qobject_cast<QAbstractSlider*>(objeto) != nullptr ||
             qobject_cast<QComboBox*>(objeto) != nullptr;
    default:
      return false;
  }
}

// Sólo las pulsaciones van a la ventana del modelo (las sueltas no las recibe ningún control
// suyo); ninguna tecla hace nada por su cuenta en un widget. Mientras un control espera una
// tecla (el grabador), tampoco los atajos de la ventana de escritorio se la quitan.
bool Espejo::tecla(QEvent* evento) {
  if (!vigente()) return false;
  if (evento->type() == QEvent::ShortcutOverride) {
    if (panel_->ventana() == nullptr || panel_->ventana()->primerRespondedor() == nullptr) {
      return false;
    }
    evento->accept();
    return true;
  }
  if (evento->type() == QEvent::KeyPress) {
    if (auto e = traducir_(static_cast<const QKeyEvent&>(*evento))) {
      actuar([&e](ui::PanelPreferencias& p) { sim::teclear(*p.ventana(), *e); });
    }
  }
  return true;
}

void Espejo::refrescarHoja() {
  const ui::Alerta* a = panel_->ventana() != nullptr ? panel_->ventana()->hoja() : nullptr;
  if (a == hojaModelo_) return;
  cerrarHoja();
  if (a == nullptr || !lienzo_) return;
  hojaModelo_ = a;
  hoja_ = new Hoja(*a, lienzo_->window());
  connect(hoja_, &Hoja::respondida, this, &Espejo::responderHoja);
  hoja_->open();
}

void Espejo::cerrarHoja() {
  hojaModelo_ = nullptr;
  if (!hoja_) return;
  disconnect(hoja_, nullptr, this, nullptr);
  hoja_->cerrarSinResponder();
  hoja_->deleteLater();
  hoja_ = nullptr;
}

// La hoja ya se cerró al pulsar; la respuesta va al modelo por el usuario simulado, y si el
// panel abre otra, refrescar la enseña.
void Espejo::responderHoja(int indice) {
  cerrarHoja();
  actuar([indice](ui::PanelPreferencias& p) { sim::responderHoja(*p.ventana(), indice); });
}

}  // namespace escritorio
