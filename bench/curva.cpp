// Coste de la curva propia por evento de movimiento (velocidad, ganancia, recorte a la
// pantalla, salto del cursor), al lado de una llamada que sólo deja pasar; sin reservas.
#include <benchmark/benchmark.h>

#include "agent/despacho.h"
#include "medida.h"

namespace {

using namespace plataforma;
using medida::Escena;
using medida::medir;

void BM_alPasarMovimiento(benchmark::State& state) {
  bool curva = state.range(0) != 0;
  Escena e({{"CurvaPropia", Valor::booleano(curva)}});
  EventoPropio ev;
  e.m.en(e.agente, [&] {
    ev = crearEvento();
    ponerTipo(*ev, tipoMovido);
  });
  std::int64_t i = 0;
  medir(state, e.m, e.agente, [&] {
    // Un vaivén de velocidades, por encima y por debajo del umbral.
    std::int64_t d = (i++ % 7) - 3;
    ponerCampoEntero(*ev, campoDeltaX, d * 2);
    ponerCampoEntero(*ev, campoDeltaY, -d);
    ponerUbicacion(*ev, Punto{700, 450});
    benchmark::DoNotOptimize(agente::alPasar(ProxyTap{}, tipoMovido, ev.get(), nullptr));
  });
  state.SetLabel(curva ? "curva propia" : "sin curva");
}
BENCHMARK(BM_alPasarMovimiento)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
