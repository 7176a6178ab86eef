// Las gráficas de la mesa de pruebas: el mismo SVG que escribe la orden «grafica»
// (sesion/graficas), al tamaño de su sitio, pintado con QtSvg en una imagen guardada que sólo se
// rehace cuando cambian sus datos (a lo más cuatro veces por segundo: los tics de la rueda suave
// cambian los datos sesenta, y rehacer una cuesta unos milisegundos de letra) o su tamaño; pintarla
// otra vez es copiarla. En un sitio más pequeño que lienzoMinimo el SVG se pide a ese tamaño y se
// pinta reducido: sus márgenes y su letra son fijos, y a menos se cortarían los títulos. Y la curva
// configurada, que mide el agente en un mundo aparte (vadrilo-curva) cada vez que cambian los
// ajustes del puntero.
#pragma once

#include <QFutureWatcher>
#include <QImage>
#include <QProcess>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "sesion/graficas.h"
#include "sesion/mundo_aparte.h"

namespace escritorio {

class GraficaMesa : public QWidget {
  Q_OBJECT

 public:
  enum class Tipo { desplazamiento, curva };
  // Segundos de un reloj monótono de la pared, para espaciar las imágenes; las pruebas dan uno
  // propio. Vacío: el de verdad.
  using Pared = std::function<double()>;
  // La imagen se rehace cuando los datos se calman (tanto sin cambiar) o, si no paran, cuando la
  // de ahora lleva tanto sin estar al día: rehacerla cuesta unos milisegundos de letra, y con la
  // rueda suave los datos cambian sesenta veces por segundo.
  static constexpr double segundosDeCalma = 0.15;
  static constexpr double segundosSinPonerseAlDia = 1.0;
  static constexpr sesion::Lienzo lienzoMinimo{480, 250};

  GraficaMesa(const sesion::Graficas& graficas, Tipo tipo, QWidget* padre = nullptr,
              Pared pared = {});
  Tipo tipo() const { return tipo_; }
  QSize sizeHint() const override { return {420, 250}; }

  // Los datos cambiaron: la imagen se rehace cuando toque (arriba), con lo que cambie hasta
  // entonces. Sólo entonces se arma el temporizador, y sólo si se ve: quieta o escondida, la
  // gráfica no despierta a nadie.
  void datosCambiados();
  // Pintar el SVG en un hilo de Qt (el programa) y no en el de la ventana (por omisión, las
  // pruebas): mientras, la ventana sigue atendiendo al reloj del mundo y pinta la imagen de antes.
  static void pintarEnOtroHilo(bool si);
  // Hay una imagen en un hilo, aún sin llegar.
  bool pintandoAparte() const { return vigia_.isRunning(); }
  // Hasta que acabe la que se pinta aparte (su llegada, como siempre, por el bucle de eventos).
  void esperarPintado() { vigia_.waitForFinished(); }
  // Hay una imagen pedida y aún sin hacer; los milisegundos con que se armó su temporizador.
  bool imagenPendiente() const { return espera_.isActive(); }
  int esperaImagenMs() const { return espera_.interval(); }
  // Lo que la curva dibuja además de los movimientos (el lienzo lo pone la gráfica).
  void ponerOpcionesCurva(sesion::OpcionesCurva opciones);
  const sesion::OpcionesCurva& opcionesCurva() const { return opciones_; }
  // El SVG de la última imagen, el lienzo al que se pidió y cuántas veces se ha rehecho.
  const std::string& svg() const { return svg_; }
  const sesion::Lienzo& lienzo() const { return lienzo_; }
  std::uint64_t imagenesHechas() const { return imagenes_; }

 public slots:
  // Lo que hace su temporizador: toca rehacer la imagen, en el próximo pintado (si no se ve, al
  // verse).
  void tocaImagen();

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  void rehacer();

  const sesion::Graficas& graficas_;
  Tipo tipo_;
  Pared pared_;
  sesion::OpcionesCurva opciones_;
  sesion::Lienzo lienzo_;
  QTimer espera_;
  std::optional<double> sucioDesde_;  // el primer cambio que la imagen de ahora no lleva
  bool sucia_ = true;
  static void usarFamiliasDelSvg();

  void recibir();

  QImage imagen_;                 // al tamaño del lienzo (en píxeles del dispositivo)
  QFutureWatcher<QImage> vigia_;  // la que se pinta aparte
  QSize sitioPedido_;
  qreal escalaPedida_ = 0;
  QSize sitioImagen_;
  qreal escalaImagen_ = 0;
  std::string svg_;
  std::uint64_t imagenes_ = 0;
};

// vadrilo-curva en marcha, con un pedido a la vez: si llegan más mientras mide, sólo cuenta el
// último, que se pide al acabar el que va (un deslizador que se arrastra no encola nada).
class CurvaConfigurada : public QObject {
  Q_OBJECT

 public:
  CurvaConfigurada(std::string programa, sim::Sistema sistema, QObject* padre = nullptr);
  ~CurvaConfigurada() override;

  void pedir(const sesion::AjustesPuntero& ajustes);
  // La última medida, de los ajustes pedidosMedidos(); nada hasta la primera (o si el programa
  // no arranca).
  const std::optional<sesion::Curva>& curva() const { return curva_; }
  const std::optional<sesion::AjustesPuntero>& ajustesMedidos() const { return medidos_; }
  bool midiendo() const { return enCurso_.has_value(); }
  // Espera, de verdad, a que llegue la respuesta que se mide (las pruebas); false si no llega.
  bool esperar(int milisegundos);

 signals:
  void medida();

 private:
  void enviar(const sesion::AjustesPuntero& ajustes);
  void leer();

  std::string programa_;
  sim::Sistema sistema_;
  QProcess proceso_;
  QByteArray recibido_;
  std::optional<sesion::AjustesPuntero> enCurso_, pendiente_, medidos_;
  std::optional<sesion::Curva> curva_;
  bool fallo_ = false;
};

}  // namespace escritorio
