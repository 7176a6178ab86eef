// Los avisos de Vadrilo que se han publicado en el mundo, por sufijo.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "agent/nombres.h"
#include "mundo/mundo.h"

namespace pruebas {

inline std::size_t cuantosPublicados(const sim::Mundo& m, const char* sufijo) {
  std::size_t n = 0;
  for (const auto& a : m.avisos()) n += a.nombre == vadrilo::nombreAviso(sufijo);
  return n;
}

// Cada uno con su hora y su objeto.
inline std::vector<std::pair<double, std::optional<std::string>>> publicados(const sim::Mundo& m,
                                                                             const char* sufijo) {
  std::vector<std::pair<double, std::optional<std::string>>> r;
  for (const auto& a : m.avisos()) {
    if (a.nombre == vadrilo::nombreAviso(sufijo)) r.emplace_back(a.tiempo, a.objeto);
  }
  return r;
}

}  // namespace pruebas
