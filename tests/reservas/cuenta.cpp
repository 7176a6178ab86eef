// El operador new global de este programa: cuenta y pide a malloc. Todas las variantes que
// reservan pasan por aquí (la de arreglos y la que no lanza llaman a esta); las alineadas, aparte.
#include "reservas/cuenta.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<std::uint64_t> cuenta{0};
}

std::uint64_t pruebas::reservasHechas() {
  return cuenta.load();
}

// GCC toma los free de abajo por parejas mal hechas con estos new: es la sustitución global.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
  ++cuenta;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t n, std::align_val_t a) {
  ++cuenta;
  const auto alineado = static_cast<std::size_t>(a);
  // aligned_alloc pide un tamaño múltiplo de la alineación.
  const std::size_t tamano = (n + alineado - 1) / alineado * alineado;
  if (void* p = std::aligned_alloc(alineado, tamano ? tamano : alineado)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
