#include "mesa.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>

#include "mesa_area.h"
#include "mesa_graficas.h"
#include "mesa_pagina.h"
#include "plataforma/eventos.h"
#include "sesion/graficas.h"
#include "sesion/sesion.h"

namespace escritorio {

namespace {

// El tamaño con que empieza la página, antes de tener su sitio.
constexpr double anchoPagina = 520, altoPagina = 480;

nlohmann::json rectangulo(const QWidget& w) {
  const QPoint origen = w.mapToGlobal(QPoint(0, 0));
  return {{"x", origen.x()}, {"y", origen.y()}, {"ancho", w.width()}, {"alto", w.height()}};
}

// Lo que dice la gráfica del último desplazamiento, en total y en su eje.
double pixelesUltimoDesplazamiento(const sesion::Graficas& g) {
  double v = 0, h = 0;
  for (const auto& t : g.ultimoDesplazamiento()) {
    v += double(t.pixelesV);
    h += double(t.pixelesH);
  }
  return v != 0 ? v : h;
}

// Un título de una línea que no impone su ancho: si no cabe, se corta.
QLabel* titulo(const QString& texto, QWidget* padre) {
  auto* l = new QLabel(texto, padre);
  l->setMinimumWidth(1);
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
  estadoPendiente_.setInterval(esperaEstadoMs);
  connect(&estadoPendiente_, &QTimer::timeout, this, &Mesa::escribirEstado);
  desplazamientoVisto_ = sesion.graficas().cambiosDesplazamiento();
  curvaVista_ = sesion.graficas().cambiosCurva();
  construir();
  // El sistema del mundo de la sesión (el que decide si hay rueda en píxeles), para el aparte.
  curvaConfigurada_ = new CurvaConfigurada(
      VADRILO_CURVA, plataforma::hayRuedaEnPixeles() ? sim::Sistema::leopard : sim::Sistema::tiger,
      this);
  connect(curvaConfigurada_, &CurvaConfigurada::medida, this, &Mesa::curvaMedida);
  // Lo que ya se movió con los ajustes de ahora cuenta: sólo lo de después de un cambio es otra
  // curva.
  preferenciasVistas_ = sesion.mundo().cambiosEnPreferencias();
  ajustesPuntero_ = sesion::ajustesPuntero(sesion.mundo());
  curvaConfigurada_->pedir(ajustesPuntero_);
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
  curvaConfigurada_->disconnect(this);
  delete area_;
  delete pagina_;
}

void Mesa::construir() {
  auto* capa = new QVBoxLayout(this);
  auto* arriba = new QHBoxLayout;
  auto* zona = new QVBoxLayout;
  area_ = new AreaPruebas(
      raton_,
      [this](const std::function<void(sesion::RatonReal&)>& f) {
        if (enlace_.ponerAlDia) enlace_.ponerAlDia();
        f(raton_);
        if (enlace_.planificar) enlace_.planificar();
      },
      this);
  area_->setToolTip(
      "Lo que hace aquí tu ratón entra en el mundo como el de un Mac: la rueda, los botones "
      "(también los laterales y los de más allá), el movimiento y las teclas ⇧ ⌃ ⌥ ⌘. Lo que "
      "llega a las aplicaciones mueve el documento de al lado.");
  connect(area_, &AreaPruebas::cambiado, this, &Mesa::cambiado);
  zona->addWidget(titulo("<b>Zona de pruebas</b>", this));
  zona->addWidget(area_, 1);
  arriba->addLayout(zona);

  // El documento se lleva el ancho que deja la zona.
  auto* documento = new QVBoxLayout;
  documento->addWidget(
      titulo("<b>Documento</b> (sólo lo mueve lo que llega a las aplicaciones)", this));
  pagina_ = new PaginaMesa(
      demo_, [this] { return ahora(); }, this);
  connect(pagina_, &PaginaMesa::apagadas, this, &Mesa::cambiado);
  connect(pagina_, &PaginaMesa::redimensionada, this, &Mesa::cambiado);
  documento->addWidget(pagina_, 1);
  arriba->addLayout(documento, 1);
  capa->addLayout(arriba, 3);

  // Las dos gráficas a la vez, debajo: la de la rueda mientras se gira, la curva mientras se
  // mueve un deslizador del panel.
  auto* abajo = new QHBoxLayout;
  desplazamientoGrafica_ =
      new GraficaMesa(sesion_.graficas(), GraficaMesa::Tipo::desplazamiento, this);
  curvaGrafica_ = new GraficaMesa(sesion_.graficas(), GraficaMesa::Tipo::curva, this);
  abajo->addWidget(desplazamientoGrafica_, 1);
  abajo->addWidget(curvaGrafica_, 1);
  capa->addLayout(abajo, 2);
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

// Lo que cambió se repinta (cada gráfica, sólo si se movieron sus datos) y el estado se
// escribe una vez en el cuadro.
void Mesa::cambiado() {
  revisarAjustesPuntero();
  const sesion::Graficas& g = sesion_.graficas();
  if (g.cambiosDesplazamiento() != desplazamientoVisto_) {
    desplazamientoVisto_ = g.cambiosDesplazamiento();
    ++repintadosGraficas_;
    desplazamientoGrafica_->datosCambiados();
  }
  if (g.cambiosCurva() != curvaVista_) {
    curvaVista_ = g.cambiosCurva();
    ++repintadosGraficas_;
    curvaGrafica_->datosCambiados();
  }
  if (demo_.cambios() != demoVista_) {
    demoVista_ = demo_.cambios();
    pagina_->cambiado();
  }
  pedirEstado();
}

void Mesa::pedirEstado() {
  if (!rutaEstado_.empty() && !estadoPendiente_.isActive()) estadoPendiente_.start();
}

// Sólo cuando algún almacén tocó un archivo de preferencias se lee el de Vadrilo (del disco: el
// mundo ni se entera). Un cambio de un ajuste del puntero empieza otra curva: lo movido antes se
// apaga y el agente mide aparte la nueva.
void Mesa::revisarAjustesPuntero() {
  sim::Mundo& m = sesion_.mundo();
  if (m.cambiosEnPreferencias() == preferenciasVistas_) return;
  preferenciasVistas_ = m.cambiosEnPreferencias();
  sesion::AjustesPuntero ajustes = sesion::ajustesPuntero(m);
  if (ajustes == ajustesPuntero_) return;
  ajustesPuntero_ = std::move(ajustes);
  desdeAjustes_ = sesion_.graficas().movimientosTotales();
  curvaConfigurada_->pedir(ajustesPuntero_);
  curvaMedida();
}

std::uint64_t Mesa::movimientosDesdeAjustes() const {
  return sesion_.graficas().movimientosTotales() - desdeAjustes_;
}

// La curva configurada que se ve es la de los ajustes de ahora: la de otros, mientras llega la
// nueva, no se enseña.
void Mesa::curvaMedida() {
  sesion::OpcionesCurva o;
  o.desde = desdeAjustes_;
  const auto& c = curvaConfigurada_->curva();
  if (c && !c->empty() && curvaConfigurada_->ajustesMedidos() == ajustesPuntero_) o.configurada = c;
  curvaGrafica_->ponerOpcionesCurva(std::move(o));
  pedirEstado();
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
  nlohmann::json curvaMostrada = nlohmann::json::array();
  if (const auto& configurada = curvaGrafica_->opcionesCurva().configurada) {
    for (const auto& [e, salida] : *configurada) curvaMostrada.push_back({e, salida});
  }
  nlohmann::json j = {
      {"desplazamiento", demo_.desplazamiento()},
      {"altoLinea", Demostracion::altoLinea},
      {"pixelesPorLinea", sim::pixelesPorLinea},
      {"cursor", {{"x", c.x}, {"y", c.y}}},
      {"marcas", marcasVivas()},
      {"tics", sesion_.graficas().ultimoDesplazamiento().size()},
      {"pixelesUltimoDesplazamiento", pixelesUltimoDesplazamiento(sesion_.graficas())},
      {"movimientosDesdeAjustes", movimientosDesdeAjustes()},
      {"curvaConfigurada", curvaMostrada},
      {"movimientos", sesion_.graficas().movimientos().size()},
      {"agarrado", area_->agarrado()},
      {"pulsados", pulsados},
      {"banderas", raton_.banderas()},
      {"area", rectangulo(*area_)},
      {"pagina", rectangulo(*pagina_)},
      {"graficaDesplazamiento", rectangulo(*desplazamientoGrafica_)},
      {"graficaCurva", rectangulo(*curvaGrafica_)},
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
  estadoPendiente_.stop();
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
  if (e->type() == QEvent::Move || e->type() == QEvent::Resize || e->type() == QEvent::Show) {
    pedirEstado();
  }
  return QWidget::event(e);
}

void Mesa::closeEvent(QCloseEvent* e) {
  area_->soltar();
  QWidget::closeEvent(e);
}

}  // namespace escritorio
