#!/usr/bin/env bash
# Compila (Release, en build-medidas) y mide el agente en el invitado de linux/vm, al lado de un
# reenviador que sólo agarra el ratón y reescribe cada evento, en un solo arranque: latencia
# añadida, CPU a 8 kHz, reservas de memoria por trama y despertares en reposo. Acaba con una
# tabla. Tarda un par de minutos; no es parte de ctest (lento y ruidoso bajo TCG).
#
#   linux/medidas/medir.sh            (VADRILO_KVM=1 intenta KVM; si no abre, TCG)
set -euo pipefail
cd "$(dirname "$0")/../.."
compilacion=${VADRILO_MEDIDAS_COMPILACION:-build-medidas}
registro=$(mktemp)
trap 'rm -f "$registro"' EXIT
if ! { cmake --preset medidas -B "$compilacion" && cmake --build "$compilacion" --target vadrilo-agente \
  vadrilo-preferencia paquetes vadrilo-medidas vadrilo-reenviador vadrilo-cuenta-reservas; } \
  >"$registro" 2>&1; then
  cat "$registro" >&2
  echo "medir.sh: la compilación ha fallado (arriba, lo que dijo)." >&2
  exit 1
fi
m=$(cd "$compilacion" && pwd)/linux/medidas
exec bash linux/medidas/con_agente.sh "$compilacion" --usuario ana --cpus 2 --nucleo idle=poll --plazo 900 \
  --archivo "$m/vadrilo-reenviador" --archivo "$m/libvadrilo-cuenta-reservas.so" \
  -- "$m/vadrilo-medidas" "$m/vadrilo-reenviador" "$m/libvadrilo-cuenta-reservas.so"
