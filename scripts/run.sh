#!/usr/bin/env bash
# El trabajo principal: compila y corre la sesión simulada.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/dependencias.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target vadrilo-sesion
exec ./build/sesion/vadrilo-sesion "$@"
