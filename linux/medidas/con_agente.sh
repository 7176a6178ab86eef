#!/usr/bin/env bash
# Corre un programa en el invitado de linux/vm con el agente de una compilación:
#
#   linux/medidas/con_agente.sh COMPILACION [OPCIÓN DE correr.py]... -- PROGRAMA [ARGUMENTO]...
#
# Lleva al invitado vadrilo-agente, vadrilo-preferencia y el agente del paquete (cada uno en su
# ruta, con sus bibliotecas; otros archivos, con --archivo entre las opciones) y da al programa,
# delante de sus argumentos, las tres rutas:
#
#   PROGRAMA AGENTE PREFERENCIA PAQUETE [ARGUMENTO]...
#
# Sale como correr.py: con el código del programa, o 77 si no hay invitado que arrancar.
set -euo pipefail
aqui=$(cd "$(dirname "$0")" && pwd)
uso="uso: con_agente.sh COMPILACION [OPCIÓN]... -- PROGRAMA [ARGUMENTO]..."
compilacion=$(cd "${1:?$uso}" && pwd)
shift
opciones=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  opciones+=("$1")
  shift
done
if [ $# -lt 2 ]; then
  echo "$uso" >&2
  exit 2
fi
shift
programa=$1
shift

agente=$compilacion/linux/agente/vadrilo-agente
preferencia=$compilacion/linux/agente/vadrilo-preferencia
paquete=$compilacion/Vadrilo.prefPane
app=$paquete/Contents/Resources/VadriloAgent.app/Contents
exec python3 "$aqui/../vm/correr.py" "${opciones[@]}" --archivo "$agente" \
  --archivo "$preferencia" --archivo "$app/Info.plist" --archivo "$app/MacOS/VadriloAgent" \
  -- "$programa" "$agente" "$preferencia" "$paquete" "$@"
