#!/usr/bin/env bash
# La captura del README: corre la prueba de la ventana en su servidor X (Xvfb) y copia lo que
# deja a docs/escritorio.png.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/dependencias.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVADRILO_ESCRITORIO=ON >/dev/null
cmake --build build --target vadrilo-escritorio paquetes
(cd build && ctest -R '^escritorio_de_punta_a_punta$' --output-on-failure)
cp build/escritorio.png docs/escritorio.png
echo "captura: docs/escritorio.png"
