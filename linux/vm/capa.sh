#!/usr/bin/env bash
# Monta una capa del invitado: un cpio que correr.py pone tras la imagen base (imagen.sh) sólo
# cuando se pide, para que el arranque de siempre no cargue con ella. Con lo instalado aquí:
#
#   escritorio  Xvfb con xkbcomp y los datos de xkb, xdotool, xwd, fontconfig con su
#               configuración, PT Sans (fonts-paratype) y DejaVu, los módulos de Qt 6 para X
#               (la plataforma xcb, la composición de teclas, SVG) y todas sus bibliotecas.
#   servicios   systemd como gestor de usuario (systemd --user), systemctl, systemd-run y
#               busctl, las unidades de usuario de base, el bus de sesión como unidad suya y los
#               generadores de entorno y de autoarranque.
#
# Uso: capa.sh NOMBRE. Imprime la ruta de la capa. Va a la caché con una clave hecha de cada
# archivo de esta máquina que lleva (ruta, tamaño, fecha, inodo: apt los cambia al actualizar) y
# de los archivos propios; con la caché hecha, sólo calcula la clave.
# Si no se puede montar (falta un paquete, sin espacio), una línea que lo dice y salida 77.
set -euo pipefail

SALTAR=77
saltar() {
  echo "capa.sh: $*" >&2
  exit $SALTAR
}

[ $# -eq 1 ] || {
  echo "uso: capa.sh escritorio|servicios" >&2
  exit 2
}
nombre="$1"
aqui="$(cd "$(dirname "$0")" && pwd)"
cache="${VADRILO_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vadrilo}/linux/capas"
multiarch="$(gcc -dumpmachine 2>/dev/null || echo x86_64-linux-gnu)"
qt="/usr/lib/$multiarch/qt6/plugins"

# programas: ELF con su cierre de bibliotecas; datos: archivos o carpetas tal cual (enlaces
# resueltos); paquetes: de dónde sale lo que falte, para decirlo.
case "$nombre" in
  escritorio)
    # Los módulos de Qt se abren con dlopen: ldd del programa no los nombra. Van a la ruta
    # propia de Qt, donde los busca sin QT_QPA_PLATFORM_PLUGIN_PATH.
    programas=(/usr/bin/Xvfb /usr/bin/xkbcomp /usr/bin/xdotool /usr/bin/xwd /usr/bin/fc-list
      /usr/bin/fc-match "$qt/platforms/libqxcb.so"
      "$qt/platforminputcontexts/libcomposeplatforminputcontextplugin.so"
      "$qt/imageformats/libqsvg.so" "$qt/iconengines/libqsvgicon.so")
    datos=(/usr/share/X11/xkb /usr/share/X11/locale /usr/lib/xorg/protocol.txt /etc/fonts
      /usr/share/fonts/truetype/paratype)
    # De DejaVu, sólo lo de fonts-dejavu-core (la misma carpeta tiene también la de -extra).
    for f in DejaVuSans DejaVuSans-Bold DejaVuSansMono DejaVuSansMono-Bold DejaVuSerif \
      DejaVuSerif-Bold; do
      datos+=("/usr/share/fonts/truetype/dejavu/$f.ttf")
    done
    paquetes="xvfb x11-xkb-utils xkb-data xdotool x11-apps fontconfig fonts-paratype \
fonts-dejavu-core qt6-qpa-plugins libqt6svg6 libx11-data xserver-common"
    ;;
  servicios)
    programas=(/usr/lib/systemd/systemd /usr/bin/systemctl /usr/bin/systemd-run /usr/bin/busctl
      /usr/lib/systemd/user-environment-generators/30-systemd-environment-d-generator
      /usr/lib/systemd/user-generators/systemd-xdg-autostart-generator)
    datos=()
    for u in default.target basic.target sockets.target timers.target paths.target \
      shutdown.target exit.target systemd-exit.service app.slice background.slice session.slice \
      graphical-session.target graphical-session-pre.target xdg-desktop-autostart.target; do
      datos+=("/usr/lib/systemd/user/$u")
    done
    paquetes="systemd"
    ;;
  *)
    echo "capa.sh: no hay capa «$nombre» (escritorio o servicios)" >&2
    exit 2
    ;;
