// Lo común de las medidas: un mundo con el agente en marcha, la llamada de referencia que sólo
// deja pasar, y la cuenta de reservas de memoria (el operador new global está sustituido en
// todos los programas de medida).
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "mundo/mundo.h"
#include "plataforma/eventos.h"
#include "plataforma/valores.h"

namespace medida {

std::uint64_t reservas();

// Un mundo con esas preferencias guardadas por un panel y el agente ya arrancado.
struct Escena {
  explicit Escena(const std::vector<std::pair<std::string, plataforma::Valor>>& claves);
  sim::Mundo m;
  int panel, agente;
};

// La referencia: una llamada de tap que no mira el evento.
plataforma::Evento* soloPasar(plataforma::ProxyTap, plataforma::TipoEvento, plataforma::Evento* e,
                              void*);

// Mide cuerpo() dentro del proceso pid y anota las reservas por vuelta, sin contar las de
// vaciar de vez en cuando la cola del servidor de ventanas y lo anotado por el mundo.
template <class F>
void medir(benchmark::State& state, sim::Mundo& m, int pid, F&& cuerpo) {
  std::uint64_t antes = 0, fuera = 0, vueltas = 0;
  m.en(pid, [&] {
    // Una tanda entera antes de contar: llena el almacén de eventos y la cola del servidor.
    for (int i = 0; i < 1024; ++i) cuerpo();
    m.asentar();
    m.olvidarAnotaciones();
    antes = reservas();
    for (auto _ : state) {
      cuerpo();
      if (++vueltas % 1024 == 0) {
        state.PauseTiming();
        std::uint64_t r = reservas();
        m.asentar();
        m.olvidarAnotaciones();
        fuera += reservas() - r;
        state.ResumeTiming();
      }
    }
  });
  state.counters["reservas/vuelta"] =
      benchmark::Counter(double(reservas() - antes - fuera) / double(state.iterations()));
}

}  // namespace medida
