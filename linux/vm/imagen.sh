#!/usr/bin/env bash
# Monta la imagen de arranque base del invitado (un cpio) con lo instalado en esta máquina:
# busybox, los módulos evdev y uinput del núcleo de Debian, systemd-udevd con las reglas de
# entrada, la herramienta libinput (debug-events), dbus-daemon y todas sus bibliotecas, y el
# /init de linux/vm/init. Cada prueba le añade su propio cpio pequeño (correr.py).
#
# Uso: imagen.sh DIR_MODULOS VERSION. Imprime la ruta de la imagen. Va a la caché, con una clave
# hecha de la versión del núcleo, las versiones de los paquetes de los que sale cada archivo y
# los archivos propios del invitado: con la caché hecha, sólo calcula la clave (~0,4 s).
# Si no se puede montar (falta un paquete, sin espacio), una línea que lo dice y salida 77.
set -euo pipefail

SALTAR=77
saltar() {
  echo "imagen.sh: $*" >&2
  exit $SALTAR
}

[ $# -eq 2 ] || {
  echo "uso: imagen.sh DIR_MODULOS VERSION" >&2
  exit 2
}
modulos="$1"
version="$2"
aqui="$(cd "$(dirname "$0")" && pwd)"
raiz="$(cd "$aqui/../.." && pwd)"
cache="${VADRILO_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vadrilo}/linux/$version"

programas=(/bin/busybox /bin/udevadm /usr/bin/libinput /usr/libexec/libinput/libinput-debug-events
  /usr/libexec/libinput/libinput-list-devices /usr/bin/dbus-daemon
  /lib/udev/libinput-device-group /lib/udev/libinput-fuzz-extract /lib/udev/libinput-fuzz-to-zero)
# Las reglas de udev que hacen falta para que libinput vea un ratón como en un sistema de verdad
# (ID_INPUT_*, permisos del grupo input, enlaces de /dev/input/by-*, grupos de libinput).
reglas=(50-udev-default 60-input-id 60-evdev 60-persistent-input 70-mouse
  80-libinput-device-groups 90-libinput-fuzz-override)
hwdb=(60-evdev 60-input-id 60-keyboard 70-mouse 70-pointingstick 70-touchpad)
propios=("$aqui/init" "$aqui/imagen.sh" "$aqui/cierre.sh" "$aqui/71-vadrilo-invitado.rules"
  "$aqui/bus-sesion.conf" "$raiz/linux/udev/70-vadrilo.rules")
modulos_pedidos=(kernel/drivers/input/evdev.ko kernel/drivers/input/misc/uinput.ko)

for p in "${programas[@]}"; do
  [ -x "$p" ] || saltar "falta $p (scripts/dependencias.sh instala los paquetes)"
done
[ -s "$modulos/modules.dep" ] || saltar "no hay $modulos/modules.dep (linux/vm/nucleo.sh lo hace)"

bibliotecas=()
mapfile -t bibliotecas < <(bash "$aqui/cierre.sh" "${programas[@]}")
archivos=("${programas[@]}" "${bibliotecas[@]}")
for r in "${reglas[@]}"; do archivos+=("/lib/udev/rules.d/$r.rules"); done
for h in "${hwdb[@]}"; do archivos+=("/lib/udev/hwdb.d/$h.hwdb"); done
archivos+=(/usr/share/libinput/*.quirks)

# La clave: el núcleo, cada paquete del que sale un archivo con su versión, y lo propio.
clave="$({
  echo "$version"
  # (dpkg -S también nombra desvíos: no son paquetes.)
  dpkg-query -W -f='${Package}=${Version}\n' \
    $(dpkg -S "${archivos[@]}" 2>/dev/null | grep -v '^diversion ' | sed 's/: .*//; s/, /\n/g' |
      sort -u) || true
  sha256sum "${propios[@]}" | cut -d' ' -f1
} | sha256sum | cut -c1-16)"
imagen="$cache/base-$clave.cpio"
if [ -s "$imagen" ]; then
  echo "$imagen"
  exit 0
fi

mkdir -p "$cache" 2>/dev/null || saltar "no se puede crear la caché $cache"
exec 9>"$cache/.cerrojo-imagen"
flock 9
[ -s "$imagen" ] && {
  echo "$imagen"
  exit 0
}
arbol="$(mktemp -d "$cache/.imagen.XXXXXX")" || saltar "no se puede escribir en $cache"
trap 'rm -rf "$arbol"' EXIT

# El invitado repite los enlaces de la raíz de esta máquina (en Debian 12, /lib -> usr/lib...)
# para que cada archivo esté en la ruta con que lo busca el cargador.
for d in bin sbin lib lib64; do
  if [ -L "/$d" ]; then
    ln -s "$(readlink "/$d")" "$arbol/$d"
  fi
