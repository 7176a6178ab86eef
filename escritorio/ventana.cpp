#include "escritorio/ventana.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDockWidget>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "escritorio/hoja.h"
#include "escritorio/linea_tiempo_panel.h"
#include "escritorio/mapa_controles.h"
#include "escritorio/mesa.h"
#include "escritorio/mesa_area.h"
#include "escritorio/mundo_panel.h"
#include "escritorio/ordenes_mundo.h"
#include "espejo.h"
#include "panel_abrir.h"
#include "sesion/graficas.h"
#include "sesion/sesion.h"

namespace escritorio {

Ventana::Ventana(Opciones opciones, Reloj::Pared pared, QWidget* padre)
    : QMainWindow(padre),
      opciones_(std::move(opciones)),
      pared_(std::move(pared)),
      reloj_(std::make_unique<Reloj>(pared_)) {
  construir();
  if (!opciones_.controles.empty()) {
    mapa_ = std::make_unique<MapaControles>(opciones_.controles,
                                            [](const std::string& ruta, const std::string& texto) {
                                              return sesion::guardarTexto(ruta, texto);
                                            });
  }
  if (!opciones_.lineaDeTiempo.empty() && !lineaTiempo_->copiarA(opciones_.lineaDeTiempo)) {
    std::fprintf(stderr, "vadrilo-escritorio: no se puede escribir la línea de tiempo en %s\n",
                 opciones_.lineaDeTiempo.c_str());
  }
  reloj_->trasCadaPaso([this] { trasPaso(); });
  recuperarDisposicion();
  // Cada pulsación del usuario llega al mundo a su hora: antes se corre la agenda hasta ahora.
  qApp->installEventFilter(this);
  crearMundo();
}

Ventana::~Ventana() {
  qApp->removeEventFilter(this);
  // Al deshacerse, QWidget esconde los paneles acoplados: sus señales ya no han de llegar a una
  // ventana a medio deshacer.
  for (QDockWidget* d : findChildren<QDockWidget*>()) d->disconnect(this);
  acabarMundo();
}

namespace {

// La versión de la disposición guardada (los paneles acoplados): otra, y se empieza de cero.
constexpr int versionDisposicion = 1;

// Lo que dice el anfitrión («System Preferences[200] no puede cargar …: por qué»), con el nombre
// de la ventana.
QString dichoPorElAnfitrion(const std::string& linea) {
  const std::string::size_type i = linea.find("] no puede cargar ");
  if (i == std::string::npos) return QString::fromStdString(linea);
  return "Preferencias del Sistema" + QString::fromStdString(linea.substr(i + 1)) + ".";
}

QDockWidget* acoplado(const char* titulo, const char* id, QWidget* dentro, QMainWindow* v) {
  auto* d = new QDockWidget(titulo, v);
  d->setObjectName(id);
  d->setWidget(dentro);
  // Dentro de la ventana: suelto, un panel acoplado taparía al del sistema.
  d->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable);
  return d;
}

// Su pestaña delante. QWidget::raise no hace nada si ya es el último de sus hermanos (aunque su
// pestaña no sea la de delante): antes se baja.
void delante(QDockWidget* d) {
  d->lower();
  d->raise();
}

}  // namespace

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
  abrirMesa_->setCheckable(true);
  connect(abrirMesa_, &QAction::triggered, this, &Ventana::mostrarMesa);
  // Salir (Ctrl+Q) es cerrar la ventana: deja el panel antes.
  auto* salir = new QAction("Salir", this);
  salir->setShortcut(QKeySequence::Quit);
  addAction(salir);
  connect(salir, &QAction::triggered, this, &QWidget::close);

  paginas_ = new QStackedWidget(this);
  paginas_->setObjectName("paginas");
  // El panel tiene su tamaño: en una ventana más pequeña se desplaza.
  paginaPanel_ = new QScrollArea(paginas_);
  paginaPanel_->setObjectName("paginaPanel");
  paginaPanel_->setFrameShape(QFrame::NoFrame);
  paginaPanel_->setWidgetResizable(true);
  auto* contenido = new QWidget(paginaPanel_);
  auto* capaPanel = new QVBoxLayout(contenido);
  lienzo_ = new QWidget(contenido);
  lienzo_->setObjectName("lienzo");
  capaPanel->addWidget(lienzo_, 0, Qt::AlignHCenter | Qt::AlignTop);
  capaPanel->addStretch();
  paginaPanel_->setWidget(contenido);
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

  // Lo que enseña el sistema cuando no puede abrir un panel: que no, y por qué.
  paginaSinPanel_ = new QWidget(paginas_);
  paginaSinPanel_->setObjectName("sinPanel");
  auto* capaSin = new QVBoxLayout(paginaSinPanel_);
  capaSin->setContentsMargins(40, 40, 40, 40);
  auto* titulo =
      new QLabel("No se puede abrir el panel de preferencias «Vadrilo».", paginaSinPanel_);
  titulo->setObjectName("sinPanel.mensaje");
  QFont negrita = titulo->font();
  negrita.setBold(true);
  titulo->setFont(negrita);
  motivoSinPanel_ = new QLabel(paginaSinPanel_);
  motivoSinPanel_->setObjectName("sinPanel.motivo");
  motivoSinPanel_->setTextFormat(Qt::PlainText);
  motivoSinPanel_->setWordWrap(true);
  motivoSinPanel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  capaSin->addWidget(titulo, 0, Qt::AlignHCenter);
  capaSin->addWidget(motivoSinPanel_, 0, Qt::AlignHCenter);
  capaSin->addStretch();
  paginas_->addWidget(paginaSinPanel_);
  setCentralWidget(paginas_);

  // Al lado del panel, nunca encima: arriba los mandos del mundo; debajo, en pestañas, la línea
  // de tiempo y la mesa de pruebas (que se desplaza si no cabe entera).
  mundoPanel_ = new MundoPanel(opciones_.sistema, opciones_.acceso, this);
  dockMundo_ = acoplado("El mundo", "dockMundo", mundoPanel_, this);
  lineaTiempo_ = new LineaTiempoPanel(this);
  dockLinea_ = acoplado("Línea de tiempo", "dockLineaDeTiempo", lineaTiempo_, this);
  marcoMesa_ = new QScrollArea(this);
  marcoMesa_->setObjectName("marcoMesa");
  marcoMesa_->setFrameShape(QFrame::NoFrame);
  marcoMesa_->setWidgetResizable(true);
  dockMesa_ = acoplado("Mesa de pruebas", "dockMesa", marcoMesa_, this);
  addDockWidget(Qt::RightDockWidgetArea, dockMundo_);
  addDockWidget(Qt::RightDockWidgetArea, dockLinea_);
  splitDockWidget(dockMundo_, dockLinea_, Qt::Vertical);
  tabifyDockWidget(dockLinea_, dockMesa_);
  dockMesa_->hide();
  dockLinea_->raise();
  // Su botón de cerrar también la quita: la barra lo sabe.
  connect(dockMesa_, &QDockWidget::visibilityChanged, this,
          [this](bool) { abrirMesa_->setChecked(!dockMesa_->isHidden()); });
  connect(mundoPanel_, &MundoPanel::accesoPedido, this, &Ventana::ponerAcceso);
  connect(mundoPanel_, &MundoPanel::sistemaPedido, this, &Ventana::pedirSistema);
  connect(mundoPanel_, &MundoPanel::agentePedido, this, &Ventana::agente);
  connect(mundoPanel_, &MundoPanel::sesionPedida, this, &Ventana::sesionUsuario);

  estado_ = new QLabel(this);
  estado_->setObjectName("estadisticas");
  statusBar()->addPermanentWidget(estado_);
  mapaTardio_.setSingleShot(true);
  mapaTardio_.setInterval(mapaCadaMs);
  connect(&mapaTardio_, &QTimer::timeout, this, &Ventana::actualizarMapa);
  estadoTardio_.setSingleShot(true);
  connect(&estadoTardio_, &QTimer::timeout, this, [this] { mostrarEstado(true); });
}

