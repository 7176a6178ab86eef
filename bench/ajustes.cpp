// Cuánto cuesta una carga completa de ajustes sobre un archivo de preferencias realista.
#include <benchmark/benchmark.h>

#include "agent/ajustes.h"
#include "agent/arranque.h"
#include "agent/nombres.h"
#include "mundo/mundo.h"
#include "plataforma/preferencias.h"
#include "soporte/preferencias_realistas.h"

namespace {

// El archivo de un usuario de verdad, guardado por el panel.
void guardarAjustesRealistas(sim::Mundo& m, int pid) {
  m.en(pid, [] {
    for (const auto& [clave, valor] : pruebas::preferenciasRealistas()) {
      plataforma::ponerValorApp(clave, valor, vadrilo::dominioApp);
    }
    plataforma::sincronizarApp(vadrilo::dominioApp);
  });
}

void BM_leerAjustes(benchmark::State& state) {
  sim::Mundo m;
  int panel = m.crearProceso("Panel");
  guardarAjustesRealistas(m, panel);
  int agente = m.iniciar("VadriloAgent", agente::main);
  std::int64_t n = 0;
  m.en(agente, [&] {
    for (auto _ : state) {
      agente::leerAjustes();
      benchmark::DoNotOptimize(agente::aj->modoRueda);
      if (++n % 4096 == 0) {
        state.PauseTiming();
        m.olvidarAnotaciones();
        state.ResumeTiming();
      }
    }
  });
  auto c = m.cuentasPreferencias(agente);
  state.counters["lecturasArchivo"] = static_cast<double>(c.lecturas);
}
BENCHMARK(BM_leerAjustes);

}  // namespace

BENCHMARK_MAIN();