done
# Copia un archivo a la misma ruta en el invitado, con el directorio resuelto (un enlace de la
# raíz ya está en el árbol) y el contenido del destino si es un enlace.
poner() {
  local origen="$1" destino
  destino="$arbol$(readlink -f "$(dirname "$origen")")/$(basename "$origen")"
  mkdir -p "$(dirname "$destino")"
  cp -L "$origen" "$destino" || saltar "no se puede copiar $origen (¿sin espacio?)"
}
for f in "${programas[@]}" "${bibliotecas[@]}" /usr/share/libinput/*.quirks; do poner "$f"; done
udevadm="$arbol$(readlink -f /bin)/udevadm"
# systemd-udevd es udevadm con otro nombre: el programa mira con qué nombre se le llama.
mkdir -p "$arbol/usr/lib/systemd"
ln -s "$(readlink -f /bin)/udevadm" "$arbol/usr/lib/systemd/systemd-udevd"
[ -x "$udevadm" ] || saltar "udevadm no quedó en la imagen"

# Las órdenes de busybox, como enlaces en /usr/bin salvo las que ya son programas de verdad.
ub="$arbol/usr/bin"
for orden in $(/bin/busybox --list); do
  [ -e "$ub/$orden" ] || ln -s busybox "$ub/$orden"
done
[ -L "$arbol/sbin" ] || {
  mkdir -p "$arbol/sbin"
  ln -s ../usr/bin/busybox "$arbol/sbin/init"
}

mkdir -p "$arbol/usr/lib/udev/rules.d" "$arbol/usr/lib/udev/hwdb.d" "$arbol/etc/udev/rules.d"
for r in "${reglas[@]}"; do cp "/lib/udev/rules.d/$r.rules" "$arbol/usr/lib/udev/rules.d/"; done
for h in "${hwdb[@]}"; do cp "/lib/udev/hwdb.d/$h.hwdb" "$arbol/usr/lib/udev/hwdb.d/"; done
# La base de datos de hardware, sólo con lo de entrada: la entera pesa 13 MB.
udevadm hwdb --update --usr --root="$arbol" 2>/dev/null || saltar "udevadm hwdb --update falló"
rm -rf "$arbol/usr/lib/udev/hwdb.d"

# Los módulos pedidos y de los que dependen, en el orden en que se cargan (dependencias antes).
orden_modulos=()
anadir_modulo() {
  local m="$1" d
  for d in "${orden_modulos[@]}"; do [ "$d" = "$m" ] && return 0; done
  local linea
  linea="$(grep -m1 "^$m:" "$modulos/modules.dep")" || saltar "$m no está en modules.dep"
  for d in ${linea#*:}; do anadir_modulo "$d"; done
  orden_modulos+=("$m")
}
for m in "${modulos_pedidos[@]}"; do anadir_modulo "$m"; done
destino_modulos="$arbol/usr/lib/modules/$version"
mkdir -p "$destino_modulos" "$arbol/etc/vadrilo"
: >"$arbol/etc/vadrilo/modulos"
for m in "${orden_modulos[@]}"; do
  mkdir -p "$destino_modulos/$(dirname "$m")"
  cp "$modulos/$m" "$destino_modulos/$m"
  echo "/usr/lib/modules/$version/$m" >>"$arbol/etc/vadrilo/modulos"
done

# Lo propio del invitado: el /init, la regla del proyecto y su equivalente sin asiento (el /init
# las pone sólo si la ejecución lo pide), la configuración del bus de sesión.
cp "$aqui/init" "$arbol/init"
chmod 755 "$arbol/init"
mkdir -p "$arbol/etc/vadrilo/reglas"
cp "$raiz/linux/udev/70-vadrilo.rules" "$aqui/71-vadrilo-invitado.rules" "$arbol/etc/vadrilo/reglas/"
cp "$aqui/bus-sesion.conf" "$arbol/etc/vadrilo/"
cat >"$arbol/etc/passwd" <<'FIN'
root:x:0:0:root:/root:/bin/sh
ana:x:1000:1000:Ana:/home/ana:/bin/sh
FIN
# Los grupos que nombran las reglas de udev: sin ellos, udevd avisa por cada uno.
cat >"$arbol/etc/group" <<'FIN'
root:x:0:
tty:x:5:
disk:x:6:
lp:x:7:
kmem:x:15:
dialout:x:20:
cdrom:x:24:
floppy:x:25:
tape:x:26:
audio:x:29:
video:x:44:
input:x:101:
kvm:x:102:
render:x:103:
sgx:x:104:
ana:x:1000:
FIN
echo "root::0:0:99999:7:::" >"$arbol/etc/shadow"
echo "ana::0:0:99999:7:::" >>"$arbol/etc/shadow"
chmod 600 "$arbol/etc/shadow"
echo "5641445249cf4c4f494e5649544144ff" >"$arbol/etc/machine-id"
mkdir -p "$arbol"/{dev,proc,sys,run,tmp,root,home,var}
chmod 1777 "$arbol/tmp"
ln -s ../run "$arbol/var/run"

# Sin comprimir (20 MB): con gzip (8 MB), el invitado tardaba ~0,4 s más en llegar a la orden
# bajo TCG; lo que se ahorra al leer menos lo pierde al descomprimir.
(cd "$arbol" && find . -mindepth 1 | LC_ALL=C sort | cpio -o -H newc -R 0:0 --quiet) \
  >"$arbol.cpio" 2>/dev/null || {
  rm -f "$arbol.cpio"
  saltar "no se pudo escribir la imagen (¿sin espacio?)"
}
mv "$arbol.cpio" "$imagen"
for vieja in "$cache"/base-*.cpio; do
  [ "$vieja" = "$imagen" ] || rm -f "$vieja"
done
echo "$imagen"
