#!/usr/bin/env bash
# Instala los paquetes de Debian que faltan para compilar y probar Vadrilo.
set -euo pipefail

paquetes=(g++ cmake ninja-build pkg-config libplist-dev libicu-dev libgtest-dev libgmock-dev libbenchmark-dev
  libxml2-dev)
faltan=()
for p in "${paquetes[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || faltan+=("$p")
done
[ ${#faltan[@]} -eq 0 ] && exit 0

echo "Instalando: ${faltan[*]}"
como_root=()
[ "$(id -u)" -eq 0 ] || como_root=(sudo)
"${como_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${como_root[@]}" apt-get install -y -qq --no-install-recommends "${faltan[@]}"
