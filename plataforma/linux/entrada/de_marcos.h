// Del marco de un ratón agarrado (sus eventos de evdev hasta el SYN_REPORT) a los eventos de la
// plataforma, siempre en este orden:
//
//   1. el movimiento (REL_X, REL_Y): tipoMovido o, si había un botón pulsado antes del marco, el
//      arrastre de ese botón (el izquierdo si lo está, si no el derecho, si no el menor de los
//      otros, como el sistema), con sus deltas;
//   2. los botones, en el orden en que vienen: BTN_LEFT…BTN_TASK son los botones 0…7 (izquierdo,
//      derecho, central 2, lateral 3, extra 4, adelante 5, atrás 6, tarea 7);
//   3. la rueda, los dos ejes: las muescas enteras en un evento de líneas y las fracciones en uno
//      continuo de píxeles (rueda.h).
//
// Así un movimiento con un botón que se suelta en el mismo marco es todavía un arrastre, y un
// botón que baja en él hace su clic ya en el sitio nuevo. Cada evento lleva las banderas de los
// modificadores y la posición del cursor sustituto tras el movimiento del marco. Lo que no se
// reescribe (las teclas de un receptor combinado, los otros ejes REL) pasa aparte, tal cual.
#pragma once

#include <linux/input.h>

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>

#include "entrada/pantallas.h"
#include "evento.h"

namespace plataforma::entrada {

inline constexpr int botonesDelRaton = 8;  // BTN_LEFT…BTN_TASK

struct EstadoRaton {
  std::uint32_t botones = 0;            // bit n: BTN_LEFT + n pulsado
  bool altaV = false, altaH = false;    // el dispositivo ya mandó rueda de alta resolución
  std::int64_t medioV = 0, medioH = 0;  // medio píxel arrastrado en cada eje
  std::bitset<KEY_CNT> teclasPasadas;   // las que dejó pulsadas al pasar: se sueltan si se va
};

inline constexpr std::size_t maxEventosPorMarco = 16;
inline constexpr std::size_t maxPasantesPorMarco = 64;

struct Traduccion {
  std::size_t eventos = 0;
  std::array<Evento, maxEventosPorMarco> evento;
  std::size_t pasantes = 0;
  std::array<input_event, maxPasantesPorMarco> pasante;
};

// Traduce un marco entero (puede traer o no su SYN_REPORT al final).
void traducirMarco(EstadoRaton& estado, const input_event* marco, std::size_t n,
                   BanderasEvento banderas, Cursor& cursor, Traduccion& salida);

// Para un ratón que se va con botones pulsados: el soltar de cada uno, y el de las teclas que
// pasó, para que nada quede pulsado.
void soltarLoPulsado(EstadoRaton& estado, BanderasEvento banderas, const Cursor& cursor,
                     Traduccion& salida);

// Junta los eventos que da libevdev en marcos. Tras un SYN_DROPPED lo ya juntado no vale; lo que
// libevdev da después en modo de sincronía (lo que cambió de las teclas y los botones, hasta su
// SYN_REPORT) es un marco más: sus botones salen como eventos, y el movimiento perdido no vuelve.
class Ensamblador {
 public:
  // true cuando hay un marco completo en datos()/cuantos(); el siguiente meter empieza otro.
  bool meter(const input_event& ev);
  const input_event* datos() const { return marco_.data(); }
  std::size_t cuantos() const { return n_; }

 private:
  std::array<input_event, maxPasantesPorMarco> marco_{};
  std::size_t n_ = 0;
  bool completo_ = false;
  input_event sobrante_{};  // el que no cupo: empieza el trozo siguiente
  bool haySobrante_ = false;
};

}  // namespace plataforma::entrada
