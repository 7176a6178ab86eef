// El espejo del panel: widgets de Qt de verdad que copian el modelo de vistas del panel cargado
// por su anfitrión (el de la sesión simulada o el programa de ajustes de Linux), y llevan lo que
// hace la persona (clics, arrastres, menús, teclas, respuestas a la hoja) por las mismas acciones
// del usuario que usan los guiones y las pruebas.
//
//   modelo -> widgets: refrescar() compara cada vista con su widget y cambia sólo lo distinto,
//                      sin mandar las señales de usuario de los widgets.
//   widgets -> modelo: cada acción de la persona corre donde corre el panel
//                      (AnfitrionDelPanel::enPanel), luego se refresca y se avisa con tocado().
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QDialog>
#include <QFont>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include "plataforma/ui.h"

class QKeyEvent;

namespace sesion {
class Sesion;
}

namespace escritorio {

// Quien tiene el panel que el espejo copia.
class AnfitrionDelPanel {
 public:
  virtual ~AnfitrionDelPanel() = default;
  // El panel cargado, o nulo.
  virtual plataforma::ui::PanelPreferencias* panel() const = 0;
  // Las veces que el anfitrión ha pedido la vista principal: otra carga es otro modelo.
  virtual int vistasPedidas() const = 0;
  // Corre f con el panel allí donde corre el panel (su proceso, su bucle).
  virtual void enPanel(const std::function<void(plataforma::ui::PanelPreferencias&)>& f) = 0;
};

// Una pulsación de Qt como la daría el sistema del panel; nada si no tiene equivalente.
using TraducirTecla = std::function<std::optional<plataforma::ui::EventoTecla>(const QKeyEvent& e)>;

class Hoja;
struct Reflejo;

// La letra del panel y de sus hojas, en puntos del sistema (píxeles a 72 ppp): la familia se
// eligió por sus medidas, para que cada texto del panel quepa en su marco. Si falta, se dice
// una vez en stderr y queda la de la aplicación.
inline constexpr const char* familiaDelPanel = "PT Sans Narrow";
QFont letraDelPanel(double tamano, bool negrita = false);
// Carga la familia de esos archivos o, si no están, la que ya conozca fontconfig; vacía si no
// hay ninguna.
QString cargarLetra(const QStringList& archivos, const QString& familia);

class Espejo : public QObject {
  Q_OBJECT
 public:
  // Hace los widgets de la vista principal del panel del anfitrión dentro de lienzo (del tamaño
  // de la vista). lienzo ha de estar en una ventana: las hojas se abren sobre ella. Las teclas,
  // por traducir (sin él, las de un teclado de PC como las de uno de Mac: eventoTecla).
  Espejo(AnfitrionDelPanel& anfitrion, QWidget* lienzo, TraducirTecla traducir = {});
  // El de la sesión simulada (espejo_sesion.cpp).
  Espejo(sesion::Sesion& sesion, QWidget* lienzo);
  ~Espejo() override;

  // Del modelo a los widgets, y la hoja. Si el anfitrión soltó el panel (o cargó otro), los
  // widgets se quitan: ya no hay modelo que copiar.
  void refrescar();
  QWidget* widget(std::string_view identificador) const;    // nulo si no hay
  QWidget* widgetDe(const plataforma::ui::Vista* v) const;  // nulo si no hay
  std::size_t controles() const;  // cuántas vistas del modelo tienen widget
  QDialog* hojaAbierta() const;   // el diálogo de la hoja que se ve ahora, o nulo
  // Cuántos cambios ha hecho refrescar en los widgets, desde el principio: sin nada nuevo en el
  // modelo, refrescar no cambia nada.
  std::uint64_t escrituras() const { return escrituras_; }

 signals:
  void tocado();  // tras cada acción de la persona que ha entrado en el mundo

 protected:
  bool eventFilter(QObject* objeto, QEvent* evento) override;

 private:
  void construir(plataforma::ui::Vista& padre, QWidget* widgetPadre);
  void conectar(Reflejo& r);
  void conectarDeslizador(Reflejo& r);
  // La acción de la persona en el mundo, luego refrescar y tocado().
  void actuar(const std::function<void(plataforma::ui::PanelPreferencias&)>& f);
  bool tecla(QEvent* evento);
  bool vigente() const;
  void desmontar();
  void refrescarHoja();
  void cerrarHoja();
  void responderHoja(int indice);

  Espejo(std::unique_ptr<AnfitrionDelPanel> propio, QWidget* lienzo);

  std::unique_ptr<AnfitrionDelPanel> propio_;  // el de la sesión, si lo hizo el espejo
  AnfitrionDelPanel& anfitrion_;
  TraducirTecla traducir_;
  QPointer<QWidget> lienzo_;
  const plataforma::ui::PanelPreferencias* panel_;
  int carga_;  // las vistas pedidas por el anfitrión al hacer el espejo
  std::vector<std::unique_ptr<Reflejo>> reflejos_;  // en el orden del modelo
  std::map<std::string, Reflejo*, std::less<>> porIdentificador_;
  std::map<const plataforma::ui::Vista*, Reflejo*> porVista_;
  QPointer<Hoja> hoja_;
  const plataforma::ui::Alerta* hojaModelo_ = nullptr;
  std::uint64_t escrituras_ = 0;
};

}  // namespace escritorio
