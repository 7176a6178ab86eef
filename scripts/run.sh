#!/usr/bin/env bash
# El trabajo principal: compila y corre la sesión simulada de por defecto (o el guion que se
# le dé), escribe su línea de tiempo y deja el dibujo del panel en salida/panel.svg.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/dependencias.sh
# La compilación calla si va bien; si falla, enseña lo que dijo el compilador.
registro=$(mktemp)
trap 'rm -f "$registro"' EXIT
if ! { cmake --preset pruebas && cmake --build --preset pruebas --target vadrilo-sesion; } \
  >"$registro" 2>&1; then
  cat "$registro" >&2
  echo "run.sh: la compilación ha fallado (arriba, lo que dijo); no hay sesión que correr." >&2
  exit 1
fi
raiz=$PWD
mkdir -p salida
cd salida
args=()
for a in "$@"; do
  # Un guion dado con ruta relativa se busca desde la raíz del proyecto.
  if [ -f "$raiz/$a" ]; then args+=("$raiz/$a"); else args+=("$a"); fi
done
"$raiz/build/sesion/vadrilo-sesion" "${args[@]}"
[ -f panel.svg ] && echo "(el dibujo del panel: salida/panel.svg)" >&2 || true
