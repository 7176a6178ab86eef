#!/usr/bin/env bash
# Compila y pasa todas las pruebas. Con --sanitizers, en una compilación aparte con
# AddressSanitizer y UndefinedBehaviorSanitizer; con --hilos, en otra con ThreadSanitizer.
# Con --estricto (la integración continua), un aviso del compilador es un error. Con --hilos no
# se compila la ventana (vadrilo-escritorio): Qt no está instrumentado para ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/dependencias.sh

dir=build
opciones=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DVADRILO_SANITIZAR=OFF -DVADRILO_SANITIZAR_HILOS=OFF
          -DVADRILO_ESCRITORIO=ON)
estricto=OFF
for a in "$@"; do
  case "$a" in
    --sanitizers)
      dir=build-san
      opciones=(-DCMAKE_BUILD_TYPE=Debug -DVADRILO_SANITIZAR=ON -DVADRILO_SANITIZAR_HILOS=OFF
                -DVADRILO_BENCH=OFF -DVADRILO_ESCRITORIO=ON)
      ;;
    --hilos)
      # Optimizado: ThreadSanitizer ya multiplica el tiempo de cada acceso a memoria.
      dir=build-hilos
      opciones=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DVADRILO_SANITIZAR=OFF -DVADRILO_SANITIZAR_HILOS=ON
                -DVADRILO_BENCH=OFF -DVADRILO_ESCRITORIO=OFF)
      ;;
    --estricto) estricto=ON ;;
    *)
      echo "test.sh: opción desconocida «$a» (--sanitizers, --hilos, --estricto)" >&2
      exit 2
      ;;
  esac
done
cmake -S . -B "$dir" -G Ninja "${opciones[@]}" -DVADRILO_ESTRICTO="$estricto" >/dev/null
cmake --build "$dir"
cd "$dir"
ctest --output-on-failure -j "$(nproc)"
