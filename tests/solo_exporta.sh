#!/usr/bin/env bash
# Cada módulo de los paquetes exporta sólo su entrada (el main del agente, la fábrica del panel):
# lo demás que define, también lo que sale de las plantillas de la biblioteca de C++, es suyo por
# dentro y nadie que lo cargue ha de verlo.
# Uso: solo_exporta.sh módulo entrada [módulo entrada]...
set -euo pipefail
fallo=0
while [ $# -gt 0 ]; do
  modulo=$1 entrada=$2
  shift 2
  tabla=$(nm -D -C --defined-only "$modulo")
  nuestros=$(printf '%s\n' "$tabla" | cut -d' ' -f3-)
  if [ "$nuestros" != "$entrada" ]; then
    echo "$modulo debería exportar sólo $entrada, y exporta:"
    printf '%s\n' "$nuestros"
    fallo=1
  fi
done
exit $fallo