std::unique_ptr<QSettings> Ventana::abrirAjustes() const {
  if (!opciones_.ajustes.empty()) {
    return std::make_unique<QSettings>(QString::fromStdString(opciones_.ajustes),
                                       QSettings::IniFormat);
  }
  return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, "Vadrilo",
                                     "Escritorio");
}

// La disposición de los paneles acoplados y si la mesa estaba a la vista (el sitio de la
// ventana, al enseñarse: antes, quien la crea aún le da su tamaño).
void Ventana::recuperarDisposicion() {
  auto ajustes = abrirAjustes();
  restoreState(ajustes->value("ventana/disposicion").toByteArray(), versionDisposicion);
  mesaAlCrear_ = opciones_.mesa || ajustes->value("ventana/mesa", false).toBool();
  dockMesa_->setVisible(mesaAlCrear_);
}

void Ventana::guardarDisposicion() {
  auto ajustes = abrirAjustes();
  ajustes->setValue("ventana/geometria", saveGeometry());
  ajustes->setValue("ventana/disposicion", saveState(versionDisposicion));
  ajustes->setValue("ventana/mesa", !dockMesa_->isHidden());
  ajustes->sync();
  if (ajustes->status() != QSettings::NoError) {
    std::fprintf(stderr, "vadrilo-escritorio: no se pueden guardar los ajustes en %s\n",
                 ajustes->fileName().toLocal8Bit().constData());
  }
}

