// La ventana de Preferencias del Sistema: la barra con "Mostrar todo", el panel de Vadrilo en su
// lienzo (lo llena el espejo), la página de todos los paneles, y los paneles acoplados de la
// línea de tiempo y de los mandos del mundo. Corre la sesión simulada en tiempo real.
#pragma once

#include <QMainWindow>
#include <memory>
#include <optional>
#include <string>

#include "escritorio/reloj.h"
#include "mundo/mundo.h"

class QLabel;
class QStackedWidget;
class QToolButton;

namespace sesion {
class Sesion;
}

namespace escritorio {

class Espejo;
class LineaTiempoPanel;
class MapaControles;
class Mesa;
class MundoPanel;

class Ventana : public QMainWindow {
  Q_OBJECT

 public:
  struct Opciones {
    sim::Sistema sistema = sim::Sistema::leopard;
    bool acceso = true;
    std::string lineaDeTiempo;  // también a este archivo; vacía, sólo en la ventana
    std::string controles;      // el mapa de los controles; vacía, ninguno
    bool mesa = false;          // la mesa de pruebas abierta desde el principio
    std::string estadoMesa;     // el estado de la mesa (JSON) en este archivo; vacía, en ninguno
  };

  explicit Ventana(Opciones opciones, Reloj::Pared pared = Reloj::paredReal(),
                   QWidget* padre = nullptr);
  ~Ventana() override;

  sesion::Sesion& sesion() { return *sesion_; }
  Reloj& reloj() { return *reloj_; }
  Espejo* espejo() const { return espejo_.get(); }
  LineaTiempoPanel& lineaTiempo() { return *lineaTiempo_; }
  // La mesa de pruebas; nula hasta que se abre (se rehace con el mundo).
  Mesa* mesa() const { return mesa_.get(); }
  // En la página de todos los paneles (el panel dejado), no en la del panel.
  bool enTodos() const;

  // Lo que hace el usuario con los mandos de la ventana, cada uno como su orden de guion.
  void mostrarTodo();
  void seleccionarVadrilo();
  void cambiarSistema(bool tiger);
  void ponerAcceso(bool si);
  void agente(bool arrancar);
  void sesionUsuario(bool abrir);
  void abrirMesa();
  void colocarMesa();

  // Una línea con los despertares del reloj y sus retrasos (la de --estadisticas).
  std::string estadisticas() const;

 protected:
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void construir();
  void crearMundo();
  // Termina los procesos del mundo como al cerrar la sesión, y lo destruye.
  void acabarMundo();
  void trasPaso();
  void trasAccion();
  void vigilarCarga();
  void vigilarDejar();
  void irATodos();
  void actualizarEstado();
  void actualizarMapa();
  void mapaMasTarde();
  bool esDeEstaVentana(QObject* o) const;

  Opciones opciones_;
  std::unique_ptr<Reloj> reloj_;
  std::unique_ptr<sesion::Sesion> sesion_;
  std::unique_ptr<Espejo> espejo_;
  std::unique_ptr<MapaControles> mapa_;
  std::unique_ptr<Mesa> mesa_;

  QStackedWidget* paginas_ = nullptr;
  QWidget* paginaPanel_ = nullptr;
  QWidget* lienzo_ = nullptr;
  QWidget* paginaTodos_ = nullptr;
  QToolButton* vadrilo_ = nullptr;
  QAction* mostrarTodo_ = nullptr;
  QAction* abrirMesa_ = nullptr;
  LineaTiempoPanel* lineaTiempo_ = nullptr;
  MundoPanel* mundoPanel_ = nullptr;
  QLabel* estado_ = nullptr;

  // El panel que refleja el espejo: se rehace cuando el anfitrión carga otro.
  const void* panelVisto_ = nullptr;
  int vistasVistas_ = -1;
  bool esperandoDejar_ = false;  // el panel pidió esperar: su hoja pregunta
  bool cerrarAlDejar_ = false;   // se cerró la ventana: se cierra en cuanto se deje el panel
  bool sesionAbierta_ = true;
  bool mapaPendiente_ = false;
  bool mesaAlCrear_ = false;  // la mesa estaba abierta al rehacer el mundo: se vuelve a abrir
  QString textoEstado_;
};

}  // namespace escritorio
