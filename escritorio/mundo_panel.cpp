#include "mundo_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace escritorio {

namespace {

constexpr int indiceTiger = 0;

QPushButton* boton(const char* id, const QString& titulo, QWidget* padre) {
  auto* b = new QPushButton(titulo, padre);
  b->setObjectName(id);
  return b;
}

}  // namespace

MundoPanel::MundoPanel(bool tiger, bool acceso, QWidget* padre) : QWidget(padre) {
  setObjectName("mundo");
  auto* forma = new QFormLayout(this);

  sistema_ = new QComboBox(this);
  sistema_->setObjectName("mundo.sistema");
  sistema_->addItems({"Mac OS X 10.4 (Tiger)", "Mac OS X 10.5 (Leopard)"});
  sistema_->setToolTip("Elegir otro arranca un mundo nuevo con ese sistema");
  forma->addRow("Sistema:", sistema_);

  acceso_ = new QCheckBox("Acceso para dispositivos de ayuda", this);
  acceso_->setObjectName("mundo.acceso");
  forma->addRow(acceso_);

  agente_ = new QLabel(this);
  agente_->setObjectName("mundo.agente");
  auto* filaAgente = new QHBoxLayout;
  QPushButton* parar = boton("mundo.pararAgente", "Parar", this);
  QPushButton* arrancar = boton("mundo.arrancarAgente", "Arrancar", this);
  filaAgente->addWidget(parar);
  filaAgente->addWidget(arrancar);
  forma->addRow("VadriloAgent:", agente_);
  forma->addRow("", filaAgente);

  auto* filaSesion = new QHBoxLayout;
  cerrarSesion_ = boton("mundo.cerrarSesion", "Cerrar la sesión", this);
  iniciarSesion_ = boton("mundo.iniciarSesion", "Iniciar la sesión", this);
  filaSesion->addWidget(cerrarSesion_);
  filaSesion->addWidget(iniciarSesion_);
  forma->addRow("Usuario:", filaSesion);

  reiniciar(tiger, acceso);

  connect(sistema_, &QComboBox::activated, this,
          [this](int i) { emit sistemaPedido(i == indiceTiger); });
  connect(acceso_, &QCheckBox::clicked, this, [this](bool si) { emit accesoPedido(si); });
  connect(parar, &QPushButton::clicked, this, [this] { emit agentePedido(false); });
  connect(arrancar, &QPushButton::clicked, this, [this] { emit agentePedido(true); });
  connect(cerrarSesion_, &QPushButton::clicked, this, [this] { emit sesionPedida(false); });
  connect(iniciarSesion_, &QPushButton::clicked, this, [this] { emit sesionPedida(true); });
}

void MundoPanel::mostrarAgente(const QString& texto) {
  if (agente_->text() != texto) agente_->setText(texto);
}

void MundoPanel::mostrarSesionAbierta(bool abierta) {
  cerrarSesion_->setEnabled(abierta);
  iniciarSesion_->setEnabled(!abierta);
}

void MundoPanel::reiniciar(bool tiger, bool acceso) {
  QSignalBlocker b1(sistema_), b2(acceso_);
  sistema_->setCurrentIndex(tiger ? indiceTiger : 1);
  acceso_->setChecked(acceso);
  mostrarSesionAbierta(true);
}

}  // namespace escritorio