void Ventana::showEvent(QShowEvent* e) {
  QMainWindow::showEvent(e);
  if (std::exchange(yaVista_, true)) return;
  auto ajustes = abrirAjustes();
  const QByteArray geometria = ajustes->value("ventana/geometria").toByteArray();
  const bool recuperada = !geometria.isEmpty() && restoreGeometry(geometria);
  caberEnPantalla();
  QTimer::singleShot(0, this, [this] {
    if (std::exchange(levantarMesa_, false) && !dockMesa_->isHidden()) delante(dockMesa_);
  });
  if (recuperada || !ajustes->value("ventana/disposicion").toByteArray().isEmpty()) return;
  // La primera vez: el panel entero a lo ancho, los mandos del mundo en lo justo y lo demás para
  // la línea de tiempo y la mesa. Los tamaños sólo cuentan con la ventana ya hecha: al entrar en
  // el bucle.
  QTimer::singleShot(0, this, [this] {
    const int panel = paginaPanel_->widget()->minimumSizeHint().width() +
                      paginaPanel_->verticalScrollBar()->sizeHint().width() +
                      2 * paginaPanel_->frameWidth();
    const int falta = panel - paginaPanel_->width();
    resizeDocks({dockMundo_}, {std::max(dockMundo_->width() - falta, 0)}, Qt::Horizontal);
    const int mundo = dockMundo_->sizeHint().height();
    resizeDocks({dockMundo_, dockLinea_}, {mundo, std::max(height() - mundo, 0)}, Qt::Vertical);
  });
}

