#include "escritorio/ventana.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDockWidget>
#include <QLabel>
#include <QScreen>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cstdio>
#include <utility>

#include "escritorio/linea_tiempo_panel.h"
#include "escritorio/mapa_controles.h"
#include "escritorio/mesa.h"
#include "escritorio/mundo_panel.h"
#include "escritorio/ordenes_mundo.h"
#include "espejo.h"
#include "panel_abrir.h"
#include "sesion/sesion.h"

namespace escritorio {

Ventana::Ventana(Opciones opciones, Reloj::Pared pared, QWidget* padre)
    : QMainWindow(padre),
      opciones_(std::move(opciones)),
      reloj_(std::make_unique<Reloj>(std::move(pared))) {
  construir();
  if (!opciones_.controles.empty()) mapa_ = std::make_unique<MapaControles>(opciones_.controles);
  if (!opciones_.lineaDeTiempo.empty() && !lineaTiempo_->copiarA(opciones_.lineaDeTiempo)) {
    std::fprintf(stderr, "vadrilo-escritorio: no se puede escribir la línea de tiempo en %s\n",
                 opciones_.lineaDeTiempo.c_str());
  }
  reloj_->trasCadaPaso([this] { trasPaso(); });
  mesaAlCrear_ = opciones_.mesa;
  // Cada pulsación del usuario llega al mundo a su hora: antes se corre la agenda hasta ahora.
  qApp->installEventFilter(this);
  crearMundo();
}

Ventana::~Ventana() {
  qApp->removeEventFilter(this);
  acabarMundo();
}

void Ventana::construir() {
  setWindowTitle("Preferencias del Sistema");
  QToolBar* barra = addToolBar("Preferencias del Sistema");
  barra->setObjectName("barra");
  barra->setMovable(false);
  mostrarTodo_ = barra->addAction("Mostrar todo");
  mostrarTodo_->setObjectName("mostrarTodo");
  connect(mostrarTodo_, &QAction::triggered, this, &Ventana::mostrarTodo);
  abrirMesa_ = barra->addAction("Mesa de pruebas");
  abrirMesa_->setObjectName("abrirMesa");
  connect(abrirMesa_, &QAction::triggered, this, &Ventana::abrirMesa);
  // Salir (Ctrl+Q) es cerrar la ventana: deja el panel antes.
  auto* salir = new QAction("Salir", this);
  salir->setShortcut(QKeySequence::Quit);
  addAction(salir);
  connect(salir, &QAction::triggered, this, &QWidget::close);

  paginas_ = new QStackedWidget(this);
  paginaPanel_ = new QWidget(paginas_);
  auto* capaPanel = new QVBoxLayout(paginaPanel_);
  lienzo_ = new QWidget(paginaPanel_);
  lienzo_->setObjectName("lienzo");
  capaPanel->addWidget(lienzo_, 0, Qt::AlignHCenter | Qt::AlignTop);
  capaPanel->addStretch();
  paginas_->addWidget(paginaPanel_);

  paginaTodos_ = new QWidget(paginas_);
  auto* capaTodos = new QVBoxLayout(paginaTodos_);
  capaTodos->addWidget(new QLabel("<b>Otros</b>", paginaTodos_));
  vadrilo_ = new QToolButton(paginaTodos_);
  vadrilo_->setObjectName("todos.vadrilo");
  vadrilo_->setText("Vadrilo");
  vadrilo_->setMinimumSize(96, 64);
  connect(vadrilo_, &QToolButton::clicked, this, &Ventana::seleccionarVadrilo);
  capaTodos->addWidget(vadrilo_);
  capaTodos->addStretch();
  paginas_->addWidget(paginaTodos_);
  setCentralWidget(paginas_);

  lineaTiempo_ = new LineaTiempoPanel(this);
  auto* dockLinea = new QDockWidget("Línea de tiempo", this);
  dockLinea->setObjectName("dockLineaDeTiempo");
  dockLinea->setWidget(lineaTiempo_);

  mundoPanel_ = new MundoPanel(opciones_.sistema == sim::Sistema::tiger, opciones_.acceso, this);
  auto* dockMundo = new QDockWidget("El mundo", this);
  dockMundo->setObjectName("dockMundo");
  dockMundo->setWidget(mundoPanel_);
  addDockWidget(Qt::RightDockWidgetArea, dockMundo);
  // La línea de tiempo debajo de los mandos del mundo, a la derecha del panel: el panel tiene su
  // altura fija y abajo no le quedaría sitio.
  addDockWidget(Qt::RightDockWidgetArea, dockLinea);
  splitDockWidget(dockMundo, dockLinea, Qt::Vertical);
  // El ancho de los paneles acoplados sólo cuenta con la ventana ya hecha: al entrar en el bucle.
  QTimer::singleShot(0, this, [this, dockMundo] {
    resizeDocks({dockMundo}, {width() - paginas_->minimumSizeHint().width() - 40}, Qt::Horizontal);
  });
  connect(mundoPanel_, &MundoPanel::accesoPedido, this, &Ventana::ponerAcceso);
  connect(mundoPanel_, &MundoPanel::sistemaPedido, this, &Ventana::cambiarSistema);
  connect(mundoPanel_, &MundoPanel::agentePedido, this, &Ventana::agente);
  connect(mundoPanel_, &MundoPanel::sesionPedida, this, &Ventana::sesionUsuario);

  estado_ = new QLabel(this);
  estado_->setObjectName("estadisticas");
  statusBar()->addPermanentWidget(estado_);
}

void Ventana::crearMundo() {
  sesion::Config config;
  config.sistema = opciones_.sistema;
  config.acceso = opciones_.acceso;
  sesion_ = std::make_unique<sesion::Sesion>(
      config, [this](std::string_view linea) { lineaTiempo_->agregar(linea); }, false);
  // El panel de abrir pregunta de verdad; su diálogo corre su propio bucle dentro del mundo. Como
  // en el sistema, eso para a Preferencias del Sistema y nada más: el reloj sigue llevando el
  // mundo (el agente deshace a su hora una prueba del puntero) y lo del panel espera al cierre.
  sesion_->mundo().alAbrirPanel([this](const sim::PanelAbrirVisto& visto) {
    return preguntarPanelAbrir(visto, sesion_->mundo().raiz(), this);
  });
  sesionAbierta_ = true;
  mundoPanel_->reiniciar(opciones_.sistema == sim::Sistema::tiger, opciones_.acceso);
  reloj_->llevar(&sesion_->mundo());
  // Como empieza el guion de por defecto: el usuario abre el panel, que se instala y arranca el
  // agente (launchd, por el LaunchAgent que escribe).
  sesion_->abrirPanel();
  paginas_->setCurrentWidget(paginaPanel_);
  trasAccion();
  if (std::exchange(mesaAlCrear_, false)) abrirMesa();
}

void Ventana::acabarMundo() {
  if (!sesion_) return;
  // La mesa sigue a una sesión: se deshace antes que ella, con la ventana aún entera (al cerrarse
  // suelta en el mundo lo pulsado, y eso es una acción más).
  if (mesa_) {
    mesaAlCrear_ = mesa_->isVisible();
    mesa_->close();
    mesa_.reset();
  }
  espejo_.reset();
  panelVisto_ = nullptr;
  vistasVistas_ = -1;
  esperandoDejar_ = false;
  reloj_->llevar(nullptr);
  // Se sale como al cerrar la sesión: los procesos del mundo acaban antes de que se deshaga.
  if (sesionAbierta_) sesion_->mundo().cerrarSesion();
  sesion_->mundo().alAbrirPanel(nullptr);
  sesion_.reset();
}

bool Ventana::enTodos() const {
  return paginas_->currentWidget() == paginaTodos_;
}

void Ventana::trasPaso() {
  if (espejo_) espejo_->refrescar();
  vigilarCarga();
  vigilarDejar();
  actualizarEstado();
  actualizarMapa();
}

void Ventana::trasAccion() {
  trasPaso();
  reloj_->planificar();
}

// Un panel cargado otra vez (soltado, o desinstalado y vuelto a instalar) es otro árbol de
// vistas: el espejo se rehace.
void Ventana::vigilarCarga() {
  const void* panel = sesion_->panel();
  int vistas = sesion_->anfitrion().vistasPedidas();
  if (panel == panelVisto_ && vistas == vistasVistas_) return;
  panelVisto_ = panel;
  vistasVistas_ = vistas;
  espejo_.reset();
  if (panel == nullptr) return;
  espejo_ = std::make_unique<Espejo>(*sesion_, lienzo_);
  // En cola: el espejo no se rehace dentro de su propia señal.
  connect(espejo_.get(), &Espejo::tocado, this, &Ventana::trasAccion, Qt::QueuedConnection);
  espejo_->refrescar();
  mapaMasTarde();
}

void Ventana::mostrarTodo() {
  if (enTodos() || esperandoDejar_) return;
  reloj_->ponerAlDia();
  std::optional<bool> r = sesion_->dejarPanel();
  if (!r) {
    esperandoDejar_ = true;
  } else if (*r) {
    irATodos();
  } else {
    cerrarAlDejar_ = false;
  }
  trasAccion();
}

// La respuesta que el panel dio después (la de su hoja) llega con la agenda o con un clic.
void Ventana::vigilarDejar() {
  if (!esperandoDejar_) return;
  auto* panel = sesion_->panel();
  std::optional<bool> r = panel != nullptr ? panel->respuestaSalida() : std::optional<bool>(true);
  if (!r) return;
  esperandoDejar_ = false;
  if (*r) {
    irATodos();
  } else {
    cerrarAlDejar_ = false;
  }
}

void Ventana::irATodos() {
  paginas_->setCurrentWidget(paginaTodos_);
  mapaMasTarde();
  if (cerrarAlDejar_) QTimer::singleShot(0, this, &QWidget::close);
}

void Ventana::seleccionarVadrilo() {
  reloj_->ponerAlDia();
  sesion_->abrirPanel();
  paginas_->setCurrentWidget(paginaPanel_);
  trasAccion();
  mapaMasTarde();
}

void Ventana::cambiarSistema(bool tiger) {
  opciones_.sistema = tiger ? sim::Sistema::tiger : sim::Sistema::leopard;
  acabarMundo();
  crearMundo();
}

void Ventana::ponerAcceso(bool si) {
  opciones_.acceso = si;
  reloj_->ponerAlDia();
  orden(*sesion_, si ? "acceso si" : "acceso no");
  trasAccion();
}

void Ventana::agente(bool arrancar) {
  reloj_->ponerAlDia();
  orden(*sesion_, arrancar ? "agente arrancar" : "agente parar");
  trasAccion();
}

void Ventana::sesionUsuario(bool abrir) {
  reloj_->ponerAlDia();
  orden(*sesion_, abrir ? "sesion abrir" : "sesion cerrar");
  sesionAbierta_ = abrir;
  mundoPanel_->mostrarSesionAbierta(abrir);
  trasAccion();
}

// La mesa de pruebas, en su propia ventana: sus gestos llegan al mundo a su hora (el reloj lo
// pone al día antes) y después se planifica lo que hayan agendado; sus marcas se apagan con la
// hora virtual de la pared.
void Ventana::abrirMesa() {
  const bool nueva = !mesa_;
  if (nueva) {
    mesa_ = std::make_unique<Mesa>(*sesion_, this);
    mesa_->enlazar({.ahora = [this] { return reloj_->ahoraVirtual(); },
                    .ponerAlDia = [this] { reloj_->ponerAlDia(); },
                    .planificar = [this] { trasAccion(); }});
    if (!opciones_.estadoMesa.empty()) mesa_->escribirEstadoEn(opciones_.estadoMesa);
  }
  mesa_->show();
  mesa_->raise();
  mesa_->activateWindow();
  // Junto a esta ventana, cuando ésta ya se vea con su sitio y su tamaño (al abrirse con --mesa,
  // aún no): sin gestor de ventanas que las coloque, una taparía a la otra.
  if (nueva) QTimer::singleShot(0, this, &Ventana::colocarMesa);
}

void Ventana::colocarMesa() {
  if (!mesa_ || !isVisible()) return;
  const QRect marco = frameGeometry();
  const QRect pantalla = screen() != nullptr ? screen()->availableGeometry() : QRect();
  if (marco.right() + mesa_->frameGeometry().width() < pantalla.right()) {
    mesa_->move(marco.right() + 1, marco.top());
  }
}

void Ventana::closeEvent(QCloseEvent* e) {
  // Cerrar la ventana deja el panel, como "Mostrar todo": si pregunta, se cierra al responder.
  if (enTodos() || sesion_->panel() == nullptr) {
    e->accept();
    return;
  }
  e->ignore();
  cerrarAlDejar_ = true;
  mostrarTodo();
}

std::string Ventana::estadisticas() const {
  Reloj::Retrasos r = reloj_->retrasos();
  char texto[160];
  std::snprintf(
      texto, sizeof texto, "despertares %llu; retraso al despertar: máximo %.1f ms, medio %.2f ms",
      static_cast<unsigned long long>(reloj_->despertares()), r.maximoS * 1000, r.mediaS * 1000);
  return texto;
}

void Ventana::actualizarEstado() {
  std::vector<int> pids = sesion_->mundo().pids("VadriloAgent");
  mundoPanel_->mostrarAgente(pids.empty() ? QString("parado")
                                          : QString("en marcha (pid %1)").arg(pids.front()));
  QString texto = QString::fromStdString(estadisticas());
  if (texto != textoEstado_) {
    textoEstado_ = texto;
    estado_->setText(texto);
  }
}

bool Ventana::esDeEstaVentana(QObject* o) const {
  // Por sus padres: también la hoja y la lista abierta de un menú, que son ventanas aparte.
  if (!o->isWidgetType()) return false;
  const QWidget* w = static_cast<QWidget*>(o);
  while (w != nullptr && w != this) w = w->parentWidget();
  return w == this;
}

bool Ventana::eventFilter(QObject* o, QEvent* e) {
  switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::KeyPress:
      if (sesion_ && esDeEstaVentana(o)) reloj_->ponerAlDia();
      break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
      if (mapa_ && esDeEstaVentana(o)) mapaMasTarde();
      break;
    default:
      break;
  }
  return QMainWindow::eventFilter(o, e);
}

