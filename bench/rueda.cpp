// Coste del tap por evento de rueda en cada modo, al lado de una llamada que sólo deja pasar
// el evento, y coste de un tic del animador. Se cuentan las reservas de memoria dentro del
// bucle medido: en 10.5 ninguna por evento ni por tic.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "agent/arranque.h"
#include "agent/despacho.h"
#include "agent/nombres.h"
#include "agent/suave.h"
#include "agent/suave_estado.h"
#include "mundo/mundo.h"
#include "plataforma/eventos.h"
#include "plataforma/preferencias.h"

namespace {
std::atomic<std::uint64_t> reservas{0};
}

// Sustituir el operador global para contar: GCC toma el free de abajo por una pareja mal hecha.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
  ++reservas;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

namespace {

using namespace plataforma;

// La referencia: una llamada de tap que no mira el evento.
Evento* soloPasar(ProxyTap, TipoEvento, Evento* e, void*) {
  return e;
}

struct Escena {
  explicit Escena(std::int64_t modo) {
    panel = m.crearProceso("Panel");
    m.en(panel, [&] {
      ponerValorApp("ModoRueda", Valor::entero(modo), vadrilo::dominioApp);
      ponerValorApp("InvertirVertical", Valor::booleano(true), vadrilo::dominioApp);
      sincronizarApp(vadrilo::dominioApp);
    });
    agente = m.iniciar("VadriloAgent", agente::main);
  }
  sim::Mundo m;
  int panel, agente;
};

template <class F>
void medir(benchmark::State& state, sim::Mundo& m, int pid, F&& cuerpo) {
  std::uint64_t antes = 0, fuera = 0, vueltas = 0;
  m.en(pid, [&] {
    // Una tanda entera antes de contar: llena el almacén de eventos y la cola del servidor.
    for (int i = 0; i < 1024; ++i) cuerpo();
    m.asentar();
    m.olvidarAnotaciones();
    antes = reservas.load();
    for (auto _ : state) {
      cuerpo();
      if (++vueltas % 1024 == 0) {
        // Vaciar la cola del servidor no es parte de lo medido, ni sus reservas.
        state.PauseTiming();
        std::uint64_t r = reservas.load();
        m.asentar();
        m.olvidarAnotaciones();
        fuera += reservas.load() - r;
        state.ResumeTiming();
      }
    }
  });
  state.counters["reservas/vuelta"] =
      benchmark::Counter(double(reservas.load() - antes - fuera) / double(state.iterations()));
}

void BM_pasoDirecto(benchmark::State& state) {
  Escena e(0);
  EventoPropio ev;
  e.m.en(e.agente, [&] { ev = crearEvento(); });
  medir(state, e.m, e.agente,
        [&] { benchmark::DoNotOptimize(soloPasar(ProxyTap{}, tipoRueda, ev.get(), nullptr)); });
}
BENCHMARK(BM_pasoDirecto);

void BM_alPasarRueda(benchmark::State& state) {
  Escena e(state.range(0));
  EventoPropio ev;
  e.m.en(e.agente, [&] {
    ev = crearEvento();
    ponerTipo(*ev, tipoRueda);
  });
  medir(state, e.m, e.agente, [&] {
    ponerCampoEntero(*ev, campoRuedaDelta1, 1);
    benchmark::DoNotOptimize(agente::alPasar(ProxyTap{}, tipoRueda, ev.get(), nullptr));
  });
  state.SetLabel(state.range(0) == 0   ? "modo 0 (sistema, invertido)"
                 : state.range(0) == 1 ? "modo 1 (líneas)"
                                       : "modo 2 (suave)");
}
BENCHMARK(BM_alPasarRueda)->Arg(0)->Arg(1)->Arg(2);

void BM_ticSuave(benchmark::State& state) {
  Escena e(2);
  medir(state, e.m, e.agente, [&] {
    // Siempre algo pendiente: cada tic crea y publica un evento de píxeles.
    agente::suave->pendienteV = 600;
    agente::ticSuave(nullptr, nullptr);
  });
}
BENCHMARK(BM_ticSuave);

}  // namespace

BENCHMARK_MAIN();
