// Coste de un cambio en el panel sobre un archivo de preferencias realista: 19 escrituras en la
// copia del proceso, una sincronización con el archivo (una escritura atómica) y el refresco
// de la vista.
#include <benchmark/benchmark.h>

#include "medida.h"
#include "pane/vadrilo_pane.h"

namespace {

using namespace plataforma;

void BM_cambio(benchmark::State& state) {
  medida::Escena e({{"Boton1Accion", Valor::entero(10)},
                    {"Boton1Texto", Valor::cadena("⌘K")},
                    {"Boton1Tecla", Valor::entero(40)},
                    {"Boton1Mods", Valor::entero(0x100000)},
                    {"Boton2Accion", Valor::entero(11)},
                    {"Boton2App", Valor::cadena("/Applications/Calculadora.app")},
                    {"ModoRueda", Valor::entero(2)}});
  int anfitrion = e.m.crearProceso("System Preferences");
  e.m.en(anfitrion, [&] {
    panel::VadriloPane p;
    p.loadMainView();
    int i = 0;
    for (auto _ : state) {
      // Un deslizador que se mueve: cada cambio es un valor nuevo que escribir.
      p.velocidad->ponerValor(1.0 + (i++ % 100) * 0.01);
      p.cambio(p.velocidad);
    }
  });
  auto c = e.m.cuentasPreferencias(anfitrion);
  state.counters["escrituras/cambio"] =
      benchmark::Counter(double(c.escrituras) / double(state.iterations()));
}
BENCHMARK(BM_cambio);

}  // namespace

BENCHMARK_MAIN();
