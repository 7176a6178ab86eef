// El reloj de la ventana: el tiempo virtual del mundo va al paso del de la pared (virtual =
// v0 + (pared - p0)). Un temporizador de un solo disparo despierta a la hora de lo próximo
// agendado, corre la agenda hasta ahora y se vuelve a armar: nunca se sondea.
#pragma once

#include <QObject>
#include <QTimer>
#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>

namespace sim {
class Mundo;
}

namespace escritorio {

class Reloj : public QObject {
  Q_OBJECT

 public:
  // Segundos de un reloj monótono de la pared; las pruebas dan uno propio y no esperan nada.
  using Pared = std::function<double()>;
  static Pared paredReal();

  explicit Reloj(Pared pared = paredReal(), QObject* padre = nullptr);
  ~Reloj() override;

  // Lleva este mundo desde ahora (nulo: ninguno): su hora de ahora es la de la pared de ahora.
  void llevar(sim::Mundo* mundo);
  // Lo que se hace tras cada vez que corre la agenda (refrescar la ventana).
  void trasCadaPaso(std::function<void()> f) { trasPaso_ = std::move(f); }

  double ahoraVirtual() const;
  // La hora de la pared (la de las pruebas, si dan una).
  double ahoraPared() const { return pared_(); }
  // Arma el temporizador para lo próximo agendado (o lo para si no hay nada): tras cada acción
  // del usuario, que puede haber agendado algo.
  void planificar();
  // Corre la agenda hasta ahora sin esperar al temporizador: antes de que llegue una acción del
  // usuario, para que ocurra a su hora. No hace nada si el mundo está ocupado.
  void ponerAlDia();

  // Mientras viva, el reloj está corriendo la agenda: un despertar que llegue dentro (desde el
  // bucle de eventos de un diálogo que abra algo de lo que corre) no lo vuelve a correr. Quien
  // lo tomó vuelve a planificar al acabar.
  class Ocupado {
   public:
    explicit Ocupado(Reloj& r);
    ~Ocupado();
    Ocupado(const Ocupado&) = delete;
    Ocupado& operator=(const Ocupado&) = delete;

   private:
    Reloj& reloj_;
  };
  bool ocupado() const { return ocupado_ > 0; }

  // La hora virtual para la que está armado el temporizador; nada si no lo está.
  std::optional<double> armadoPara() const { return armado_; }
  // Los milisegundos con los que se armó la última vez.
  int intervaloMs() const { return temporizador_.interval(); }
  std::uint64_t despertares() const { return despertares_; }

  // Cuánto tarde corrió lo que vencía respecto de su hora virtual: al despertar el temporizador
  // o, si una acción del usuario se le adelantó, al ponerse al día antes de ella. Los percentiles
  // salen de un histograma de décimas de milisegundo (lo que pase de su tope cuenta como el
  // máximo).
  struct Retrasos {
    std::uint64_t cuantos = 0;
    double maximoS = 0, mediaS = 0, p50S = 0, p99S = 0;
  };
  Retrasos retrasos() const;

  // Con la variable de entorno VADRILO_REGISTRO_RELOJ=RUTA, una línea por cada vez que corre lo
  // que vencía: «despertar|al-dia PARED RETRASO_MS» (la pared en segundos del reloj monótono;
  // un despertar sin nada vencido, con «-»). Es lo que lee la medida de la mesa.
  static constexpr const char* variableRegistro = "VADRILO_REGISTRO_RELOJ";

 public slots:
  // Lo que hace el temporizador al vencer (y las pruebas, con su propia pared).
  void despertar();

 private:
  void correrHasta(double t);
  // Lo que vencía corre ahora (si venció): se cuenta su retraso.
  void contarRetraso(const char* como, double ahora);

  Pared pared_;
  sim::Mundo* mundo_ = nullptr;
  double v0_ = 0, p0_ = 0;
  std::function<void()> trasPaso_;
  QTimer temporizador_;
  std::optional<double> armado_;
  int ocupado_ = 0;
  std::uint64_t despertares_ = 0;
  std::uint64_t retrasados_ = 0;
  double retrasoMaximoS_ = 0, retrasoTotalS_ = 0;
  static constexpr double cubetaS = 1e-4;
  std::array<std::uint32_t, 2500> histograma_{};  // hasta 250 ms, en décimas de milisegundo
  std::FILE* registro_ = nullptr;
};

}  // namespace escritorio
