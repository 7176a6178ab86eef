#!/usr/bin/env bash
# Corre un guion (vacío: el de por defecto) y compara su línea de tiempo con la esperada; si
# cambia, enseña la diferencia. Con --dibujo ARCHIVO, además ha de dejar ese dibujo.
set -u
programa=$1 guion=$2 esperado=$3
dibujo=""
[ "${4:-}" = "--dibujo" ] && dibujo=$5
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
argumentos=()
[ -n "$guion" ] && argumentos=("$guion")
(cd "$tmp" && "$programa" "${argumentos[@]}" > salida.txt 2> errores.txt) || { cat "$tmp/errores.txt"; exit 1; }
diff -u --label esperado --label obtenido "$esperado" "$tmp/salida.txt" || exit 1
if [ -n "$dibujo" ] && [ ! -s "$tmp/$dibujo" ]; then
  echo "no dejó el dibujo $dibujo"
  exit 1
fi
