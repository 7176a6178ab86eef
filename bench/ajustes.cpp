// Cuánto cuesta una carga completa de ajustes sobre un archivo de preferencias realista.
#include <benchmark/benchmark.h>

#include "agent/ajustes.h"
#include "agent/arranque.h"
#include "agent/nombres.h"
#include "mundo/mundo.h"
#include "plataforma/preferencias.h"

namespace {

using plataforma::Valor;

// Lo que deja el panel tras un uso normal: todas las claves, atajos y aplicaciones.
void guardarAjustesRealistas(sim::Mundo& m, int pid) {
  m.en(pid, [] {
    auto poner = [](const char* k, Valor v) {
      plataforma::ponerValorApp(k, v, vadrilo::dominioApp);
    };
    poner("InvertirVertical", Valor::booleano(true));
    poner("InvertirHorizontal", Valor::booleano(false));
    poner("ModoRueda", Valor::entero(2));
    poner("LineasPorPaso", Valor::real(3));
    poner("PixelesPorPaso", Valor::real(80));
    poner("DuracionSuaveMs", Valor::real(180));
    poner("ControlarPuntero", Valor::booleano(true));
    poner("Velocidad", Valor::real(2.25));
    poner("SinAceleracion", Valor::booleano(false));
    poner("CurvaPropia", Valor::booleano(false));
    poner("CurvaSensibilidad", Valor::real(1.1));
    poner("CurvaAceleracion", Valor::real(0.5));
    poner("CurvaUmbral", Valor::real(2.5));
    poner("CurvaExponente", Valor::real(1.6));
    poner("CurvaTope", Valor::real(6.5));
    char k[64];
    for (int n = 1; n <= 4; ++n) {
      std::snprintf(k, sizeof k, "Boton%dAccion", n);
      poner(k, Valor::entero(n * 3 % 13));
      std::snprintf(k, sizeof k, "Boton%dTecla", n);
      poner(k, Valor::entero(40 + n));
      std::snprintf(k, sizeof k, "Boton%dMods", n);
      poner(k, Valor::entero(0x100000));
      std::snprintf(k, sizeof k, "Boton%dTexto", n);
      poner(k, Valor::cadena("⌘K"));
      std::snprintf(k, sizeof k, "Boton%dApp", n);
      poner(k, Valor::cadena("/Applications/Utilidades/Monitor de Actividad.app"));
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
