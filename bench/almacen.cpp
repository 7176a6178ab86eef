// Coste del almacén de preferencias de un proceso sobre un archivo real con unas preferencias
// realistas, por los servicios de preferencias.
#include <benchmark/benchmark.h>

#include <string>

#include "agent/nombres.h"
#include "mundo/listas.h"
#include "mundo/mundo.h"
#include "plataforma/preferencias.h"
#include "soporte/preferencias_realistas.h"

namespace {

using plataforma::Host;
using plataforma::Valor;

constexpr const char* app = vadrilo::dominioApp;

// Un proceso con el archivo ya escrito y su copia en memoria cargada.
struct Escena {
  sim::Mundo m;
  int pid = m.crearProceso("Panel");
  bool preparar(benchmark::State& estado) {
    bool escrito = false;
    m.en(pid, [&] {
      for (const auto& [clave, valor] : pruebas::preferenciasRealistas()) {
        plataforma::ponerValor(clave, valor, app, Host::cualquiera);
      }
      escrito = plataforma::sincronizar(app, Host::cualquiera);
    });
    if (!escrito) estado.SkipWithError("no se pudo escribir el archivo de preferencias");
    return escrito;
  }
};

// Releer, aplicar, escribir el temporal, volcarlo a disco y renombrar: el volcado manda.
void BM_SincronizarConUnaClaveCambiada(benchmark::State& estado) {
  Escena e;
  if (!e.preparar(estado)) return;
  std::int64_t n = 0;
  e.m.en(e.pid, [&] {
    for (auto _ : estado) {
      plataforma::ponerValor("LineasPorPaso", Valor::entero(++n), app, Host::cualquiera);
      if (!plataforma::sincronizar(app, Host::cualquiera)) {
        estado.SkipWithError("sincronizar no pudo escribir");
      }
    }
  });
}
BENCHMARK(BM_SincronizarConUnaClaveCambiada);

// Sin cambios propios ni ajenos debe bastar un stat.
void BM_SincronizarSinCambios(benchmark::State& estado) {
  Escena e;
  if (!e.preparar(estado)) return;
  const sim::Mundo::CuentasPreferencias antes = e.m.cuentasPreferencias(e.pid);
  e.m.en(e.pid, [&] {
    for (auto _ : estado) benchmark::DoNotOptimize(plataforma::sincronizar(app, Host::cualquiera));
  });
  const sim::Mundo::CuentasPreferencias despues = e.m.cuentasPreferencias(e.pid);
  if (despues.lecturas != antes.lecturas || despues.escrituras != antes.escrituras) {
    estado.SkipWithError("sincronizar sin cambios tocó el archivo");
  }
}
BENCHMARK(BM_SincronizarSinCambios);

void BM_CopiarClaveDeLaCache(benchmark::State& estado) {
  Escena e;
  if (!e.preparar(estado)) return;
  e.m.en(e.pid, [&] {
    for (auto _ : estado) {
      benchmark::DoNotOptimize(plataforma::copiarValor("Boton3App", app, Host::cualquiera));
    }
  });
}
BENCHMARK(BM_CopiarClaveDeLaCache);

// Las dos mitades de la sincronización con cambios, sin el disco.
void BM_AnalizarListaXml(benchmark::State& estado) {
  const std::string xml =
      *sim::serializarLista(Valor::diccionario(pruebas::preferenciasRealistas()));
  for (auto _ : estado) benchmark::DoNotOptimize(sim::analizarLista(xml));
  estado.SetBytesProcessed(estado.iterations() * static_cast<std::int64_t>(xml.size()));
}
BENCHMARK(BM_AnalizarListaXml);

void BM_SerializarLista(benchmark::State& estado) {
  const Valor v = Valor::diccionario(pruebas::preferenciasRealistas());
  for (auto _ : estado) benchmark::DoNotOptimize(sim::serializarLista(v));
}
BENCHMARK(BM_SerializarLista);

}  // namespace

BENCHMARK_MAIN();
