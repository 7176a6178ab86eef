#!/usr/bin/env bash
# Instala los paquetes de Debian que faltan para compilar y probar Vadrilo. Lo que cuenta el
# instalador va a la salida de errores: la salida normal es de quien llama (la línea de tiempo).
set -euo pipefail

paquetes=(g++ cmake ninja-build pkg-config libplist-dev libicu-dev libgtest-dev libgmock-dev
  libbenchmark-dev libxml2-dev clang-format nlohmann-json3-dev
  # La ventana (vadrilo-escritorio), sus gráficas en SVG y sus pruebas en un servidor X de verdad,
  # sola y con un gestor de ventanas.
  qt6-base-dev qt6-svg-dev libxcb1-dev xvfb xdotool imagemagick x11-utils python3 openbox
  # La letra de las gráficas (Helvetica: Nimbus Sans).
  fonts-urw-base35
  # La letra del panel en la ventana, estrecha para que sus textos quepan en sus marcos.
  fonts-paratype
  # Lo que pone Qt en la ventana de ajustes (el diálogo de archivos, los avisos), en español.
  qt6-translations-l10n
  # Las pruebas en un núcleo Linux de verdad: QEMU, la imagen de arranque que se monta con lo
  # instalado (busybox, udev, libinput, dbus) y las bibliotecas con que se enlaza la prueba.
  qemu-system-x86 busybox-static udev libinput-tools libinput-dev libevdev-dev libudev-dev
  libsystemd-dev dbus-daemon cpio xz-utils kmod
  # Y su escritorio: la ventana de ajustes en Xvfb con sus letras, su captura (xwd) y el gestor de
  # servicios de usuario de systemd que instala el agente.
  x11-apps fontconfig fonts-dejavu-core systemd
  # La plataforma de Linux: los atajos del escritorio (GSettings por GIO, las teclas por xkbcommon).
  libglib2.0-dev libxkbcommon-dev)
faltan=()
for p in "${paquetes[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || faltan+=("$p")
done
[ ${#faltan[@]} -eq 0 ] && exit 0

echo "Instalando: ${faltan[*]}" >&2
como_root=()
[ "$(id -u)" -eq 0 ] || como_root=(sudo)
{
  "${como_root[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${como_root[@]}" apt-get install -y -qq --no-install-recommends \
    "${faltan[@]}"
} >&2
