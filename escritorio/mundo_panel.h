// Los mandos del mundo simulado, fuera del panel: el acceso para dispositivos de ayuda, el
// sistema con el que arranca el mundo, el agente y la sesión del usuario. Sólo avisa de lo que
// pide el usuario; la ventana lo hace en la sesión.
#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace escritorio {

class MundoPanel : public QWidget {
  Q_OBJECT

 public:
  explicit MundoPanel(bool tiger, bool acceso, QWidget* padre = nullptr);

  // Lo que se ve del mundo ahora: el agente en marcha (sus pids) y si la sesión está abierta.
  void mostrarAgente(const QString& texto);
  void mostrarSesionAbierta(bool abierta);
  // Al arrancar otro mundo: vuelve a lo que este trae.
  void reiniciar(bool tiger, bool acceso);

 signals:
  void accesoPedido(bool si);
  void sistemaPedido(bool tiger);
  void agentePedido(bool arrancar);
  void sesionPedida(bool abrir);

 private:
  QCheckBox* acceso_;
  QComboBox* sistema_;
  QLabel* agente_;
  QPushButton *cerrarSesion_, *iniciarSesion_;
};

}  // namespace escritorio
