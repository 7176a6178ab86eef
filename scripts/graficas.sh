#!/usr/bin/env bash
# Las dos gráficas del README (docs/desplazamiento.svg y docs/curva.svg), dibujadas por
# vadrilo-sesion con el guion scripts/graficas.guion. Con --comparar no escribe nada: falla si
# las de docs/ no son byte a byte las que salen ahora.
# uso: graficas.sh [--comparar] [PROGRAMA]   (sin PROGRAMA, el de build/, compilado si hace falta)
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
comparar=0
if [ "${1:-}" = "--comparar" ]; then
  comparar=1
  shift
fi
programa=${1:-}
if [ -z "$programa" ]; then
  (cd "$raiz" && cmake --preset pruebas >/dev/null &&
    cmake --build --preset pruebas --target vadrilo-sesion paquetes >/dev/null)
  programa=$raiz/build/sesion/vadrilo-sesion
fi
programa=$(realpath "$programa")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
(cd "$tmp" && "$programa" "$raiz/scripts/graficas.guion" >linea.txt) || {
  cat "$tmp/linea.txt" >&2
  exit 1
}
mal=0
for g in desplazamiento curva; do
  if [ ! -s "$tmp/$g.svg" ]; then
    echo "el guion no dibujó $g.svg" >&2
    exit 1
  fi
  if [ "$comparar" = 1 ]; then
    if ! cmp -s "$tmp/$g.svg" "$raiz/docs/$g.svg"; then
      echo "docs/$g.svg no es la que sale ahora (scripts/graficas.sh la rehace):" >&2
      diff -u --label docs/$g.svg --label ahora "$raiz/docs/$g.svg" "$tmp/$g.svg" >&2 || true
      mal=1
    fi
  else
    cp "$tmp/$g.svg" "$raiz/docs/$g.svg"
    echo "docs/$g.svg"
  fi
done
exit $mal
