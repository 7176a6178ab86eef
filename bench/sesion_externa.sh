#!/usr/bin/env bash
# Las mismas medidas de bench_sesion con otro vadrilo-sesion (el de otra compilación, p. ej. de
# un commit anterior), desde fuera: /usr/bin/time da la pared y el pico de memoria; los taps no
# se ven. Los guiones, de «bench_sesion --generar CARPETA».
#
#   bench/sesion_externa.sh VADRILO_SESION CARPETA [TOPE_MIB [VECES]]
#
# Como bench_sesion: cada guion corre VECES veces (3 si no se dice) y queda la mediana de la
# pared y el mayor pico, la línea de tiempo a /dev/null, con un tope de memoria virtual (4096 MiB
# si no se dice) para que un caso que no cabe falle solo.
set -u
sesion=${1:?falta el vadrilo-sesion}
carpeta=${2:?falta la carpeta de los guiones}
tope=${3:-4096}
veces=${4:-3}
medida=$(mktemp)
vueltas=$(mktemp)
trap 'rm -f "$medida" "$vueltas"' EXIT

printf '%-7s %8s  %9s  %12s  %10s\n' clase eventos "pared s" "µs/evento(*)" "pico MiB"
for clase in mover curva suave lineas; do
  ls "$carpeta/${clase}_0.guion" > /dev/null 2>&1 || continue
  base=
  for guion in $(ls "$carpeta/${clase}"_*.guion | sort -t_ -k2 -n); do
    n=$(basename "$guion" .guion)
    n=${n##*_}
    : > "$vueltas"
    for ((i = 0; i < veces; i++)); do
      if ! (ulimit -v $((tope * 1024)) &&
        /usr/bin/time -o "$medida" -f '%e %M' "$sesion" "$guion" > /dev/null); then
        : > "$vueltas"
        break
      fi
      tail -1 "$medida" >> "$vueltas"
    done
    if ! [ -s "$vueltas" ]; then
      printf '%-7s %8s  no acabó (¿más de %s MiB?)\n' "$clase" "$n" "$tope"
      break
    fi
    pared=$(sort -n "$vueltas" | awk '{ p[NR] = $1 } END { print p[int((NR + 1) / 2)] }')
    kb=$(sort -n -k2 "$vueltas" | tail -1 | cut -d' ' -f2)
    if [ -z "$base" ]; then
      base=$pared
      porEvento=-
    else
      porEvento=$(awk -v p="$pared" -v b="$base" -v n="$n" 'BEGIN { printf "%.3f", (p - b) / n * 1e6 }')
    fi
    printf '%-7s %8s  %9s  %12s  %10s\n' "$clase" "$n" "$pared" "$porEvento" \
      "$(awk -v k="$kb" 'BEGIN { printf "%.1f", k / 1024 }')"
  done
done
echo "(*) restado el arranque (la fila de 0, sólo el preámbulo); en suave y lineas, por muesca"
