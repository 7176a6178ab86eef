#!/usr/bin/env bash
# Corre un guion y compara su línea de tiempo con la esperada; si cambia, enseña la diferencia.
set -u
programa=$1 guion=$2 esperado=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
(cd "$tmp" && "$programa" "$guion" > salida.txt 2> errores.txt) || { cat "$tmp/errores.txt"; exit 1; }
diff -u --label esperado --label obtenido "$esperado" "$tmp/salida.txt"
