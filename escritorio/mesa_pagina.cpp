#include "mesa_pagina.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStaticText>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

namespace escritorio {

namespace {

constexpr int margen = 18;
constexpr int cuadrosPorSegundo = 30;
// La franja del borde derecho donde va el indicador de dónde va la página: no se desplaza con el
// texto.
constexpr int anchoBorde = 8;
const QColor fondo(0xfd, 0xfc, 0xf8);

// La flecha del cursor con la punta en (0, 0).
const QPainterPath& flecha() {
  static const QPainterPath f = [] {
    QPainterPath c;
    c.moveTo(0, 0);
    c.lineTo(0, 17);
    c.lineTo(4.5, 13);
    c.lineTo(8, 20);
    c.lineTo(10.5, 19);
    c.lineTo(7, 12);
    c.lineTo(12.5, 12);
    c.closeSubpath();
    return c;
  }();
  return f;
}

QFont fuenteTexto(const QFont& base, bool negrita) {
  QFont f = base;
  f.setPointSizeF(9.5);
  f.setBold(negrita);
  return f;
}

QFont fuenteMarcas(const QFont& base) {
  QFont f = base;
  f.setPointSizeF(13);
  f.setBold(true);
  return f;
}

}  // namespace

PaginaMesa::PaginaMesa(Demostracion& demo, std::function<double()> ahora, QWidget* padre,
                       Pared pared)
    : QWidget(padre), demo_(demo), ahora_(std::move(ahora)), pared_(std::move(pared)) {
  if (!pared_) {
    pared_ = [] {
      using namespace std::chrono;
      return duration<double>(steady_clock::now().time_since_epoch()).count();
    };
  }
  setObjectName("pagina");
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  resize(int(demo.ancho()), int(demo.alto()));
  // Pinta cada píxel de lo que se le pide: ni el padre se repinta debajo ni un desplazamiento
  // tiene que repintarlo todo.
  setAttribute(Qt::WA_OpaquePaintEvent);
  animacion_.setInterval(1000 / cuadrosPorSegundo);
  connect(&animacion_, &QTimer::timeout, this, &PaginaMesa::animar);
  cuadro_.setSingleShot(true);
  cuadro_.setTimerType(Qt::PreciseTimer);
  connect(&cuadro_, &QTimer::timeout, this, &PaginaMesa::pintarCuadro);
}

void PaginaMesa::cambiado() {
  vivas_ = demo_.marcasVivas(ahora_()).size();
  if (!animacion_.isActive() && vivas_ > 0) animacion_.start();
  pedirCuadro();
}

void PaginaMesa::animar() {
  const std::size_t vivas = demo_.marcasVivas(ahora_()).size();
  if (vivas == 0) animacion_.stop();
  if (vivas < std::exchange(vivas_, vivas)) emit apagadas();
  pedirCuadro();
}

// Lo que llegue antes del cuadro siguiente va en él: nunca más de uno por cuadro de la pantalla.
void PaginaMesa::pedirCuadro() {
  if (cuadro_.isActive()) return;
  const double falta = ultimoCuadro_ + segundosPorCuadro - pared_();
  cuadro_.start(falta > 0 ? static_cast<int>(std::ceil(falta * 1000)) : 0);
}

QRect PaginaMesa::zonaTexto() const {
  return QRect(0, 0, width() - anchoBorde, height());
}

QRect PaginaMesa::indicadorDe(double desplazamiento) const {
  const double maximo = demo_.desplazamientoMaximo();
  if (maximo <= 0) return {};
  const double alto = height();
  const double largo = std::max(24.0, alto * alto / (maximo + alto));
  const double y = (alto - largo) * desplazamiento / maximo;
  return QRectF(width() - 6, y, 4, largo).toAlignedRect();
}

PaginaMesa::Vista PaginaMesa::vistaDe(double ahora) const {
  Vista v;
  v.desplazamiento = demo_.desplazamiento();
  v.indicador = indicadorDe(v.desplazamiento);
  const QFontMetricsF medidas(fuenteMarcas(font()));
  double fila = 10;
  for (const Demostracion::Marca* m : demo_.marcasVivas(ahora)) {
    const double vida = std::clamp(1 - (ahora - m->nacida) / Demostracion::vidaMarca, 0.0, 1.0);
    Adorno a;
    a.texto = QString::fromStdString(m->texto);
    a.alfa = int(255 * vida);
    const double ancho = medidas.horizontalAdvance(a.texto) + 16;
    if (m->donde) {
      // Un anillo donde estaba el cursor que crece al apagarse, y el texto al lado.
      const QPointF centro(m->donde->x, m->donde->y);
      a.centro = centro;
      a.radio = 8 + (1 - vida) * 14;
      a.rotulo = QRectF(std::min(centro.x() + 14, width() - ancho - 4), centro.y() + 10, ancho, 24);
      const double r = a.radio + 2;
      a.caja = (QRectF(centro.x() - r, centro.y() - r, 2 * r, 2 * r) | a.rotulo).toAlignedRect();
    } else {
      // Las demás, en columna arriba a la derecha.
      a.rotulo = QRectF(width() - ancho - 14, fila, ancho, 24);
      a.caja = a.rotulo.toAlignedRect();
      fila += 28;
    }
    a.caja.adjust(-1, -1, 1, 1);
    v.adornos.push_back(std::move(a));
  }
  // El cursor, encima de todo.
  const auto c = demo_.cursor();
  Adorno cursor;
  cursor.cursor = true;
  cursor.centro = QPointF(c.x, c.y);
  cursor.caja = QRectF(c.x - 2, c.y - 2, 17, 25).toAlignedRect();
  v.adornos.push_back(std::move(cursor));
  return v;
}

void PaginaMesa::pintarCuadro() {
  cuadro_.stop();
  ultimoCuadro_ = pared_();
  Vista nueva = vistaDe(ahora_());
  if (!vista_ || !isVisible()) {
    // Aún sin pintar nada (o sin verse): al verse se pinta entera.
    if (vista_ && isVisible()) update();
    vista_ = std::move(nueva);
    return;
  }
  const Vista& vieja = *vista_;
  QRegion sucio;
  bool corrido = false;
  const double dy = nueva.desplazamiento - vieja.desplazamiento;
  if (dy != 0) {
    const QRect texto = zonaTexto();
    if (dy == std::round(dy) && std::abs(dy) < texto.height()) {
      // Lo ya pintado sube o baja con el texto y sólo se pinta la franja que entra. Lo dibujado
      // encima y lo que aún estaba por pintar se van con él: se pintan donde quedan.
      const int d = -static_cast<int>(dy);
      QRegion movido = pendiente_ & texto;
      for (const Adorno& a : vieja.adornos) movido += a.caja;
      scroll(0, d, texto);
      sucio += movido.translated(0, d) & texto;
      sucio += QRegion(texto) - QRegion(texto.translated(0, d));
      corrido = true;
    } else {
      sucio += texto;
    }
  }
  if (nueva.indicador != vieja.indicador) {
    sucio += vieja.indicador;
    sucio += nueva.indicador;
  }
  if (corrido || nueva.adornos != vieja.adornos) {
    for (const Adorno& a : vieja.adornos) sucio += a.caja;
    for (const Adorno& a : nueva.adornos) sucio += a.caja;
  }
  sucio &= rect();
  vista_ = std::move(nueva);
  if (sucio.isEmpty()) return;
  pendiente_ += sucio;
  update(sucio);
}

// Otro tamaño se pinta entero (Qt lo pide): lo que se ve es ya el de la vista nueva.
void PaginaMesa::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  demo_.redimensionar(width(), height());
  if (vista_) vista_ = vistaDe(ahora_());
  pendiente_ = rect();
  emit redimensionada();
}

