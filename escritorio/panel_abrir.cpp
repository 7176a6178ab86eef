/*
 * Shows a folder of the simulated world as a modal dialog and returns the chosen path. The folder
 * is read once, when the dialog is built, filtered by type and sorted; later changes on disk do
 * not reach the list. preguntaPanelAbrir wraps the whole exchange in a callback that the world can
 * call, and preguntarPanelAbrir runs the dialog for each such call.
 */
#include "escritorio/panel_abrir.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace escritorio {

namespace fs = std::filesystem;

namespace {

struct Entrada {
  std::string nombre;  // como lo enseña el Finder: sin la extensión de su tipo
  fs::path ruta;
};

// An empty type list accepts everything. Types carry no dot, so "Safari.app" is compared as "app";
// the match is exact, and "APP" would not pass for "app".
bool deLosTipos(const fs::path& p, const std::vector<std::string>& tipos) {
  if (tipos.empty()) return true;
  std::string ext = p.extension().string();
  if (!ext.empty()) ext.erase(0, 1);
  return std::find(tipos.begin(), tipos.end(), ext) != tipos.end();
}

// Lo que se puede elegir en la carpeta, por nombre. Una carpeta de un tipo pedido ("Safari.app")
// es un paquete: se elige como un archivo.
std::vector<Entrada> elegibles(const fs::path& carpeta, const std::vector<std::string>& tipos) {
  std::vector<Entrada> r;
  std::error_code ec;
  // With the error code, a folder that is missing or cannot be opened gives an empty list instead
  // of an exception.
  for (const auto& e : fs::directory_iterator(carpeta, ec)) {
    if (!deLosTipos(e.path(), tipos)) continue;
    std::string nombre = tipos.empty() ? e.path().filename().string() : e.path().stem().string();
    r.push_back({std::move(nombre), e.path()});
  }
  // Directory iteration has no defined order. Names are compared by byte, so "Zeta" goes before
  // "alfa".
  std::sort(r.begin(), r.end(),
            [](const Entrada& a, const Entrada& b) { return a.nombre < b.nombre; });
  return r;
}

}  // namespace

PanelAbrir::PanelAbrir(const fs::path& carpeta, const std::vector<std::string>& tipos,
                       QWidget* padre)
    : QDialog(padre),
      lista_(new QListWidget(this)),
      abrir_(new QPushButton(QStringLiteral("Abrir"), this)),
      cancelar_(new QPushButton(QStringLiteral("Cancelar"), this)) {
  setWindowTitle(QStringLiteral("Abrir"));
  lista_->setObjectName("lista");
  lista_->setAccessibleName(QString::fromStdString(carpeta.filename().string()));
  for (const Entrada& e : elegibles(carpeta, tipos)) {
    auto* item = new QListWidgetItem(QString::fromStdString(e.nombre), lista_);
    // The visible name may have lost its extension, so the full path travels with the item for
    // elegida to return.
    item->setData(Qt::UserRole, QString::fromStdString(e.ruta.string()));
  }
  abrir_->setDefault(true);
  abrir_->setEnabled(false);
  // Row -1 means that nothing is current, and then there is nothing to open.
  connect(lista_, &QListWidget::currentRowChanged, this,
          [this](int fila) { abrir_->setEnabled(fila >= 0); });
  connect(lista_, &QListWidget::itemActivated, this, &QDialog::accept);
  connect(abrir_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancelar_, &QPushButton::clicked, this, &QDialog::reject);
  auto* botones = new QHBoxLayout;
  botones->addStretch();
  botones->addWidget(cancelar_);
  botones->addWidget(abrir_);
  auto* columna = new QVBoxLayout(this);
  columna->addWidget(new QLabel(QString::fromStdString(carpeta.filename().string()), this));
  columna->addWidget(lista_);
  columna->addLayout(botones);
}

// Needs both an accepted dialog and a current item: a row may still be selected after cancelling.
std::optional<std::string> PanelAbrir::elegida() const {
  const QListWidgetItem* item = lista_->currentItem();
  if (result() != QDialog::Accepted || item == nullptr) return std::nullopt;
  return item->data(Qt::UserRole).toString().toStdString();
}

// relative_path() removes the leading slash because joining an absolute path would discard raiz:
// with raiz "/tmp/m", "/Applications" becomes "/tmp/m/Applications".
std::optional<std::string> preguntarPanelAbrir(const sim::PanelAbrirVisto& visto,
                                               const fs::path& raiz, QWidget* padre) {
  // La carpeta que pide el panel ("/Applications") está dentro de la raíz del mundo.
  QPointer<PanelAbrir> d =
      new PanelAbrir(raiz / fs::path(visto.directorio).relative_path(), visto.tipos, padre);
  d->exec();
  if (!d) return std::nullopt;  // se fue con su ventana mientras corría
  // Read before the delete, since the answer comes from the dialog's own list.
  std::optional<std::string> r = d->elegida();
  delete d;
  return r;
}

sim::Mundo::PreguntaPanelAbrir preguntaPanelAbrir(const sim::Mundo& mundo, QWidget* padre) {
  // The callback keeps its own copy of the root and no reference to mundo. The window is held by
  // QPointer, so if it is destroyed first the dialog opens without a parent.
  fs::path raiz = mundo.raiz();
  QPointer<QWidget> ventana = padre;
  return [raiz, ventana](const sim::PanelAbrirVisto& v) {
    return preguntarPanelAbrir(v, raiz, ventana);
  };
}

}  // namespace escritorio
