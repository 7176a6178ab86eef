// El ritmo de la salida. libinput quita los rebotes de los botones de todo puntero: un soltar a
// menos de 25 ms de su pulsar se retiene, y un pulsar a menos de 25 ms de ese soltar se traga los
// dos. Así, los botones que publica un programa (el doble clic del agente: cuatro transiciones)
// salen espaciados por un reloj de verdad: cada pulsación y cada hueco duran al menos 30 ms,
// contados desde la última transición que salió por el ratón virtual, fuera de quien fuera.
//
// Lo que viene detrás de un marco que espera, espera con él y sale en su orden (y si es otra
// transición, también espaciada). Los botones del ratón de verdad salen cuando llegan mientras
// nada espera: sus rebotes los sigue quitando libinput, como sin nosotros.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "entrada/a_marcos.h"

namespace plataforma::entrada {

inline constexpr double separacionTransicionesS = 0.030;

// La hora de la pared. Una transición cuenta desde que acabó de escribirse, no desde que se pidió:
// un proceso que el sistema para un momento antes de escribir no acerca la siguiente a ella.
class Hora {
 public:
  virtual double ahora() = 0;

 protected:
  ~Hora() = default;
};

// Quien escribe de verdad en los dispositivos virtuales.
class Escritor {
 public:
  virtual void escribir(const Marco& m) = 0;
  // Entre los dos, lo escrito puede juntarse y salir de una vez al acabar (una llamada al sistema
  // por lectura, no por marco); fuera, sale en cada escribir.
  virtual void empezarLote() {}
  virtual void acabarLote() {}

 protected:
  ~Escritor() = default;
};

class Ritmo {
 public:
  Ritmo(Escritor& escritor, Hora& hora);

  // Sale ya si puede; si no, a la cola.
  void meter(const Marco& m, double ahora);
  // Saca lo que ya puede salir.
  void alVencer(double ahora);
  // Cuándo puede salir lo primero que espera; nada si no espera nada.
  std::optional<double> proxima() const;
  // Al terminar: lo que esperaba ya no sale.
  void descartar() { cabeza_ = cuenta_ = 0; }

 private:
  bool puedeSalir(const Marco& m, double ahora) const;
  void escribir(const Marco& m, double ahora);

  Escritor& escritor_;
  Hora& hora_;
  double ultimaTransicion_;
  std::vector<Marco> cola_;  // anillo; crece sólo cuando se llena
  std::size_t cabeza_ = 0, cuenta_ = 0;
};

}  // namespace plataforma::entrada
