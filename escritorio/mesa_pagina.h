// La página de demostración en pantalla: el texto a su desplazamiento, el cursor dibujado y las
// marcas que se apagan. Ocupa el sitio que le dejan y la demostración va a su tamaño. Se repinta
// sólo lo que cambió y a lo más una vez por cuadro de la pantalla: lo que llega en un mismo cuadro
// se junta, un desplazamiento corre lo ya pintado (QWidget::scroll) y sólo se pinta la franja que
// entra, y si nada de lo que se ve cambió no se pinta nada. Un temporizador anima mientras queda
// alguna marca viva y se para en cuanto no queda ninguna: quieta, la página no gasta nada.
#pragma once

#include <QRegion>
#include <QStaticText>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "mesa_demo.h"

namespace escritorio {

class PaginaMesa : public QWidget {
  Q_OBJECT

 public:
  // Segundos de un reloj monótono de la pared, para espaciar los cuadros; las pruebas dan uno
  // propio. Vacío: el de verdad.
  using Pared = std::function<double()>;
  static constexpr double segundosPorCuadro = 1.0 / 60;

  // ahora: la hora del mundo con la que se apagan las marcas. La vista de demo sigue al tamaño
  // de la página.
  PaginaMesa(Demostracion& demo, std::function<double()> ahora, QWidget* padre = nullptr,
             Pared pared = {});

  QSize sizeHint() const override { return {520, 480}; }
  QSize minimumSizeHint() const override { return {220, 150}; }

  // Algo cambió en la demostración: se pide un cuadro y, si hay marcas vivas, se anima.
  void cambiado();
  bool animando() const { return animacion_.isActive(); }
  // Hay un cuadro pedido y aún sin hacer; los milisegundos con que se armó su temporizador.
  bool cuadroPendiente() const { return cuadro_.isActive(); }
  int esperaCuadroMs() const { return cuadro_.interval(); }

  // Lo que se ha pintado: cuántas veces y la región de la última.
  std::uint64_t repintados() const { return repintados_; }
  const QRegion& ultimaRegion() const { return ultimaRegion_; }

 signals:
  // Alguna marca se apagó: lo que se ve cambió sin que llegara nada.
  void apagadas();
  // Cambió de tamaño, y con ella la vista de la demostración.
  void redimensionada();

 public slots:
  // Un paso de la animación (lo que hace su temporizador).
  void animar();
  // El cuadro (lo que hace su temporizador): compara lo que se ve ahora con lo último pintado y
  // marca para pintar sólo la diferencia.
  void pintarCuadro();

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  // Lo que se dibuja encima del texto (el cursor y cada marca), con lo que ocupa y lo que hace
  // que se vea distinto.
  struct Adorno {
    QRect caja;     // todo lo que ocupa
    QRectF rotulo;  // el recuadro del texto de una marca
    QString texto;
    int alfa = 255;
    std::optional<QPointF> centro;  // el anillo de una marca con sitio, o la punta del cursor
    double radio = 0;
    bool cursor = false;
    bool operator==(const Adorno&) const = default;
  };
  // Lo que se ve en un momento.
  struct Vista {
    double desplazamiento = 0;
    QRect indicador;
    std::vector<Adorno> adornos;
  };
  Vista vistaDe(double ahora) const;
  QRect indicadorDe(double desplazamiento) const;
  QRect zonaTexto() const;
  void pedirCuadro();
  void pintarAdorno(class QPainter& p, const Adorno& a) const;

  // Cada línea ya recortada al ancho de la página y con su forma hecha: darle forma (harfbuzz) en
  // cada tira que se pinta era lo que más costaba de la página. Se rehace al cambiar el ancho.
  void prepararTextos(const QFont& normal, const QFont& negrita);
  std::vector<QStaticText> textos_;
  int anchoTextos_ = -1;

  Demostracion& demo_;
  std::function<double()> ahora_;
  Pared pared_;
  QTimer animacion_;
  QTimer cuadro_;
  double ultimoCuadro_ = -1e300;
  std::size_t vivas_ = 0;       // las marcas vivas en el último paso
  std::optional<Vista> vista_;  // la última que se mandó pintar
  QRegion pendiente_;           // lo mandado pintar que aún no se ha pintado
  std::uint64_t repintados_ = 0;
  QRegion ultimaRegion_;
};

}  // namespace escritorio
