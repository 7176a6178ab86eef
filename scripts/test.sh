#!/usr/bin/env bash
# Compila y pasa todas las pruebas. Con --sanitizers, en una compilación aparte con
# AddressSanitizer y UndefinedBehaviorSanitizer; con --hilos, en otra con ThreadSanitizer.
# Con --estricto (la integración continua), un aviso del compilador es un error. Con --hilos no
# se compila la ventana (vadrilo-escritorio): Qt no está instrumentado para ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/dependencias.sh

# Cada compilación es un preset de CMakePresets.json (su carpeta y sus opciones); el modo
# estricto va encima, en la caché.
preset=pruebas
estricto=OFF
for a in "$@"; do
  case "$a" in
    --sanitizers) preset=sanitizers ;;
    --hilos) preset=hilos ;;
    --estricto) estricto=ON ;;
    *)
      echo "test.sh: opción desconocida «$a» (--sanitizers, --hilos, --estricto)" >&2
      exit 2
      ;;
  esac
done
cmake --preset "$preset" -DVADRILO_ESTRICTO="$estricto" >/dev/null
cmake --build --preset "$preset"
ctest --preset "$preset" -j "$(nproc)"
