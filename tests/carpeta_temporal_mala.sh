#!/usr/bin/env bash
# Con TMPDIR que no sirve (no existe, no es una carpeta, no cabe en una ruta), un programa del
# mundo dice por qué en una sola línea y sale con 1: ni aborta ni escribe nada más.
# uso: carpeta_temporal_mala.sh PROGRAMA [ARGUMENTOS...]
set -uo pipefail
nombre=$(basename "$1")
archivo=$(mktemp)
largo=$(printf 'a%.0s' $(seq 5000))
# Qt busca su carpeta de ejecución bajo TMPDIR si no se le da una, y avisa por su cuenta.
XDG_RUNTIME_DIR=$(mktemp -d)
export XDG_RUNTIME_DIR
trap 'rm -rf "$archivo" "$archivo.err" "$archivo.out" "$XDG_RUNTIME_DIR"' EXIT
mal=0
for tmpdir in /no/existe/vadrilo "$archivo" "/tmp/$largo"; do
  env TMPDIR="$tmpdir" QT_QPA_PLATFORM=offscreen "$@" >"$archivo.out" 2>"$archivo.err"
  codigo=$?
  if [ "$codigo" -ne 1 ] || [ "$(wc -l <"$archivo.err")" -ne 1 ] || [ -s "$archivo.out" ] ||
    ! grep -q "^$nombre: no se puede crear la carpeta del mundo simulado en «.*» (TMPDIR): " \
      "$archivo.err"; then
    echo "FALLO con TMPDIR=${tmpdir:0:60}: salida $codigo; dijo:" >&2
    cat "$archivo.err" "$archivo.out" >&2
    mal=1
  fi
done
exit $mal
