// Coste del tap por evento de rueda en cada modo, al lado de una llamada que sólo deja pasar
// el evento, y coste de un tic del animador. Se cuentan las reservas de memoria dentro del
// bucle medido: en 10.5 ninguna por evento ni por tic.
#include <benchmark/benchmark.h>

#include "agent/despacho.h"
#include "agent/suave.h"
#include "medida.h"

namespace {

using namespace plataforma;
using medida::Escena;
using medida::medir;

Escena escenaRueda(std::int64_t modo) {
  return Escena({{"ModoRueda", Valor::entero(modo)}, {"InvertirVertical", Valor::booleano(true)}});
}

void BM_alPasarRueda(benchmark::State& state) {
  Escena e = escenaRueda(state.range(0));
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
  Escena e = escenaRueda(2);
  medir(state, e.m, e.agente, [&] {
    // Siempre algo pendiente: cada tic crea y publica un evento de píxeles.
    agente::suave->pendienteV = 600;
    agente::ticSuave(nullptr, nullptr);
  });
}
BENCHMARK(BM_ticSuave);

}  // namespace

BENCHMARK_MAIN();
