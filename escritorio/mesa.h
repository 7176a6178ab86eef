// La mesa de pruebas: la zona donde el ratón de verdad de la persona entra en el mundo simulado,
// el documento que mueve sólo lo que llega a las aplicaciones, y debajo las gráficas en directo
// de sesion::Graficas con la curva configurada. Arriba la zona y a su lado el documento, con todo
// el ancho que ella deja; abajo, las dos gráficas una al lado de la otra: todo se ve a la vez, y
// cabe sin desplazarse en unos 640×400 (el sitio que le queda en una pantalla de 1366×768). Sirve
// sola con una sesión (las pruebas) o dentro del programa, enlazada a su reloj.
#pragma once

#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mesa_demo.h"
#include "sesion/mundo_aparte.h"
#include "sesion/raton_real.h"

namespace sesion {
class Sesion;
}

namespace escritorio {

class AreaPruebas;
class CurvaConfigurada;
class GraficaMesa;
class PaginaMesa;

class Mesa : public QWidget {
  Q_OBJECT

 public:
  // Cómo va el tiempo del mundo para la mesa. Sin enlazar: la hora es la del mundo y nadie lo
  // avanza (las pruebas lo hacen a mano).
  struct Enlace {
    std::function<double()> ahora;     // la hora virtual de ahora, para apagar las marcas
    std::function<void()> ponerAlDia;  // antes de cada gesto: que ocurra a su hora
    std::function<void()> planificar;  // después: el mundo puede haber agendado algo
  };

  // Lo que espera el estado para escribirse tras un cambio: un cuadro de la pantalla.
  static constexpr int esperaEstadoMs = 16;

  explicit Mesa(sesion::Sesion& sesion, QWidget* padre = nullptr);
  ~Mesa() override;

  void enlazar(Enlace enlace);
  // Escribe el estado (estadoJson) en esa ruta (ya, y luego a lo más una vez por cuadro de la
  // pantalla, cuando cambia); vacía, en ninguna.
  void escribirEstadoEn(std::string ruta);
  // Algo de fuera la movió en pantalla (la ventana, un panel acoplado): el estado se escribe al
  // cabo de un cuadro, si cambió.
  void pedirEstado();
  // Hay una escritura del estado pedida y aún sin hacer.
  bool estadoPendiente() const { return estadoPendiente_.isActive(); }
  // Lo que hace su temporizador: lo escribe si cambió desde la última vez.
  void escribirEstado();

  AreaPruebas& area() { return *area_; }
  PaginaMesa& pagina() { return *pagina_; }
  sesion::RatonReal& raton() { return raton_; }
  const Demostracion& demostracion() const { return demo_; }
  double desplazamiento() const { return demo_.desplazamiento(); }
  Demostracion::Punto cursor() const { return demo_.cursor(); }
  std::vector<std::string> marcasVivas() const;
  // Cuántas veces se han repintado las gráficas por un cambio de sesion::Graficas.
  std::uint64_t repintadosGraficas() const { return repintadosGraficas_; }
  GraficaMesa& graficaDesplazamiento() { return *desplazamientoGrafica_; }
  GraficaMesa& graficaCurva() { return *curvaGrafica_; }
  CurvaConfigurada& curvaConfigurada() { return *curvaConfigurada_; }
  // Los ajustes del puntero con los que va la curva y cuántos movimientos han llegado con ellos.
  const sesion::AjustesPuntero& ajustesPuntero() const { return ajustesPuntero_; }
  std::uint64_t movimientosDesdeAjustes() const;
  // Lo de arriba en JSON, con dónde están en pantalla la zona de pruebas y la página.
  std::string estadoJson() const;
  // Cuántas veces se ha escrito el estado en su archivo.
  std::uint64_t escriturasEstado() const { return escrituras_; }

 protected:
  bool event(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void construir();
  void entregado(const sim::Entrega& e);
  void anotado(const sim::Anotacion& a);
  void cambiado();
  void revisarAjustesPuntero();
  void curvaMedida();
  double ahora() const;

  sesion::Sesion& sesion_;
  sesion::RatonReal raton_;
  Demostracion demo_;
  Enlace enlace_;
  AreaPruebas* area_ = nullptr;
  PaginaMesa* pagina_ = nullptr;
  GraficaMesa* desplazamientoGrafica_ = nullptr;
  GraficaMesa* curvaGrafica_ = nullptr;
  CurvaConfigurada* curvaConfigurada_ = nullptr;
  int observadorEntregas_ = 0, observadorDiario_ = 0;
  std::uint64_t desplazamientoVisto_ = 0, curvaVista_ = 0, demoVista_ = 0;
  std::uint64_t preferenciasVistas_ = 0;
  sesion::AjustesPuntero ajustesPuntero_;
  std::uint64_t desdeAjustes_ = 0;
  std::uint64_t repintadosGraficas_ = 0;
  std::string rutaEstado_;
  std::string estadoEscrito_;
  std::uint64_t escrituras_ = 0;
  QTimer estadoPendiente_;  // une en una escritura los cambios de un mismo cuadro
};

}  // namespace escritorio
