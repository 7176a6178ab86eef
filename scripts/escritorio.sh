#!/usr/bin/env bash
# Compila (Release) y abre vadrilo-escritorio: la sesión simulada en una ventana, en tiempo real.
# Los argumentos van al programa (--sistema 10.4, --sin-acceso, --estadisticas...).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/dependencias.sh
registro=$(mktemp)
trap 'rm -f "$registro"' EXIT
if ! { cmake --preset release &&
  cmake --build --preset release --target vadrilo-escritorio; } >"$registro" 2>&1; then
  cat "$registro" >&2
  echo "escritorio.sh: la compilación ha fallado (arriba, lo que dijo)." >&2
  exit 1
fi
exec build-release/escritorio/vadrilo-escritorio "$@"
