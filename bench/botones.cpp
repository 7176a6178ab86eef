// Coste del tap por evento de un botón reescrito como otro (acciones 1 a 3), al lado de una
// llamada que sólo deja pasar el evento; sin reservas de memoria.
#include <benchmark/benchmark.h>

#include "agent/despacho.h"
#include "medida.h"

namespace {

using namespace plataforma;
using medida::Escena;
using medida::medir;

// Bajar, arrastrar y soltar el cuarto botón, reescrito con la acción dada.
void BM_alPasarBoton(benchmark::State& state) {
  Escena e({{"Boton3Accion", Valor::entero(state.range(0))}});
  EventoPropio ev;
  e.m.en(e.agente, [&] { ev = crearEvento(); });
  const TipoEvento fases[] = {tipoOtroAbajo, tipoOtroArrastrado, tipoOtroArriba};
  int i = 0;
  medir(state, e.m, e.agente, [&] {
    TipoEvento t = fases[i++ % 3];
    ponerTipo(*ev, t);
    ponerCampoEntero(*ev, campoNumeroBoton, 3);
    benchmark::DoNotOptimize(agente::alPasar(ProxyTap{}, t, ev.get(), nullptr));
  });
}
BENCHMARK(BM_alPasarBoton)->Arg(1)->Arg(2)->Arg(3);

}  // namespace

BENCHMARK_MAIN();