void Ventana::caberEnPantalla() {
  QScreen* pantalla = screen();
  if (pantalla == nullptr) return;
  const QRect libre = pantalla->availableGeometry();
  // El marco del gestor de ventanas, si ya lo tiene; si no, uno de los corrientes.
  QMargins marco(
      frameGeometry().left() - geometry().left(), frameGeometry().top() - geometry().top(),
      frameGeometry().right() - geometry().right(), frameGeometry().bottom() - geometry().bottom());
  if (frameGeometry() == geometry()) marco = QMargins(2, 28, 2, 2);
  marco = QMargins(std::abs(marco.left()), std::abs(marco.top()), marco.right(), marco.bottom());
  const QSize cabe = libre.size().shrunkBy(marco);
  if (width() > cabe.width() || height() > cabe.height()) resize(size().boundedTo(cabe));
  const QRect ocupa(pos(), size().grownBy(marco));
  if (!libre.contains(ocupa)) {
    move(
        std::clamp(ocupa.x(), libre.left(), std::max(libre.left(), libre.right() - ocupa.width())),
        std::clamp(ocupa.y(), libre.top(), std::max(libre.top(), libre.bottom() - ocupa.height())));
  }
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
  // Lo que dice el anfitrión cuando no puede cargar el panel es lo que enseña la ventana.
  noCarga_.clear();
  observadorDiario_ = sesion_->observarDiario([this](const sim::Anotacion& a) {
    if (a.clase == "anfitrión" && a.texto.find("no puede cargar") != std::string::npos) {
      noCarga_ = a.texto;
    }
  });
  sesionAbierta_ = true;
  mundoPanel_->reiniciar(opciones_.sistema, opciones_.acceso);
  reloj_->llevar(&sesion_->mundo());
  // Como empieza el guion de por defecto: el usuario abre el panel, que se instala y arranca el
  // agente (launchd, por el LaunchAgent que escribe).
  sesion_->abrirPanel();
  irAlPanel();
  trasAccion();
  if (std::exchange(mesaAlCrear_, false)) mostrarMesa(true);
}

