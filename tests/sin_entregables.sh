#!/usr/bin/env bash
# Los módulos de los entregables definen sus funciones (agente::, panel::); ninguno de los demás
# binarios dados tras "--" define ni una.
set -euo pipefail
definidas() { nm -C --defined-only "$1" | grep -E ' [TtWw] (agente|panel)::' || true; }
modulos=()
while [ "$1" != "--" ]; do modulos+=("$1"); shift; done
shift
for m in "${modulos[@]}"; do
  [ -n "$(definidas "$m")" ] || { echo "no se ven funciones de los entregables en $m"; exit 1; }
done
fallo=0
for b in "$@"; do
  encontradas=$(definidas "$b")
  if [ -n "$encontradas" ]; then
    echo "$b lleva código de los entregables:"
    printf '%s\n' "$encontradas" | head -n 10
    fallo=1
  fi
done
exit $fallo
