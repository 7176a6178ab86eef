#include "mesa.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>

#include "mesa_area.h"
#include "mesa_graficas.h"
#include "mesa_pagina.h"
#include "sesion/graficas.h"
#include "sesion/sesion.h"

namespace escritorio {

namespace {

constexpr double anchoPagina = 520, altoPagina = 560;

nlohmann::json rectangulo(const QWidget& w) {
  const QPoint origen = w.mapToGlobal(QPoint(0, 0));
  return {{"x", origen.x()}, {"y", origen.y()}, {"ancho", w.width()}, {"alto", w.height()}};
}

QLabel* rotulo(const QString& texto, QWidget* padre) {
  auto* l = new QLabel(texto, padre);
  l->setWordWrap(true);
  l->setStyleSheet("color: #555555;");
  return l;
}

}  // namespace

Mesa::Mesa(sesion::Sesion& sesion, QWidget* padre)
    : QWidget(padre, Qt::Window),
      sesion_(sesion),
      raton_(sesion.mundo()),
      demo_(anchoPagina, altoPagina) {
  setObjectName("mesa");
  setWindowTitle("Mesa de pruebas");
  estadoPendiente_.setSingleShot(true);
  estadoPendiente_.setInterval(0);
  connect(&estadoPendiente_, &QTimer::timeout, this, &Mesa::escribirEstado);
  graficasVistas_ = sesion.graficas().cambios();
  construir();
  observadorEntregas_ = sesion.observarEntregas([this](const sim::Entrega& e) { entregado(e); });
  observadorDiario_ = sesion.observarDiario([this](const sim::Anotacion& a) { anotado(a); });
}

Mesa::~Mesa() {
  // Nada se queda pulsado en el mundo porque la mesa se vaya.
  if (!raton_.pulsados().empty() || raton_.banderas() != 0) area_->soltar();
  sesion_.dejarDeObservar(observadorEntregas_);
  sesion_.dejarDeObservar(observadorDiario_);
  // Los hijos usan el ratón y la demostración de la mesa: se van antes que ellos (QWidget los
  // borraría después), y sin avisar ya a una mesa a medio deshacer.
  area_->disconnect(this);
  pagina_->disconnect(this);
  delete area_;
  delete pagina_;
}

void Mesa::construir() {
  auto* fila = new QHBoxLayout(this);
  auto* izquierda = new QVBoxLayout;
  auto* titulo = new QLabel("<b>Zona de pruebas</b>", this);
  area_ = new AreaPruebas(
      raton_,
      [this](const std::function<void(sesion::RatonReal&)>& f) {
        if (enlace_.ponerAlDia) enlace_.ponerAlDia();
        f(raton_);
        if (enlace_.planificar) enlace_.planificar();
      },
      this);
  connect(area_, &AreaPruebas::cambiado, this, &Mesa::cambiado);
  izquierda->addWidget(titulo);
  izquierda->addWidget(area_, 1);
  izquierda->addWidget(rotulo(
      "Lo que hace aquí tu ratón entra en el mundo como el de un Mac: la rueda, los botones "
      "(también los laterales y los de más allá), el movimiento y las teclas ⇧ ⌃ ⌥ ⌘. Lo que "
      "llega a las aplicaciones mueve el documento de al lado.",
      this));
  fila->addLayout(izquierda);

  auto* centro = new QVBoxLayout;
  centro->addWidget(
      new QLabel("<b>Documento</b> (sólo lo mueve lo que llega a las aplicaciones)", this));
  pagina_ = new PaginaMesa(
      demo_, [this] { return ahora(); }, this);
  connect(pagina_, &PaginaMesa::apagadas, this, &Mesa::cambiado);
  centro->addWidget(pagina_);
  centro->addStretch();
  fila->addLayout(centro);

  auto* derecha = new QVBoxLayout;
  desplazamientoGrafica_ =
      new GraficaMesa(sesion_.graficas(), GraficaMesa::Tipo::desplazamiento, this);
  curvaGrafica_ = new GraficaMesa(sesion_.graficas(), GraficaMesa::Tipo::curva, this);
  derecha->addWidget(desplazamientoGrafica_, 1);
  derecha->addWidget(curvaGrafica_, 1);
  fila->addLayout(derecha, 1);
  resize(1320, 640);
}

void Mesa::enlazar(Enlace enlace) {
  enlace_ = std::move(enlace);
}

double Mesa::ahora() const {
  return enlace_.ahora ? enlace_.ahora() : sesion_.mundo().ahora();
}

void Mesa::entregado(const sim::Entrega& e) {
  demo_.entregado(e);
  cambiado();
}

void Mesa::anotado(const sim::Anotacion& a) {
  demo_.anotado(a);
  cambiado();
}

// Lo que cambió se repinta (las gráficas, sólo si sesion::Graficas se movió) y el estado se
// escribe una vez al volver al bucle.
void Mesa::cambiado() {
  if (sesion_.graficas().cambios() != graficasVistas_) {
    graficasVistas_ = sesion_.graficas().cambios();
    ++repintadosGraficas_;
    desplazamientoGrafica_->update();
    curvaGrafica_->update();
  }
  if (demo_.cambios() != demoVista_) {
    demoVista_ = demo_.cambios();
    pagina_->cambiado();
  }
  if (!rutaEstado_.empty() && !estadoPendiente_.isActive()) estadoPendiente_.start();
}

std::vector<std::string> Mesa::marcasVivas() const {
  std::vector<std::string> r;
  for (const Demostracion::Marca* m : demo_.marcasVivas(ahora())) r.push_back(m->texto);
  return r;
}

std::string Mesa::estadoJson() const {
  const auto c = demo_.cursor();
  nlohmann::json pulsados = nlohmann::json::array();
  for (int n : raton_.pulsados()) pulsados.push_back(n);
  nlohmann::json j = {
      {"desplazamiento", demo_.desplazamiento()},
      {"altoLinea", Demostracion::altoLinea},
      {"cursor", {{"x", c.x}, {"y", c.y}}},
      {"marcas", marcasVivas()},
      {"tics", sesion_.graficas().ultimoDesplazamiento().size()},
      {"movimientos", sesion_.graficas().movimientos().size()},
      {"agarrado", area_->agarrado()},
      {"pulsados", pulsados},
      {"banderas", raton_.banderas()},
      {"area", rectangulo(*area_)},
      {"pagina", rectangulo(*pagina_)},
  };
  return j.dump() + "\n";
}

void Mesa::escribirEstadoEn(std::string ruta) {
  rutaEstado_ = std::move(ruta);
  estadoEscrito_.clear();
  if (!rutaEstado_.empty()) escribirEstado();
}

// Entero o nada (guardarTexto escribe al lado y renombra): quien lo lee nunca ve medio JSON.
void Mesa::escribirEstado() {
  if (rutaEstado_.empty()) return;
  std::string estado = estadoJson();
  if (estado == estadoEscrito_) return;
  if (!sesion::guardarTexto(rutaEstado_, estado)) return;
  estadoEscrito_ = std::move(estado);
  ++escrituras_;
}

bool Mesa::event(QEvent* e) {
  // La ventana deja de ser la activa: ningún botón ni modificador se queda pulsado en el mundo.
  if (e->type() == QEvent::WindowDeactivate) area_->soltar();
  // Se mueve o cambia de tamaño: el estado dice dónde está ahora la zona de pruebas.
  if ((e->type() == QEvent::Move || e->type() == QEvent::Resize || e->type() == QEvent::Show) &&
      !rutaEstado_.empty()) {
    estadoPendiente_.start();
  }
  return QWidget::event(e);
}

void Mesa::closeEvent(QCloseEvent* e) {
  area_->soltar();
  QWidget::closeEvent(e);
}

}  // namespace escritorio