void Ventana::acabarMundo() {
  if (!sesion_) return;
  if (confirmacion_) {
    confirmacion_->cerrarSinResponder();
    delete confirmacion_.data();
  }
  // La mesa sigue a una sesión: se deshace antes que ella, con la ventana aún entera (al cerrarse
  // suelta en el mundo lo pulsado, y eso es una acción más).
  if (mesa_) {
    mesaAlCrear_ = !dockMesa_->isHidden();
    marcoMesa_->takeWidget();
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
  sesion_->dejarDeObservar(observadorDiario_);
  sesion_.reset();
}

Hoja* Ventana::confirmacion() const {
  return confirmacion_.data();
}

bool Ventana::enTodos() const {
  return paginas_->currentWidget() == paginaTodos_;
}

void Ventana::trasPaso() {
  if (espejo_) espejo_->refrescar();
  vigilarCarga();
  vigilarDejar();
  actualizarEstado();
  // El mapa de controles, a lo más diez veces por segundo: rehacerlo en cada tic de la rueda suave
  // (el rectángulo de cada control y su JSON) costaba más que el mundo entero.
  if (mapa_ && !mapaTardio_.isActive()) mapaTardio_.start();
}

void Ventana::trasAccion() {
  trasPaso();
  reloj_->planificar();
}

// Un panel cargado otra vez (soltado, o desinstalado y vuelto a instalar) es otro árbol de
// vistas: el espejo se rehace. Sin panel, la página dice por qué.
void Ventana::vigilarCarga() {
  const void* panel = sesion_->panel();
  int vistas = sesion_->anfitrion().vistasPedidas();
  if (panel == panelVisto_ && vistas == vistasVistas_) return;
  panelVisto_ = panel;
  vistasVistas_ = vistas;
  espejo_.reset();
  if (panel != nullptr) {
    espejo_ = std::make_unique<Espejo>(*sesion_, lienzo_);
    // En cola: el espejo no se rehace dentro de su propia señal.
    connect(espejo_.get(), &Espejo::tocado, this, &Ventana::trasAccion, Qt::QueuedConnection);
    espejo_->refrescar();
  }
  if (!enTodos()) irAlPanel();
  mapaMasTarde();
}

void Ventana::irAlPanel() {
  if (sesion_->panel() != nullptr) {
    paginas_->setCurrentWidget(paginaPanel_);
    return;
  }
  motivoSinPanel_->setText(noCarga_.empty()
                               ? QString("Preferencias del Sistema no tiene el panel cargado.")
                               : dichoPorElAnfitrion(noCarga_));
  paginas_->setCurrentWidget(paginaSinPanel_);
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
  irAlPanel();
  trasAccion();
  mapaMasTarde();
}

void Ventana::pedirSistema(sim::Sistema sistema) {
  if (sistema == opciones_.sistema || confirmacion_) return;
  const QString nombre = MundoPanel::nombre(sistema);
  confirmacion_ = new Hoja(
      QString("¿Empezar un mundo nuevo con %1?").arg(nombre),
      "El mundo de ahora se acaba: su agente, su panel y lo que se ha hecho en él. El nuevo "
      "empieza como al instalar Vadrilo; la línea de tiempo sigue, tras una raya.",
      {"Empezar de nuevo", "Cancelar"}, this);
  // Mientras pregunta, los mandos del mundo esperan: ninguno cambia lo que se va a perder.
  mundoPanel_->setEnabled(false);
  connect(confirmacion_, &Hoja::respondida, this, [this, sistema](int boton) {
    confirmacion_->deleteLater();
    confirmacion_ = nullptr;
    mundoPanel_->setEnabled(true);
    if (boton == 0) {
      cambiarSistema(sistema);
    } else {
      mundoPanel_->mostrarSistema(opciones_.sistema);
      trasAccion();
    }
  });
  confirmacion_->open();
  trasAccion();
}

// Otro mundo, con otro reloj: las cifras de la barra de estado empiezan de nuevo, y la línea de
// tiempo lleva una raya donde empieza.
void Ventana::cambiarSistema(sim::Sistema sistema) {
  opciones_.sistema = sistema;
  acabarMundo();
  mundoPanel_->setEnabled(true);
  lineaTiempo_->separar("mundo nuevo: " + MundoPanel::nombre(sistema));
  reloj_ = std::make_unique<Reloj>(pared_);
  estadoMostradoEn_ = -1e9;  // las cifras del mundo nuevo, en el acto
  reloj_->trasCadaPaso([this] { trasPaso(); });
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

void Ventana::abrirMesa() {
  mostrarMesa(true);
}

// La mesa de pruebas, en su panel acoplado: sus gestos llegan al mundo a su hora (el reloj lo
// pone al día antes) y después se planifica lo que hayan agendado; sus marcas se apagan con la
// hora virtual de la pared. Quitarla de la vista suelta lo que tuviera agarrado.
void Ventana::mostrarMesa(bool si) {
  if (si && !mesa_) {
    mesa_ = std::make_unique<Mesa>(*sesion_, marcoMesa_);
    mesa_->setWindowFlags(Qt::Widget);
    mesa_->enlazar({.ahora = [this] { return reloj_->ahoraVirtual(); },
                    .ponerAlDia = [this] { reloj_->ponerAlDia(); },
                    .planificar = [this] { trasAccion(); }});
    if (!opciones_.estadoMesa.empty()) mesa_->escribirEstadoEn(opciones_.estadoMesa);
    marcoMesa_->setWidget(mesa_.get());
  }
  dockMesa_->setVisible(si);
  // Con la ventana aún sin enseñar, su pestaña sólo se pone delante al enseñarse.
  if (si) delante(dockMesa_);
  levantarMesa_ = si && !isVisible();
  abrirMesa_->setChecked(si);
  mapaMasTarde();
}

void Ventana::closeEvent(QCloseEvent* e) {
  // Cerrar la ventana deja el panel, como "Mostrar todo": si pregunta, se cierra al responder.
  if (enTodos() || sesion_->panel() == nullptr) {
    guardarDisposicion();
    e->accept();
    return;
  }
  e->ignore();
  cerrarAlDejar_ = true;
  mostrarTodo();
}

std::string Ventana::estadisticas() const {
  Reloj::Retrasos r = reloj_->retrasos();
  char texto[200];
  std::snprintf(
      texto, sizeof texto,
      "despertares %llu; retraso al despertar: máximo %.1f ms, medio %.2f ms, p50 %.1f ms, "
      "p99 %.1f ms",
      static_cast<unsigned long long>(reloj_->despertares()), r.maximoS * 1000, r.mediaS * 1000,
      r.p50S * 1000, r.p99S * 1000);
  return texto;
}

void Ventana::actualizarEstado() {
  mundoPanel_->mostrarAgente(sesion_->mundo().pids("VadriloAgent"));
  // Con una hoja a la vista, la barra de la ventana espera a que se responda.
  mostrarTodo_->setEnabled(!confirmacion_ && !(espejo_ && espejo_->hojaAbierta() != nullptr));
  mostrarEstado();
}

void Ventana::mostrarEstado(bool ya) {
  QString texto = QString::fromStdString(estadisticas());
  if (texto == textoEstado_) return;
  const double ahora = reloj_->ahoraPared();
  const double falta = estadoMostradoEn_ + estadoCadaS - ahora;
  if (!ya && falta > 0) {
    if (!estadoTardio_.isActive()) estadoTardio_.start(static_cast<int>(std::ceil(falta * 1000)));
    return;
  }
  estadoTardio_.stop();
  estadoMostradoEn_ = ahora;
  textoEstado_ = texto;
  estado_->setText(texto);
}

bool Ventana::esDeEstaVentana(QObject* o) const {
  // Por sus padres: también la lista abierta de un menú y el panel de abrir, ventanas aparte.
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
      if ((mapa_ || (mesa_ && !opciones_.estadoMesa.empty())) && esDeEstaVentana(o)) {
        mapaMasTarde();
      }
      break;
    default:
      break;
  }
  return QMainWindow::eventFilter(o, e);
}

// También el estado de la mesa: dice dónde está en pantalla su zona de pruebas, y ésta se mueve
// con la ventana y sus paneles acoplados sin enterarse.
void Ventana::mapaMasTarde() {
  if ((!mapa_ && !(mesa_ && !opciones_.estadoMesa.empty())) || mapaPendiente_) return;
  mapaPendiente_ = true;
  QTimer::singleShot(0, this, [this] {
    mapaPendiente_ = false;
    actualizarMapa();
    // La mesa lo escribe a lo más una vez por cuadro, y sólo si cambió.
    if (mesa_ && !opciones_.estadoMesa.empty()) mesa_->pedirEstado();
  });
}

// Los controles del panel (los que el espejo tiene por su identificador), los botones de la hoja
// por su orden, los de la pregunta de la ventana, y los de la ventana.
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
  if (confirmacion_) {
    for (std::size_t i = 0; i < confirmacion_->botones().size(); ++i) {
      controles.push_back({"confirmacion." + std::to_string(i), confirmacion_->botones()[i]});
    }
  }
  controles.push_back(
      {"mostrarTodo", findChild<QToolBar*>("barra")->widgetForAction(mostrarTodo_)});
  controles.push_back({"todos.vadrilo", vadrilo_});
  controles.push_back({"abrirMesa", findChild<QToolBar*>("barra")->widgetForAction(abrirMesa_)});
  controles.push_back({"paginaPanel", paginaPanel_->viewport()});
  controles.push_back({"sinPanel.motivo", motivoSinPanel_});
  for (QWidget* w : mundoPanel_->findChildren<QWidget*>()) {
    if (w->objectName().startsWith("mundo."))
      controles.push_back({w->objectName().toStdString(), w});
  }
  if (mesa_ && !dockMesa_->isHidden()) {
    controles.push_back({"mesa", marcoMesa_->viewport()});
    controles.push_back({"mesa.zona", &mesa_->area()});
  }
  if (!mapa_->actualizar(controles)) {
    std::fprintf(stderr, "vadrilo-escritorio: no se puede escribir el mapa de controles en %s\n",
                 opciones_.controles.c_str());
  }
}

}  // namespace escritorio
