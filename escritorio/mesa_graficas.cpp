#include "mesa_graficas.h"

#include <QFontInfo>
#include <QPainter>
#include <QSvgRenderer>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <utility>

namespace escritorio {

namespace {

std::atomic<bool> enOtroHilo{false};

// Lo mismo en un hilo o en otro: sólo valores, nada de la gráfica. Opaca y ya al tamaño del sitio:
// pintarla es copiarla tal cual (reducida o con transparencia, el motor de Qt la mezclaba en
// cada pintado, repartida en su grupo de hilos).
QImage pintarSvg(const std::string& svg, QSize lienzo, QSize sitio, qreal escala) {
  QImage imagen(lienzo, QImage::Format_RGB32);
  imagen.fill(Qt::white);
  {
    QSvgRenderer dibujo(QByteArray::fromStdString(svg));
    QPainter p(&imagen);
    dibujo.render(&p, QRectF(QPointF(0, 0), QSizeF(lienzo)));
  }
  if (sitio != lienzo && !sitio.isEmpty()) {
    imagen = imagen.scaled(sitio, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  imagen.setDevicePixelRatio(escala);
  return imagen;
}

}  // namespace

void GraficaMesa::pintarEnOtroHilo(bool si) {
  enOtroHilo = si;
}

GraficaMesa::GraficaMesa(const sesion::Graficas& graficas, Tipo tipo, QWidget* padre, Pared pared)
    : QWidget(padre), graficas_(graficas), tipo_(tipo), pared_(std::move(pared)) {
  if (!pared_) {
    pared_ = [] {
      using namespace std::chrono;
      return duration<double>(steady_clock::now().time_since_epoch()).count();
    };
  }
  setMinimumSize(240, 150);
  setObjectName(tipo == Tipo::desplazamiento ? "graficaDesplazamiento" : "graficaCurva");
  // La imagen lo cubre todo: Qt no ha de borrar el fondo antes.
  setAttribute(Qt::WA_OpaquePaintEvent);
  espera_.setSingleShot(true);
  connect(&espera_, &QTimer::timeout, this, &GraficaMesa::tocaImagen);
  connect(&vigia_, &QFutureWatcher<QImage>::finished, this, &GraficaMesa::recibir);
}

// Sin verse no se arma nada: al verse se pinta, y entonces se rehace.
void GraficaMesa::datosCambiados() {
  sucia_ = true;
  if (!isVisible()) return;
  const double ahora = pared_();
  if (!sucioDesde_) sucioDesde_ = ahora;
  const double hora = std::min(ahora + segundosDeCalma, *sucioDesde_ + segundosSinPonerseAlDia);
  // Volver a armarlo no despierta a nadie: sólo corre su hora.
  espera_.start(std::max(0, static_cast<int>(std::ceil((hora - ahora) * 1000))));
}

void GraficaMesa::tocaImagen() {
  espera_.stop();
  update();
}

void GraficaMesa::ponerOpcionesCurva(sesion::OpcionesCurva opciones) {
  opciones_ = std::move(opciones);
  datosCambiados();
}

// El SVG pide su letra como una lista de familias, por orden, y QtSvg la toma por el nombre de una
// sola: no la encuentra y cae en la de la aplicación (DejaVu Sans, cuyas instrucciones de ajuste
// corre FreeType por cada letra de cada rehecho: lo que más costaba). Qt la resuelve como la
// lista que es: Helvetica, que en Debian es Nimbus Sans (fonts-urw-base35), o Arial.
void GraficaMesa::usarFamiliasDelSvg() {
  static const bool hecho = [] {
    // Cada nombre, como lo resuelve fontconfig (sus alias: Helvetica es Nimbus Sans): la
    // sustitución sólo mira familias que Qt tiene con ese nombre.
    // Una que no hay resuelve a la de por omisión: ésa, sólo al final (la genérica).
    const QString porOmision = QFontInfo(QFont("sans-serif")).family();
    QStringList familias;
    for (const QString& f : QString(sesion::familiasDeLasGraficas).split(',', Qt::SkipEmptyParts)) {
      // Sin la fundición que Qt le añade entre corchetes cuando hay más de una.
      QString real = QFontInfo(QFont(f.trimmed())).family();
      if (const qsizetype corchete = real.indexOf(" ["); corchete > 0) real.truncate(corchete);
      if (real != porOmision && !familias.contains(real)) familias.push_back(real);
    }
    familias.push_back(porOmision);
    QFont::insertSubstitutions(sesion::familiasDeLasGraficas, familias);
    return true;
  }();
  (void)hecho;
}

void GraficaMesa::rehacer() {
  // Con la forma del sitio y al menos lienzoMinimo.
  const QSizeF sitio(size());
  const double escalaLienzo = std::max({1.0, lienzoMinimo.ancho / std::max(1.0, sitio.width()),
                                        lienzoMinimo.alto / std::max(1.0, sitio.height())});
  lienzo_ = {sitio.width() * escalaLienzo, sitio.height() * escalaLienzo};
  if (tipo_ == Tipo::desplazamiento) {
    svg_ = sesion::svgDesplazamiento(graficas_, lienzo_);
  } else {
    sesion::OpcionesCurva o = opciones_;
    o.lienzo = lienzo_;
    svg_ = sesion::svgCurva(graficas_, o);
  }
  // Al tamaño del lienzo, sin escala: con una, QtSvg pinta cada letra como un trazo (la letra
  // entera otra vez por cada rehecho, sin su caché de glifos) y eso costaba más que todo lo demás.
  // Reducir la imagen al pintarla es barato.
  const qreal escala = devicePixelRatioF();
  const QSize pixeles(static_cast<int>(std::ceil(lienzo_.ancho * escala)),
                      static_cast<int>(std::ceil(lienzo_.alto * escala)));
  usarFamiliasDelSvg();
  sucia_ = false;
  sucioDesde_.reset();
  sitioPedido_ = size();
  escalaPedida_ = escala;
  if (enOtroHilo) {
    // Unos milisegundos de letra: en el hilo de la ventana retrasaban los tics del mundo.
    vigia_.setFuture(QtConcurrent::run(pintarSvg, svg_, pixeles, size() * escala, escala));
    return;
  }
  imagen_ = pintarSvg(svg_, pixeles, size() * escala, escala);
  sitioImagen_ = sitioPedido_;
  escalaImagen_ = escalaPedida_;
  ++imagenes_;
}

void GraficaMesa::recibir() {
  imagen_ = vigia_.result();
  sitioImagen_ = sitioPedido_;
  escalaImagen_ = escalaPedida_;
  ++imagenes_;
  update();
}

// Mientras espera su turno, lo que se pinta es la imagen de antes; a otro tamaño, se rehace ya.
void GraficaMesa::paintEvent(QPaintEvent*) {
  // Con una en camino, se pinta la de antes y se espera a ella; a su llegada se mira otra vez.
  const bool otroSitio = sitioPedido_ != size() || escalaPedida_ != devicePixelRatioF();
  if (!vigia_.isRunning() && ((sucia_ && !espera_.isActive()) || imagen_.isNull() || otroSitio)) {
    rehacer();
  }
  if (imagen_.isNull()) {
    QPainter(this).fillRect(rect(), Qt::white);
    return;
  }
  QPainter p(this);
  // Otro tamaño mientras llega la suya: la de antes, estirada.
  if (imagen_.deviceIndependentSize() != QSizeF(size())) {
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(rect()), imagen_);
    return;
  }
  p.drawImage(QPointF(0, 0), imagen_);
}

CurvaConfigurada::CurvaConfigurada(std::string programa, sim::Sistema sistema, QObject* padre)
    : QObject(padre), programa_(std::move(programa)), sistema_(sistema) {
  proceso_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  connect(&proceso_, &QProcess::readyReadStandardOutput, this, &CurvaConfigurada::leer);
  connect(&proceso_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
    // Sin curva configurada la mesa sigue sirviendo: se dice una vez y no se reintenta.
    if (e != QProcess::FailedToStart && e != QProcess::Crashed) return;
    if (!fallo_) {
      std::fprintf(stderr, "vadrilo-escritorio: sin curva configurada (%s: %s)\n",
                   programa_.c_str(), proceso_.errorString().toStdString().c_str());
    }
    fallo_ = true;
    enCurso_.reset();
    pendiente_.reset();
  });
}

CurvaConfigurada::~CurvaConfigurada() {
  if (proceso_.state() == QProcess::NotRunning) return;
  // Con la entrada cerrada acaba solo y se lleva su mundo (y su carpeta temporal).
  proceso_.disconnect(this);
  proceso_.closeWriteChannel();
  if (!proceso_.waitForFinished(5000)) {
    proceso_.kill();
    proceso_.waitForFinished(1000);
  }
}

void CurvaConfigurada::pedir(const sesion::AjustesPuntero& ajustes) {
  if (fallo_) return;
  if (enCurso_) {
    pendiente_ = ajustes;
    return;
  }
  if (medidos_ == ajustes) return;
  enviar(ajustes);
}

void CurvaConfigurada::enviar(const sesion::AjustesPuntero& ajustes) {
  if (proceso_.state() == QProcess::NotRunning) {
    proceso_.start(QString::fromStdString(programa_),
                   {sistema_ == sim::Sistema::tiger ? "10.4" : "10.5"});
  }
  enCurso_ = ajustes;
  proceso_.write(QByteArray::fromStdString(sesion::pedidoCurva(ajustes)));
}

void CurvaConfigurada::leer() {
  recibido_ += proceso_.readAllStandardOutput();
  for (qsizetype fin; (fin = recibido_.indexOf('\n')) >= 0;) {
    const QByteArray linea = recibido_.left(fin);
    recibido_.remove(0, fin + 1);
    if (!enCurso_) continue;
    medidos_ = std::exchange(enCurso_, std::nullopt);
    curva_ = sesion::leerRespuestaCurva(linea.toStdString());
    if (pendiente_) {
      auto siguiente = std::exchange(pendiente_, std::nullopt);
      if (*siguiente != *medidos_) enviar(*siguiente);
    }
    emit medida();
  }
}

bool CurvaConfigurada::esperar(int milisegundos) {
  while (enCurso_ && proceso_.state() != QProcess::NotRunning) {
    if (!proceso_.waitForReadyRead(milisegundos)) return false;
    leer();
  }
  return !enCurso_;
}

}  // namespace escritorio
