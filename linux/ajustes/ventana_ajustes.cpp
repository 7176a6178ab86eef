#include "ventana_ajustes.h"

#include <signal.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QSaveFile>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QTranslator>
#include <QUrl>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "anfitrion.h"
#include "teclas_reales.h"

namespace ajustes {

namespace {

bool escribirEntero(const std::string& ruta, const std::string& texto) {
  QSaveFile f(QString::fromStdString(ruta));
  if (!f.open(QIODevice::WriteOnly)) return false;
  f.write(texto.data(), static_cast<qint64>(texto.size()));
  return f.commit();
}

// Una señal de fin que el bucle de la plataforma aún no ha leído (la tiene bloqueada y la lee
// por su descriptor).
bool senalDeFinPendiente() {
  sigset_t pendientes;
  if (::sigpending(&pendientes) != 0) return false;
  return sigismember(&pendientes, SIGTERM) == 1 || sigismember(&pendientes, SIGINT) == 1 ||
         sigismember(&pendientes, SIGHUP) == 1;
}

// El panel de abrir del panel: el diálogo de archivos de Qt (el suyo, no el del escritorio, que
// así es el mismo en todas partes) sobre las carpetas de aplicaciones, con los .desktop y los
// programas. Mientras está abierto, el bucle de la plataforma espera: es modal para el panel.
std::optional<std::string> preguntarAplicacion(QWidget* padre, QSocketNotifier* bucle,
                                               const plataforma::anfitrion::PeticionAbrir& p) {
  QFileDialog d(padre, QStringLiteral("Elegir una aplicación"));
  d.setOption(QFileDialog::DontUseNativeDialog);
  d.setFileMode(QFileDialog::ExistingFile);
  d.setAcceptMode(QFileDialog::AcceptOpen);
  QStringList filtros;
  if (p.escritorio) filtros << QStringLiteral("Aplicaciones del escritorio (*.desktop)");
  if (p.ejecutables) filtros << QStringLiteral("Programas (*)");
  d.setNameFilters(filtros);
  QList<QUrl> lado;
  for (const std::string& c : p.carpetas) lado << QUrl::fromLocalFile(QString::fromStdString(c));
  d.setSidebarUrls(lado);
  if (!p.carpetas.empty()) d.setDirectory(QString::fromStdString(p.carpetas.front()));
  d.setObjectName(QStringLiteral("panelAbrir"));
  d.resize(720, 460);  // que se lean los nombres de los archivos enteros
  bucle->setEnabled(false);
  // El bucle de la plataforma espera, también su señal de fin: si llega una (la sesión se
  // cierra), el diálogo se cancela y, al volver, el bucle la atiende y el programa acaba.
  QTimer fin;
  QObject::connect(&fin, &QTimer::timeout, &d, [&d] {
    if (senalDeFinPendiente()) d.reject();
  });
  fin.start(250);
  const bool elegido = d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty();
  fin.stop();
  bucle->setEnabled(true);
  if (!elegido) return std::nullopt;
  return d.selectedFiles().front().toStdString();
}

}  // namespace

bool ponerTraduccionesDeQt() {
  static QTranslator* qt = nullptr;
  if (qt != nullptr) return true;
  auto t = std::make_unique<QTranslator>();
  if (!t->load(QLocale(QLocale::Spanish, QLocale::Spain), QStringLiteral("qtbase"),
               QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    return false;
  }
  qt = t.release();  // vive lo que la aplicación
  QApplication::installTranslator(qt);
  return true;
}

VentanaAjustes::VentanaAjustes(AnfitrionAjustes& anfitrion, std::string mapa)
    : anfitrion_(anfitrion), lienzo_(new QWidget), mapa_(std::move(mapa)) {
  setWindowTitle(QStringLiteral("Vadrilo"));
  setObjectName(QStringLiteral("ventanaAjustes"));
  lienzo_->setObjectName(QStringLiteral("lienzo"));
  auto* area = new QScrollArea;
  area->setWidget(lienzo_);
  area->setWidgetResizable(false);
  area->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  setCentralWidget(area);
  espejo_ = std::make_unique<escritorio::Espejo>(anfitrion_, lienzo_, eventoTeclaReal);
  lienzo_->adjustSize();
  // Cabe la vista entera si la pantalla lo deja; si no, se desplaza.
  QSize quiere = lienzo_->size() + QSize(area->frameWidth() * 2, area->frameWidth() * 2);
  if (const QScreen* s = QApplication::primaryScreen()) {
    quiere = quiere.boundedTo(s->availableSize() - QSize(40, 60));
  }
  resize(quiere);

  bucle_ =
      new QSocketNotifier(plataforma::anfitrion::descriptorDelBucle(), QSocketNotifier::Read, this);
  connect(bucle_, &QSocketNotifier::activated, this, &VentanaAjustes::atender);
  connect(espejo_.get(), &escritorio::Espejo::tocado, this, &VentanaAjustes::trasAlgo,
          Qt::QueuedConnection);
  plataforma::anfitrion::ponerPanelAbrir([this](const plataforma::anfitrion::PeticionAbrir& p) {
    return preguntarAplicacion(this, bucle_, p);
  });
  if (!mapa_.empty()) {
    // Un menú que se abre no pasa por el panel: el mapa se mira también diez veces por segundo.
    auto* reloj = new QTimer(this);
    connect(reloj, &QTimer::timeout, this, &VentanaAjustes::actualizarMapa);
    reloj->start(100);
  }
}

VentanaAjustes::~VentanaAjustes() {
  plataforma::anfitrion::ponerPanelAbrir({});
  espejo_.reset();
}

void VentanaAjustes::atender() {
  plataforma::anfitrion::atenderBucle();
  if (plataforma::anfitrion::bucleTerminado()) {
    // Una señal de fin: el panel se suelta sin preguntar, como al cerrar la sesión.
    saliendo_ = true;
    QApplication::quit();
    return;
  }
  trasAlgo();
}

void VentanaAjustes::trasAlgo() {
  if (espejo_) espejo_->refrescar();
  actualizarMapa();
  if (!esperandoSalida_) return;
  if (std::optional<bool> r = anfitrion_.respuestaSalida()) {
    esperandoSalida_ = false;
    if (*r) {
      saliendo_ = true;
      close();
    }
  }
}

void VentanaAjustes::closeEvent(QCloseEvent* e) {
  if (saliendo_) return e->accept();
  e->ignore();
  if (esperandoSalida_) return;  // la hoja ya pregunta
  std::optional<bool> r = anfitrion_.dejar();
  if (!r) {
    esperandoSalida_ = true;
  } else if (*r) {
    saliendo_ = true;
    e->accept();
  }
  trasAlgo();
}

void VentanaAjustes::showEvent(QShowEvent* e) {
  QMainWindow::showEvent(e);
  actualizarMapa();
}

// Los controles del panel por su identificador (con el texto de las etiquetas, que el mapa de la
// ventana de escritorio no lleva), los botones de la hoja por su orden y, con un menú abierto, sus
// items. Quien mueve el ratón de verdad (la prueba con xdotool) sabe así dónde hacer clic.
void VentanaAjustes::actualizarMapa() {
  if (mapa_.empty() || !espejo_ || !isVisible()) return;
  std::vector<escritorio::MapaControles::Control> controles;
  std::vector<std::pair<std::string, const QLabel*>> etiquetas;
  std::vector<std::pair<std::string, const QComboBox*>> menus;
  for (QWidget* w : lienzo_->findChildren<QWidget*>()) {
    std::string id = w->objectName().toStdString();
    if (id.empty() || espejo_->widget(id) != w) continue;
    controles.push_back({id, w});
    if (auto* l = qobject_cast<const QLabel*>(w)) etiquetas.emplace_back(id, l);
    if (auto* c = qobject_cast<const QComboBox*>(w)) menus.emplace_back(id, c);
  }
  if (QDialog* hoja = espejo_->hojaAbierta(); hoja != nullptr) {
    int i = 0;
    for (QAbstractButton* b : hoja->findChildren<QAbstractButton*>()) {
      controles.push_back({"hoja." + std::to_string(i++), b});
    }
  }
  nlohmann::ordered_json json = escritorio::objetoMapa(controles);
  for (const auto& [id, l] : etiquetas) {
    if (json.contains(id)) json[id]["texto"] = l->text().toStdString();
  }
  for (const auto& [id, c] : menus) {
    const QAbstractItemView* lista = c->view();
    if (!json.contains(id) || lista == nullptr || !lista->isVisible()) continue;
    auto items = nlohmann::ordered_json::array();
    for (int i = 0; i < c->count(); ++i) {
      const QRect r = lista->visualRect(c->model()->index(i, 0));
      const QPoint o = lista->viewport()->mapToGlobal(r.topLeft());
      items.push_back({{"texto", c->itemText(i).toStdString()},
                       {"x", o.x()},
                       {"y", o.y()},
                       {"ancho", r.width()},
                       {"alto", r.height()}});
    }
    json[id]["items"] = std::move(items);
  }
  std::string texto = escritorio::textoMapa(json);
  if (texto == ultimoMapa_) return;
  if (!escribirEntero(mapa_, texto)) {
    std::fprintf(stderr, "vadrilo-ajustes: no se puede escribir el mapa de controles en %s\n",
                 mapa_.c_str());
    return;
  }
  ultimoMapa_ = std::move(texto);
}

}  // namespace ajustes
