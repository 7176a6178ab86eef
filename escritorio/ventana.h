// La ventana de Preferencias del Sistema: la barra con "Mostrar todo", el panel de Vadrilo en su
// lienzo (lo llena el espejo; se desplaza si la ventana es pequeña), la página de todos los
// paneles, la de un panel que no se pudo cargar, y los paneles acoplados de los mandos del mundo,
// la línea de tiempo y la mesa de pruebas, al lado del panel. Corre la sesión simulada en tiempo
// real y recuerda su sitio y su disposición de una vez a otra.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <optional>
#include <string>

#include "escritorio/reloj.h"
#include "mundo/mundo.h"

class QDockWidget;
class QLabel;
class QScrollArea;
class QSettings;
class QStackedWidget;
class QToolButton;

namespace sesion {
class Sesion;
}

namespace escritorio {

class Espejo;
class Hoja;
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
    // Dónde se recuerdan el sitio y la disposición de la ventana; vacía, en los ajustes del
    // usuario ($XDG_CONFIG_HOME/Vadrilo/Escritorio.conf).
    std::string ajustes;
  };

  explicit Ventana(Opciones opciones, Reloj::Pared pared = Reloj::paredReal(),
                   QWidget* padre = nullptr);
  ~Ventana() override;

  sesion::Sesion& sesion() { return *sesion_; }
  // El reloj del mundo de ahora (con otro mundo, otro reloj: sus cifras empiezan de nuevo).
  Reloj& reloj() { return *reloj_; }
  Espejo* espejo() const { return espejo_.get(); }
  LineaTiempoPanel& lineaTiempo() { return *lineaTiempo_; }
  // La mesa de pruebas; nula hasta que se enseña (se rehace con el mundo).
  Mesa* mesa() const { return mesa_.get(); }
  // En la página de todos los paneles (el panel dejado), no en la del panel.
  bool enTodos() const;
  // La pregunta de la ventana antes de cambiar de mundo, mientras está abierta.
  Hoja* confirmacion() const;

  // Lo que hace el usuario con los mandos de la ventana, cada uno como su orden de guion.
  void mostrarTodo();
  void seleccionarVadrilo();
  // Otro mundo con ese sistema, sin preguntar (lo que hace la respuesta a pedirSistema).
  void cambiarSistema(sim::Sistema sistema);
  // Lo que pide el mando del sistema: pregunta antes en una hoja, porque se pierde el mundo.
  void pedirSistema(sim::Sistema sistema);
  void ponerAcceso(bool si);
  void agente(bool arrancar);
  void sesionUsuario(bool abrir);
  // La mesa de pruebas, en su panel acoplado al lado del panel; la barra la enseña y la quita.
  void abrirMesa();
  void mostrarMesa(bool si);

  // Una línea con los despertares del reloj y sus retrasos (la de --estadisticas).
  std::string estadisticas() const;

 protected:
  void closeEvent(QCloseEvent* e) override;
  void showEvent(QShowEvent* e) override;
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
  void irAlPanel();
  void actualizarEstado();
  // Las cifras de la barra de estado: ya, o a su hora si hace poco que cambiaron.
  void mostrarEstado(bool ya = false);
  void actualizarMapa();
  void mapaMasTarde();
  bool esDeEstaVentana(QObject* o) const;
  std::unique_ptr<QSettings> abrirAjustes() const;
  void recuperarDisposicion();
  void guardarDisposicion();
  // Que quepa en lo que deja libre la pantalla.
  void caberEnPantalla();

  Opciones opciones_;
  Reloj::Pared pared_;
  std::unique_ptr<Reloj> reloj_;
  std::unique_ptr<sesion::Sesion> sesion_;
  std::unique_ptr<Espejo> espejo_;
  std::unique_ptr<MapaControles> mapa_;
  std::unique_ptr<Mesa> mesa_;

  QStackedWidget* paginas_ = nullptr;
  QScrollArea* paginaPanel_ = nullptr;
  QWidget* lienzo_ = nullptr;
  QWidget* paginaTodos_ = nullptr;
  QWidget* paginaSinPanel_ = nullptr;
  QLabel* motivoSinPanel_ = nullptr;
  QToolButton* vadrilo_ = nullptr;
  QAction* mostrarTodo_ = nullptr;
  QAction* abrirMesa_ = nullptr;
  LineaTiempoPanel* lineaTiempo_ = nullptr;
  MundoPanel* mundoPanel_ = nullptr;
  QDockWidget* dockMundo_ = nullptr;
  QDockWidget* dockLinea_ = nullptr;
  QDockWidget* dockMesa_ = nullptr;
  QScrollArea* marcoMesa_ = nullptr;
  QLabel* estado_ = nullptr;
  QPointer<Hoja> confirmacion_;

  // El panel que refleja el espejo: se rehace cuando el anfitrión carga otro.
  const void* panelVisto_ = nullptr;
  int vistasVistas_ = -1;
  int observadorDiario_ = 0;
  std::string noCarga_;          // lo último que dijo el anfitrión al no poder cargar el panel
  bool esperandoDejar_ = false;  // el panel pidió esperar: su hoja pregunta
  bool cerrarAlDejar_ = false;   // se cerró la ventana: se cierra en cuanto se deje el panel
  bool sesionAbierta_ = true;
  bool mapaPendiente_ = false;
  bool mesaAlCrear_ = false;   // la mesa estaba a la vista al rehacer el mundo: vuelve a estarlo
  bool yaVista_ = false;       // ya se enseñó una vez (con su sitio recuperado o ajustado)
  bool levantarMesa_ = false;  // su pestaña, delante en cuanto se enseñe la ventana
  QString textoEstado_;
  // La barra de estado cambia a lo más cuatro veces por segundo (con la rueda suave el texto
  // cambiaba en cada tic y rehacer la barra costaba); lo último sale al vencer este, armado sólo
  // con algo por mostrar.
  static constexpr int mapaCadaMs = 100;
  QTimer mapaTardio_;  // el mapa tras los pasos del mundo, armado sólo tras uno
  static constexpr double estadoCadaS = 0.25;
  QTimer estadoTardio_;
  double estadoMostradoEn_ = -1e9;
};

}  // namespace escritorio
