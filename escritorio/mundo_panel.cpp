/*
 * Builds the controls of the simulated world and keeps them in step with it. User actions leave as
 * signals and change nothing in the world here; the owner reports the outcome back through the
 * mostrar functions and reiniciar. Those store the state in actual_, enMarcha_ and sesionAbierta_,
 * from which the enabled buttons and the system comparison are worked out.
 */
#include "mundo_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <iterator>

namespace escritorio {

namespace {

// En el orden del menú.
constexpr sim::Sistema sistemas[] = {sim::Sistema::tiger, sim::Sistema::leopard};

// Must match the order of sistemas, since the result is used as the combo box row. Anything that
// is not tiger maps to row 1.
int indice(sim::Sistema s) {
  return s == sim::Sistema::tiger ? 0 : 1;
}

// The id becomes the Qt object name, by which the widget can be found; the parent owns the button.
QPushButton* boton(const char* id, const QString& titulo, QWidget* padre) {
  auto* b = new QPushButton(titulo, padre);
  b->setObjectName(id);
  return b;
}

}  // namespace

QString MundoPanel::nombre(sim::Sistema s) {
  return s == sim::Sistema::tiger ? QStringLiteral("Mac OS X 10.4 (Tiger)")
                                  : QStringLiteral("Mac OS X 10.5 (Leopard)");
}

MundoPanel::MundoPanel(sim::Sistema sistema, bool acceso, QWidget* padre)
    : QWidget(padre), actual_(sistema) {
  setObjectName("mundo");
  auto* forma = new QFormLayout(this);

  sistema_ = new QComboBox(this);
  sistema_->setObjectName("mundo.sistema");
  for (sim::Sistema s : sistemas) sistema_->addItem(nombre(s));
  sistema_->setToolTip("Elegir otro arranca un mundo nuevo con ese sistema");
  forma->addRow("Sistema:", sistema_);

  acceso_ = new QCheckBox("Acceso para dispositivos de ayuda", this);
  acceso_->setObjectName("mundo.acceso");
  forma->addRow(acceso_);

  agente_ = new QLabel(this);
  agente_->setObjectName("mundo.agente");
  auto* filaAgente = new QHBoxLayout;
  parar_ = boton("mundo.pararAgente", "Parar", this);
  arrancar_ = boton("mundo.arrancarAgente", "Arrancar", this);
  filaAgente->addWidget(parar_);
  filaAgente->addWidget(arrancar_);
  forma->addRow("VadriloAgent:", agente_);
  forma->addRow("", filaAgente);

  auto* filaSesion = new QHBoxLayout;
  cerrarSesion_ = boton("mundo.cerrarSesion", "Cerrar la sesión", this);
  iniciarSesion_ = boton("mundo.iniciarSesion", "Iniciar la sesión", this);
  filaSesion->addWidget(cerrarSesion_);
  filaSesion->addWidget(iniciarSesion_);
  forma->addRow("Usuario:", filaSesion);

  // Runs once all the controls exist, because it reaches the session and agent buttons as well as
  // the two inputs.
  reiniciar(sistema, acceso);
  mostrarAgente({});

  // activated comes from user choices, not from setCurrentIndex. Choosing the current system again
  // emits nothing. After another choice the box already shows the new row while actual_ keeps the
  // old system, until mostrarSistema or reiniciar settles it.
  connect(sistema_, &QComboBox::activated, this, [this](int i) {
    if (i >= 0 && i < int(std::size(sistemas)) && sistemas[i] != actual_) {
      emit sistemaPedido(sistemas[i]);
    }
  });
  // clicked, unlike toggled, is not emitted by setChecked, so showing a state does not turn into a
  // request.
  connect(acceso_, &QCheckBox::clicked, this, [this](bool si) { emit accesoPedido(si); });
  connect(parar_, &QPushButton::clicked, this, [this] { emit agentePedido(false); });
  connect(arrancar_, &QPushButton::clicked, this, [this] { emit agentePedido(true); });
  connect(cerrarSesion_, &QPushButton::clicked, this, [this] { emit sesionPedida(false); });
  connect(iniciarSesion_, &QPushButton::clicked, this, [this] { emit sesionPedida(true); });
}

void MundoPanel::mostrarAgente(const std::vector<int>& pids) {
  // With several pids the first one is shown: {412, 413} gives "en marcha (pid 412)".
  const QString texto =
      pids.empty() ? QString("parado") : QString("en marcha (pid %1)").arg(pids.front());
  if (agente_->text() != texto) agente_->setText(texto);
  enMarcha_ = !pids.empty();
  actualizarAgente();
}

// Parar, con el agente en marcha; arrancarlo a mano, parado y con alguien en la sesión.
void MundoPanel::actualizarAgente() {
  parar_->setEnabled(enMarcha_);
  arrancar_->setEnabled(!enMarcha_ && sesionAbierta_);
}

void MundoPanel::mostrarSesionAbierta(bool abierta) {
  // Stored before actualizarAgente runs, because whether the agent can be started depends on it.
  sesionAbierta_ = abierta;
  cerrarSesion_->setEnabled(abierta);
  iniciarSesion_->setEnabled(!abierta);
  actualizarAgente();
}

void MundoPanel::reiniciar(sim::Sistema sistema, bool acceso) {
  mostrarSistema(sistema);
  QSignalBlocker b(acceso_);
  acceso_->setChecked(acceso);
  // A new world is taken to start with its session open. The agent's state is left as it was, so
  // the caller has to follow with mostrarAgente if it changed.
  mostrarSesionAbierta(true);
}

void MundoPanel::mostrarSistema(sim::Sistema sistema) {
  QSignalBlocker b(sistema_);
  // Changed together with the visible row, so that the next choice is compared with the system on
  // show.
  actual_ = sistema;
  sistema_->setCurrentIndex(indice(sistema));
}

}  // namespace escritorio
