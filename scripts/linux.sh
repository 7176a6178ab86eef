#!/usr/bin/env bash
# Compila (Release) y enseña el agente de verdad en un núcleo de verdad, para quien no tiene un
# escritorio Linux a mano: arranca en QEMU el Linux de Debian (linux/vm), con un ratón uinput que
# hace de ratón, el agente que lo agarra y libinput leyendo lo que el agente escribe, y va escena
# por escena (linux/muestra): los ajustes de cada una, lo que mandó el ratón y lo que dio libinput.
#
# La primera vez trae el paquete del núcleo de Debian (~10 s); después tarda unos 20 s.
# VADRILO_COMPILACION: otra carpeta de compilación (build-release si no se dice).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/dependencias.sh
compilacion=${VADRILO_COMPILACION:-build-release}
registro=$(mktemp)
trap 'rm -f "$registro"' EXIT
if ! { cmake --preset release -B "$compilacion" &&
  cmake --build "$compilacion" --target vadrilo-agente vadrilo-preferencia paquetes \
    vadrilo-muestra; } >"$registro" 2>&1; then
  cat "$registro" >&2
  echo "linux.sh: la compilación ha fallado (arriba, lo que dijo)." >&2
  exit 1
fi
codigo=0
bash linux/medidas/con_agente.sh "$compilacion" --usuario ana -- \
  "$compilacion/linux/muestra/vadrilo-muestra" || codigo=$?
if [ "$codigo" -eq 77 ]; then
  echo "linux.sh: no se pudo arrancar la máquina virtual (arriba, por qué)." >&2
fi
exit "$codigo"
