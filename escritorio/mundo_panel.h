// Los mandos del mundo simulado, fuera del panel: el acceso para dispositivos de ayuda, el
// sistema con el que arranca el mundo, el agente y la sesión del usuario. Sólo avisa de lo que
// pide el usuario; la ventana lo hace en la sesión. Cada mando está activo sólo si puede hacer
// algo en el mundo de ahora.
#pragma once

#include <QWidget>
#include <vector>

#include "mundo/mundo.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace escritorio {

class MundoPanel : public QWidget {
  Q_OBJECT

 public:
  explicit MundoPanel(sim::Sistema sistema, bool acceso, QWidget* padre = nullptr);

  // Lo que se ve del mundo ahora: los pids del agente en marcha (ninguno: parado) y si la
  // sesión está abierta.
  void mostrarAgente(const std::vector<int>& pids);
  void mostrarSesionAbierta(bool abierta);
  // Al arrancar otro mundo: vuelve a lo que este trae.
  void reiniciar(sim::Sistema sistema, bool acceso);
  // El sistema del mundo de ahora en su mando (al no cambiarlo, vuelve a él).
  void mostrarSistema(sim::Sistema sistema);

  static QString nombre(sim::Sistema sistema);

 signals:
  void accesoPedido(bool si);
  // Otro sistema que el de ahora.
  void sistemaPedido(sim::Sistema sistema);
  void agentePedido(bool arrancar);
  void sesionPedida(bool abrir);

 private:
  void actualizarAgente();

  QCheckBox* acceso_;
  QComboBox* sistema_;
  QLabel* agente_;
  QPushButton *parar_, *arrancar_;
  QPushButton *cerrarSesion_, *iniciarSesion_;
  sim::Sistema actual_;
  bool enMarcha_ = false;
  bool sesionAbierta_ = true;
};

}  // namespace escritorio
