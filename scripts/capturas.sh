#!/usr/bin/env bash
# Las capturas del README: corre las pruebas de la ventana y de la mesa de pruebas en su servidor
# X (Xvfb) y copia lo que dejan a docs/escritorio.png y docs/mesa.png.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/dependencias.sh
cmake --preset pruebas >/dev/null
cmake --build --preset pruebas --target vadrilo-escritorio paquetes
(cd build && ctest -R '^escritorio_(mesa_)?de_punta_a_punta$' --output-on-failure)
for c in escritorio mesa; do
  cp "build/$c.png" "docs/$c.png"
  echo "captura: docs/$c.png"
done
