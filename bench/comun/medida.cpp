#include "medida.h"

#include "agent/arranque.h"
#include "agent/nombres.h"
#include "plataforma/preferencias.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<std::uint64_t> cuenta{0};
}

std::uint64_t medida::reservas() {
  return cuenta.load();
}

medida::Escena::Escena(const std::vector<std::pair<std::string, plataforma::Valor>>& claves) {
  panel = m.crearProceso("Panel");
  m.en(panel, [&] {
    for (const auto& [k, v] : claves) plataforma::ponerValorApp(k, v, vadrilo::dominioApp);
    plataforma::sincronizarApp(vadrilo::dominioApp);
  });
  agente = m.iniciar("VadriloAgent", agente::main);
}

plataforma::Evento* medida::soloPasar(plataforma::ProxyTap, plataforma::TipoEvento,
                                      plataforma::Evento* e, void*) {
  return e;
}

// GCC toma el free de abajo por una pareja mal hecha con este new: es la sustitución global.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
  ++cuenta;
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

// En cada programa, la referencia medida en la misma tanda: una llamada de tap que sólo deja
// pasar el evento, sin mirarlo.
void BM_pasoDirecto(benchmark::State& state) {
  medida::Escena e({});
  plataforma::EventoPropio ev;
  e.m.en(e.agente, [&] { ev = plataforma::crearEvento(); });
  medida::medir(state, e.m, e.agente, [&] {
    benchmark::DoNotOptimize(
        medida::soloPasar(plataforma::ProxyTap{}, plataforma::tipoRueda, ev.get(), nullptr));
  });
}
BENCHMARK(BM_pasoDirecto);

}  // namespace
