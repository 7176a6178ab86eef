#!/usr/bin/env bash
# Vuelve a escribir la línea de tiempo esperada de cada escenario (y la de la sesión de por
# defecto) con lo que da ahora vadrilo-sesion, para revisar un cambio como un diff de git.
set -euo pipefail
cd "$(dirname "$0")/.."
raiz=$PWD
cmake --preset pruebas >/dev/null
cmake --build --preset pruebas --target vadrilo-sesion >/dev/null
programa=$raiz/build/sesion/vadrilo-sesion
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp"
for guion in "$raiz"/sesion/escenarios/*.guion; do
  "$programa" "$guion" > "${guion%.guion}.esperado"
done
"$programa" > "$raiz/sesion/escenarios/por_defecto.esperado"
cd "$raiz"
git status --short -- sesion/escenarios
