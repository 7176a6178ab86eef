#!/usr/bin/env bash
# Compila y pasa todas las pruebas. Con --sanitizers, en una compilación aparte con
# AddressSanitizer y UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/dependencias.sh

dir=build
opciones=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
if [ "${1:-}" = "--sanitizers" ]; then
  dir=build-san
  opciones=(-DCMAKE_BUILD_TYPE=Debug -DVADRILO_SANITIZAR=ON -DVADRILO_BENCH=OFF)
fi
cmake -S . -B "$dir" -G Ninja "${opciones[@]}" >/dev/null
cmake --build "$dir"
cd "$dir"
ctest --output-on-failure -j "$(nproc)"