void PaginaMesa::prepararTextos(const QFont& normal, const QFont& negrita) {
  const int ancho = width() - 2 * margen;
  if (ancho == anchoTextos_) return;
  anchoTextos_ = ancho;
  const auto& lineas = Demostracion::lineas();
  textos_.assign(lineas.size(), QStaticText());
  const QFontMetrics medidasNormal(normal), medidasNegrita(negrita);
  for (std::size_t i = 0; i < lineas.size(); ++i) {
    if (lineas[i].empty()) continue;
    const bool cabecera = lineas[i].rfind("Párrafo ", 0) == 0;
    const QFont& letra = cabecera ? negrita : normal;
    // En una página estrecha, la línea acaba en «…» en vez de cortada a media letra.
    QStaticText& t = textos_[i];
    t.setTextFormat(Qt::PlainText);
    t.setText((cabecera ? medidasNegrita : medidasNormal)
                  .elidedText(QString::fromStdString(lineas[i]), Qt::ElideRight, ancho));
    t.prepare(QTransform(), letra);
  }
}

void PaginaMesa::paintEvent(QPaintEvent* e) {
  ++repintados_;
  ultimaRegion_ = e->region();
  pendiente_ -= e->region();
  if (!vista_) vista_ = vistaDe(ahora_());
  const Vista& v = *vista_;
  QPainter p(this);
  for (const QRect& r : e->region()) p.fillRect(r, fondo);
  // Sólo las líneas que caen en lo que se pinta.
  const auto& lineas = Demostracion::lineas();
  const double alto = Demostracion::altoLinea;
  const double d = v.desplazamiento;
  const QRect limites = e->rect();
  const auto primera =
      static_cast<std::size_t>(std::max(0.0, std::floor((d + limites.top()) / alto)));
  const QFont normal = fuenteTexto(font(), false), negrita = fuenteTexto(font(), true);
  prepararTextos(normal, negrita);
  for (std::size_t i = primera; i < lineas.size(); ++i) {
    const double y = double(i) * alto - d;
    if (y > limites.bottom()) break;
    const QRectF caja(margen, y, width() - 2 * margen, alto);
    if (lineas[i].empty() || !e->region().intersects(caja.toAlignedRect())) continue;
    const bool cabecera = lineas[i].rfind("Párrafo ", 0) == 0;
    p.setFont(cabecera ? negrita : normal);
    p.setPen(cabecera ? QColor(0x20, 0x40, 0x80) : QColor(0x22, 0x22, 0x22));
    const QStaticText& texto = textos_[i];
    p.drawStaticText(QPointF(caja.left(), caja.top() + (alto - texto.size().height()) / 2), texto);
  }
  // Dónde va la página, en su borde.
  if (!v.indicador.isNull() && e->region().intersects(v.indicador)) {
    p.fillRect(v.indicador, QColor(0, 0, 0, 70));
  }
  p.setRenderHint(QPainter::Antialiasing);
  p.setFont(fuenteMarcas(font()));
  for (const Adorno& a : v.adornos) {
    if (e->region().intersects(a.caja)) pintarAdorno(p, a);
  }
}

void PaginaMesa::pintarAdorno(QPainter& p, const Adorno& a) const {
  if (a.cursor) {
    p.save();
    p.translate(*a.centro);
    p.setPen(QPen(Qt::white, 1.2));
    p.setBrush(Qt::black);
    p.drawPath(flecha());
    p.restore();
    return;
  }
  if (a.centro) {
    p.setPen(QPen(QColor(0xd8, 0x55, 0x3b, a.alfa), 2.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(*a.centro, a.radio, a.radio);
  }
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x20, 0x20, 0x20, a.alfa * 200 / 255));
  p.drawRoundedRect(a.rotulo, 6, 6);
  p.setPen(QColor(255, 255, 255, a.alfa));
  p.drawText(a.rotulo, Qt::AlignCenter, a.texto);
}

}  // namespace escritorio
