#!/usr/bin/env bash
# Imprime, una por línea, las bibliotecas compartidas que necesitan los programas dados (todo el
# cierre, con el cargador dinámico), con la ruta con que las encuentra el cargador: el invitado
# las ha de tener en esa misma ruta. Un archivo que no es un ELF dinámico no añade nada.
set -euo pipefail
for f in "$@"; do
  # ldd ejecuta el cargador sobre el programa: sólo para programas propios o de Debian.
  LC_ALL=C ldd "$f" 2>/dev/null | sed -n -e 's/^.*=> \(\/[^ ]*\) (0x.*$/\1/p' \
    -e 's/^[[:space:]]*\(\/[^ ]*\) (0x.*$/\1/p' || true
done | sort -u