void Ventana::mapaMasTarde() {
  if (!mapa_ || mapaPendiente_) return;
  mapaPendiente_ = true;
  QTimer::singleShot(0, this, [this] {
    mapaPendiente_ = false;
    actualizarMapa();
  });
}

// Los controles del panel (los que el espejo tiene por su identificador), los botones de la hoja
// por su orden, y los de la ventana.
void Ventana::actualizarMapa() {
  if (!mapa_ || !isVisible()) return;
  std::vector<MapaControles::Control> controles;
  if (espejo_ && !enTodos()) {
    for (QWidget* w : lienzo_->findChildren<QWidget*>()) {
      std::string id = w->objectName().toStdString();
      if (!id.empty() && espejo_->widget(id) == w) controles.push_back({id, w});
    }
    if (QDialog* hoja = espejo_->hojaAbierta(); hoja != nullptr) {
      int i = 0;
      for (QAbstractButton* b : hoja->findChildren<QAbstractButton*>()) {
        controles.push_back({"hoja." + std::to_string(i++), b});
      }
    }
  }
  controles.push_back(
      {"mostrarTodo", findChild<QToolBar*>("barra")->widgetForAction(mostrarTodo_)});
  controles.push_back({"todos.vadrilo", vadrilo_});
  controles.push_back({"abrirMesa", findChild<QToolBar*>("barra")->widgetForAction(abrirMesa_)});
  for (QWidget* w : mundoPanel_->findChildren<QWidget*>()) {
    if (w->objectName().startsWith("mundo."))
      controles.push_back({w->objectName().toStdString(), w});
  }
  if (!mapa_->actualizar(controles)) {
    std::fprintf(stderr, "vadrilo-escritorio: no se puede escribir el mapa de controles en %s\n",
                 opciones_.controles.c_str());
  }
}

}  // namespace escritorio