esac
propios=("$aqui/capa.sh" "$aqui/cierre.sh" "$aqui/usuario.conf" "$aqui/dbus-usuario.socket"
  "$aqui/dbus-usuario.service")

for p in "${programas[@]}" "${datos[@]}"; do
  [ -e "$p" ] || saltar "falta $p (paquetes: $paquetes)"
done

bibliotecas=()
mapfile -t bibliotecas < <(bash "$aqui/cierre.sh" "${programas[@]}")

# La clave: cada archivo de esta máquina que entra (apt pone otro inodo y otra fecha al
# actualizar) y lo propio.
clave="$({
  find -L "${programas[@]}" "${bibliotecas[@]}" "${datos[@]}" -printf '%p %s %T@ %i\n'
  sha256sum "${propios[@]}" | cut -d' ' -f1
} | sha256sum | cut -c1-16)"
capa="$cache/$nombre-$clave.cpio"
if [ -s "$capa" ]; then
  echo "$capa"
  exit 0
fi

mkdir -p "$cache" 2>/dev/null || saltar "no se puede crear la caché $cache"
exec 9>"$cache/.cerrojo-$nombre"
flock 9
[ -s "$capa" ] && {
  echo "$capa"
  exit 0
}
arbol="$(mktemp -d "$cache/.$nombre.XXXXXX")" || saltar "no se puede escribir en $cache"
trap 'rm -rf "$arbol" "$arbol.cpio"' EXIT

# Cada archivo, en la ruta con que lo busca el cargador (el directorio resuelto: la base ya
# tiene los enlaces de la raíz como /lib -> usr/lib) y con el contenido del destino.
poner() {
  local origen="$1" destino
  destino="$arbol$(readlink -f "$(dirname "$origen")")/$(basename "$origen")"
  mkdir -p "$(dirname "$destino")"
  cp -RL "$origen" "$destino" || saltar "no se puede copiar $origen (¿sin espacio?)"
}
for f in "${programas[@]}" "${bibliotecas[@]}" "${datos[@]}"; do poner "$f"; done

case "$nombre" in
  escritorio)
    # Donde Xvfb deja los mapas de teclado que compila xkbcomp.
    mkdir -p "$arbol/var/lib/xkb"
    # La caché de fontconfig hecha aquí, con las rutas del invitado: sin ella cada programa
    # lee todas las letras al arrancar. Vale mientras la fecha de cada carpeta sea la que vio
    # fc-cache, con sus nanosegundos: el cpio sólo guarda segundos.
    mkdir -p "$arbol/var/cache/fontconfig"
    find "$arbol/usr/share/fonts" -type d -exec touch -d "@$(date +%s)" {} +
    FONTCONFIG_FILE="$arbol/etc/fonts/fonts.conf" fc-cache -s -y "$arbol" >/dev/null 2>&1 ||
      saltar "fc-cache no pudo hacer la caché de las letras"
    ;;
  servicios)
    # La configuración del gestor de usuario (lo que escriben las unidades va a su salida) y el
    # bus de sesión como unidades suyas.
    mkdir -p "$arbol/etc/systemd"
    cp "$aqui/usuario.conf" "$arbol/etc/systemd/user.conf"
    cp "$aqui/dbus-usuario.socket" "$arbol/usr/lib/systemd/user/dbus.socket"
    cp "$aqui/dbus-usuario.service" "$arbol/usr/lib/systemd/user/dbus.service"
    ;;
esac

# Las carpetas con 755, como las de la base: una entrada repetida cambia el modo de la que ya
# hay en el invitado.
find "$arbol" -mindepth 1 -type d -exec chmod 755 {} +
(cd "$arbol" && find . -mindepth 1 | LC_ALL=C sort | cpio -o -H newc -R 0:0 --quiet) \
  >"$arbol.cpio" 2>/dev/null || saltar "no se pudo escribir la capa (¿sin espacio?)"
mv "$arbol.cpio" "$capa"
for vieja in "$cache/$nombre"-*.cpio; do
  [ "$vieja" = "$capa" ] || rm -f "$vieja"
done
echo "$capa"
