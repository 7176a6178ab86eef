#!/usr/bin/env bash
# vadrilo-escritorio sin servidor X (sin DISPLAY, o con una que no existe): una sola línea de
# error que lo dice, salida 1 y ningún aborto.
# uso: sin_pantalla.sh PROGRAMA [DISPLAY]
set -uo pipefail
programa=$1
display=${2:-}
errores=$(mktemp)
trap 'rm -f "$errores"' EXIT
if [ -n "$display" ]; then
  env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY DISPLAY="$display" "$programa" >/dev/null 2>"$errores"
else
  env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY -u DISPLAY "$programa" >/dev/null 2>"$errores"
fi
codigo=$?
mal=0
if [ "$codigo" -ne 1 ]; then
  echo "FALLO: salió con $codigo, no con 1" >&2
  mal=1
fi
if [ "$(wc -l <"$errores")" -ne 1 ] || ! grep -q "^vadrilo-escritorio: .*pantalla" "$errores"; then
  echo "FALLO: se esperaba una línea de error sobre la pantalla; dijo:" >&2
  mal=1
fi
cat "$errores" >&2
exit $mal
