#!/usr/bin/env bash
# Trae el núcleo de Debian (el paquete linux-image-6.1.0-N-amd64 del que depende
# linux-image-amd64) sin instalarlo, lo desempaqueta en la caché y saca de su bzImage el vmlinux
# ELF, que QEMU arranca por su entrada PVH: así el invitado no descomprime el núcleo en cada
# arranque (medido bajo TCG: unos 5 s menos por arranque). Con la caché hecha no hace nada.
#
# Imprime líneas CLAVE=VALOR: version, vmlinux (vacío si no se pudo sacar), bzimage, modulos.
# Sin núcleo que traer (sin red, sin espacio), una línea que lo dice y salida 77.
set -euo pipefail

SALTAR=77
saltar() {
  echo "nucleo.sh: $*" >&2
  exit $SALTAR
}

cache="${VADRILO_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vadrilo}/linux"

como_root=()
[ "$(id -u)" -eq 0 ] || como_root=(sudo -n)

# El nombre del paquete del núcleo de ahora, según las listas de apt (sin listas, tras un update).
paquete_actual() {
  apt-cache depends linux-image-amd64 2>/dev/null |
    sed -n 's/^ *Depends: \(linux-image-[0-9][^ ]*-amd64\)$/\1/p' | head -n 1
}

imprimir() {
  local dir="$1" version="$2" vmlinux=""
  [ -s "$dir/vmlinux" ] && vmlinux="$dir/vmlinux"
  echo "version=$version"
  echo "vmlinux=$vmlinux"
  echo "bzimage=$dir/boot/vmlinuz-$version"
  echo "modulos=$dir/lib/modules/$version"
}

# Lo ya hecho de una vez anterior, el más reciente: sirve si apt no sabe decir cuál toca.
cacheado() {
  local d
  while IFS= read -r d; do
    [ -e "$d/hecho" ] && { basename "$d"; return 0; }
  done < <(printf '%s\n' "$cache"/*/ | sort -V -r)
  return 1
}

# apt-cache tarda más de un segundo aquí (sin pkgcache.bin): mientras las listas de apt no
# cambien, vale lo que dijo la vez anterior.
recordado="$cache/paquete-actual"
if [ -s "$recordado" ] && [ "$recordado" -nt /var/lib/apt/lists ]; then
  paquete="$(cat "$recordado")"
else
  paquete="$(paquete_actual)"
fi
if [ -z "$paquete" ]; then
  # Una máquina recién hecha no tiene listas de apt: se piden una vez.
  "${como_root[@]}" apt-get update -qq >&2 2>/dev/null || true
  paquete="$(paquete_actual)"
fi
if [ -z "$paquete" ]; then
  version="$(cacheado)" || saltar "apt no sabe de qué núcleo depende linux-image-amd64 (¿sin listas ni red?)"
  imprimir "$cache/$version" "$version"
  exit 0
fi
version="${paquete#linux-image-}"
dir="$cache/$version"
mkdir -p "$cache" 2>/dev/null || saltar "no se puede crear la caché $cache"
echo "$paquete" >"$recordado.$$" && mv "$recordado.$$" "$recordado" || true
if [ -e "$dir/hecho" ]; then
  imprimir "$dir" "$version"
  exit 0
fi
# Varias pruebas a la vez (ctest -j) traen el núcleo una sola vez: las demás esperan aquí.
exec 9>"$cache/.cerrojo-nucleo"
flock 9
if [ -e "$dir/hecho" ]; then
  imprimir "$dir" "$version"
  exit 0
fi

temporal="$(mktemp -d "$cache/.trayendo.XXXXXX")" || saltar "no se puede escribir en $cache"
trap 'rm -rf "$temporal"' EXIT
if ! (cd "$temporal" && apt-get download -q "$paquete" >&2 2>"$temporal/apt.err"); then
  # Sin red, un núcleo anterior de la caché sirve igual para probar.
  if anterior="$(cacheado)"; then
    echo "nucleo.sh: no se pudo traer $paquete; se usa el de la caché, $anterior" >&2
    imprimir "$cache/$anterior" "$anterior"
    exit 0
  fi
  motivo="$(tail -n 1 "$temporal/apt.err" 2>/dev/null)"
  saltar "apt-get download $paquete falló: ${motivo:-sin más detalle (¿sin espacio en $cache?)}"
fi
deb="$(ls "$temporal"/*.deb)"
dpkg-deb -x "$deb" "$temporal/arbol" || saltar "dpkg-deb -x falló (¿sin espacio?)"
bz="$temporal/arbol/boot/vmlinuz-$version"
[ -s "$bz" ] || saltar "el paquete $paquete no trae boot/vmlinuz-$version"

# El núcleo ELF va comprimido con xz dentro del bzImage: se busca la cabecera de cada flujo xz y
# se toma el primero que da un ELF. Si ninguno, queda el bzImage (arranca, sólo que más lento).
sacar_vmlinux() {
  local desde
  for desde in $(LC_ALL=C grep -obUaP '\xfd7zXZ\x00' "$bz" | cut -d: -f1); do
    tail -c +$((desde + 1)) "$bz" | xz -dc --single-stream >"$temporal/vmlinux" 2>/dev/null || true
    if [ "$(head -c 4 "$temporal/vmlinux" | od -An -tx1 | tr -d ' \n')" = 7f454c46 ]; then
      return 0
    fi
  done
  rm -f "$temporal/vmlinux"
  return 1
}
if sacar_vmlinux; then
  mv "$temporal/vmlinux" "$temporal/arbol/vmlinux"
else
  echo "nucleo.sh: no se pudo sacar el vmlinux del bzImage; se arrancará el bzImage" >&2
fi
# El paquete no trae modules.dep: lo hace depmod al instalarlo. Aquí, sobre el árbol desempaquetado.
depmod -b "$temporal/arbol" "$version" || saltar "depmod falló sobre los módulos de $version"
dpkg-deb -f "$deb" Version >"$temporal/arbol/paquete"
touch "$temporal/arbol/hecho"
rm -rf "$dir"
mv "$temporal/arbol" "$dir" || saltar "no se puede mover el núcleo a $dir"
# Cada núcleo ocupa unos 430 MB desempaquetado: los de versiones anteriores sobran.
for viejo in "$cache"/*/; do
  [ "$(basename "$viejo")" = "$version" ] || rm -rf "$viejo"
done
imprimir "$dir" "$version"
