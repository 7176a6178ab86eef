// De los eventos que salen (los que deja pasar el tap, cambiados o no, y los que publica el
// agente) a marcos del ratón y del teclado virtuales:
//
//   movimiento (5, 6, 7, 27)  → REL_X, REL_Y de los campos de delta
//   botones (1-4, 25, 26)     → BTN_LEFT…BTN_TASK por el número del botón (el izquierdo y el
//                               derecho por su tipo); cada pulsación se cuenta: nada se pulsa dos
//                               veces y se suelta cuando lo suelta el último que lo tenía
//   rueda (22)                → v120 primero (de los píxeles si es continuo, si no de las líneas
//                               en coma fija) y REL_WHEEL/REL_HWHEEL en el mismo marco cada ±120
//                               acumulados, como los controladores del núcleo
//   teclas (10, 11)           → el teclado virtual por la tabla (tabla_teclas.h), los
//                               modificadores pulsados antes y soltados después
//   lo demás                  → nada
//
// Lo que sale de un mismo marco del ratón de verdad va en un marco, mientras no repita un código
// (un botón que baja y sube en un marco no lo ve nadie); lo que publica un programa va en marcos
// suyos. Lo que no se reescribe pasa tal cual, contado como lo demás.
#pragma once

#include <linux/input.h>

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>

#include "entrada/tabla_teclas.h"
#include "evento.h"

namespace plataforma::entrada {

enum class Destino : std::uint8_t { raton, teclado };

inline constexpr std::size_t maxEventosDeMarco = 24;

struct Marco {
  Destino destino = Destino::raton;
  bool transicion = false;  // baja o suelta un botón del ratón: lo que espacia el ritmo
  bool sintetico = false;   // sale de un evento publicado, no de un ratón
  std::uint8_t n = 0;
  std::array<input_event, maxEventosDeMarco> ev{};  // el último, SYN_REPORT

  bool tiene(std::uint16_t tipo, std::uint16_t codigo) const;
};

// Adonde van los marcos hechos, en orden.
class Sumidero {
 public:
  virtual void meter(const Marco& m) = 0;

 protected:
  ~Sumidero() = default;
};

class Emisor {
 public:
  explicit Emisor(Sumidero& sumidero) : sumidero_(sumidero) {}

  // Un evento que sale: el que devolvió el tap o uno publicado (sintetico).
  void emitir(const Evento& e, bool sintetico);
  // Un movimiento que el tap se tragó: el cursor se mueve igual, como en el sistema, donde se
  // mueve por debajo de los taps (con los deltas que el tap le dejó escritos).
  void moverTragado(const Evento& e);
  // Códigos de un ratón agarrado que nadie reescribe.
  void pasar(const input_event* ev, std::size_t n);
  // Pulsar y soltar una tecla con sus modificadores (los atajos del escritorio).
  void teclear(TeclaEvdev t);
  // Termina los marcos abiertos.
  void cerrar();

  int pulsaciones(int boton) const { return pulsados_[static_cast<std::size_t>(boton)]; }

 private:
  Marco& abierto(Destino d, bool sintetico, std::size_t caben);
  void anadir(Destino d, bool sintetico, std::uint16_t tipo, std::uint16_t codigo,
              std::int64_t valor);
  void cerrar(Marco& m);
  void movimiento(const Evento& e, bool sintetico);
  void boton(const Evento& e, bool sintetico);
  void rueda(const Evento& e, bool sintetico);
  void tecla(const Evento& e);
  // Una transición contada de una tecla del teclado virtual, en su propio marco.
  void pulsarTecla(std::uint16_t codigo);
  void soltarTecla(std::uint16_t codigo);

  Sumidero& sumidero_;
  Marco raton_, teclado_;  // abiertos mientras n > 0
  std::array<int, 8> pulsados_{};
  std::int64_t legado_[2]{};     // v120 acumulados hacia la siguiente muesca de REL_WHEEL
  std::int64_t restoFijo_[2]{};  // resto de pasar la coma fija a v120
  std::array<std::uint16_t, KEY_CNT> cuentaTeclas_{};
  // Por código de la plataforma: la tecla que pulsó su bajada y los modificadores que añadió.
  std::array<std::uint16_t, 128> abajoDe_{};
  std::array<std::uint8_t, 128> modsDe_{};
  std::bitset<128> desconocidas_;  // ya anotadas
};

}  // namespace plataforma::entrada
