#!/usr/bin/env bash
# Un guion que no vale: un solo error claro, salida distinta de cero y nada en la salida.
set -u
programa=$1 guion=$2 mensaje=$3
salida=$("$programa" "$guion" 2> /tmp/error.$$); codigo=$?
error=$(cat /tmp/error.$$); rm -f /tmp/error.$$
[ "$codigo" -ne 0 ] || { echo "salió con 0"; exit 1; }
[ -z "$salida" ] || { echo "escribió algo antes de parar: $salida"; exit 1; }
[ "$(printf '%s\n' "$error" | wc -l)" -eq 1 ] || { echo "más de una línea de error: $error"; exit 1; }
case "$error" in *"$mensaje"*) ;; *) echo "error inesperado: $error"; exit 1 ;; esac
