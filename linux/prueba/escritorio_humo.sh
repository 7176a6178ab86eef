#!/bin/sh
# La prueba de humo del escritorio del invitado (correr.py --escritorio --servicios, como ana): las
# letras que pide la ventana, vadrilo-escritorio en Xvfb con un clic de xdotool y su captura, y
# una unidad de systemd --user arrancada, matada, vuelta a arrancar por el gestor y parada.
# Deja en CARPETA la captura (xwd), el mapa de controles, la línea de tiempo y los registros:
# escritorio_humo.py la saca del invitado y mira la captura.
#
# uso: escritorio_humo.sh PROGRAMA CARPETA
set -u
programa="$1"
carpeta="$2"
PLAZO=30 # lo más que se espera a que algo ocurra; nada se espera si ya ocurrió
mkdir -p "$carpeta"

unidad= # la de la prueba, una vez escrita: si algo falla, se enseña su estado
fallo() {
  echo "FALLO: $*"
  for r in "$carpeta"/*.log; do
    [ -s "$r" ] && echo "--- $r" && tail -n 30 "$r"
  done
  [ -n "$unidad" ] && systemctl --user status "$unidad"
  exit 1
}
paso() { echo "humo: $* (a $(cut -d' ' -f1 /proc/uptime) s)"; }

# esperar QUE ORDEN...: repite la orden hasta que salga bien, hasta PLAZO segundos.
esperar() {
  que="$1"
  shift
  limite=$(($(date +%s) + PLAZO))
  until "$@"; do
    [ "$(date +%s)" -lt $limite ] || fallo "no llegó en $PLAZO s: $que"
    usleep 50000
  done
}

# control CLAVE CAMPO: el valor de un campo de primer nivel de un control en el mapa (JSON con
# un campo por línea, como lo escribe la ventana); «centro» da el centro de su rectángulo.
control() {
  awk -v clave="\"$1\": {" -v campo="$2" '
    index($0, clave) == 3 { dentro = 1; next }
    dentro && /^  [^ ]/ { exit }
    dentro {
      k = $1; gsub(/[":]/, "", k); v = $2; sub(/,$/, "", v)
      if (!(k in n)) n[k] = v
    }
    END {
      if (campo == "centro") {
        if (("x" in n) && ("y" in n) && ("ancho" in n) && ("alto" in n))
          print int(n["x"] + n["ancho"] / 2), int(n["y"] + n["alto"] / 2)
      } else if (campo in n) print n[campo]
    }' "$carpeta/controles.json" 2>/dev/null
}
marcada() { [ "$(control invertirV marcada)" = true ]; }
en_linea() { grep -q "$1" "$carpeta/linea.txt" 2>/dev/null; }
con_centro() { [ -n "$(control invertirV centro)" ]; }

# Las letras: la estrecha del panel y la de por omisión, de fontconfig como las verá Qt.
letra="$(fc-match -f '%{file}' 'PT Sans Narrow')"
[ "$letra" = /usr/share/fonts/truetype/paratype/PTN57F.ttf ] ||
  fallo "PT Sans Narrow es «$letra»"
letra="$(fc-match -f '%{family}' sans-serif)"
[ "$letra" = "DejaVu Sans" ] || fallo "la letra sans-serif es «$letra»"

paso "arranca vadrilo-escritorio en $DISPLAY"
XDG_CONFIG_HOME="$carpeta/config" "$programa" --controles "$carpeta/controles.json" \
  --linea-de-tiempo "$carpeta/linea.txt" >"$carpeta/escritorio.log" 2>&1 &
ventana="$(timeout $PLAZO xdotool search --sync --name '^Preferencias del Sistema$' | head -n 1)"
[ -n "$ventana" ] || fallo "la ventana no apareció en $PLAZO s"
paso "ventana $ventana"
# El guion de por defecto: el panel arranca el agente del mundo, que responde.
esperar "el agente funcionando" en_linea "estado «Agente Vadrilo .* funcionando\.»"
esperar "la casilla de invertir en el mapa" con_centro
marcada && fallo "la casilla de invertir ya estaba marcada"
# shellcheck disable=SC2046 # x e y, dos palabras
xdotool mousemove $(control invertirV centro) click 1
esperar "InvertirVertical escrita" en_linea "preferencias .*InvertirVertical = true"
esperar "la casilla marcada en el mapa" marcada
paso "casilla marcada"
xwd -root -silent -out "$carpeta/captura.xwd" || fallo "xwd no hizo la captura"
paso "captura"

# El gestor de usuario: una unidad con Restart=always que apunta cada arranque con lo que ve.
command -v systemctl >/dev/null || fallo "no hay systemctl (¿sin --servicios?)"
cat >"$carpeta/latido.sh" <<FIN
#!/bin/sh
echo "arranca \$\$ DISPLAY=\$DISPLAY BUS=\$DBUS_SESSION_BUS_ADDRESS" >>"$carpeta/latido.txt"
exec sleep 600
FIN
chmod +x "$carpeta/latido.sh"
mkdir -p "$HOME/.config/systemd/user"
cat >"$HOME/.config/systemd/user/vadrilo-latido.service" <<FIN
[Unit]
Description=Latido de la prueba de humo
[Service]
ExecStart=$carpeta/latido.sh
Restart=always
RestartSec=100ms
FIN
cp "$HOME/.config/systemd/user/vadrilo-latido.service" "$carpeta/"
propiedad() { systemctl --user show -p "$1" --value vadrilo-latido.service; }
arranques() { [ "$(wc -l 2>/dev/null <"$carpeta/latido.txt" || echo 0)" -ge "$1" ]; }
reiniciada() { [ "$(propiedad NRestarts)" = 1 ] && [ "$(propiedad ActiveState)" = active ]; }
parada() { [ "$(propiedad ActiveState)" = inactive ]; }

unidad=vadrilo-latido.service
systemctl --user daemon-reload || fallo "daemon-reload"
systemctl --user start vadrilo-latido.service || fallo "no arranca la unidad"
esperar "el primer arranque de la unidad" arranques 1
primero="$(propiedad MainPID)"
linea="$(head -n 1 "$carpeta/latido.txt")"
case "$linea" in
  "arranca $primero DISPLAY=$DISPLAY BUS=$DBUS_SESSION_BUS_ADDRESS") ;;
  *) fallo "la unidad no ve la sesión: «$linea» (MainPID $primero)" ;;
esac
paso "unidad en marcha ($primero)"
kill -9 "$primero"
esperar "la unidad arrancada otra vez" arranques 2
esperar "el gestor contando el reinicio" reiniciada
segundo="$(propiedad MainPID)"
if [ "$segundo" = "$primero" ] || [ "$segundo" = 0 ]; then
  fallo "MainPID $segundo tras matar $primero"
fi
paso "unidad reiniciada ($segundo)"
systemctl --user stop vadrilo-latido.service || fallo "no para la unidad"
esperar "la unidad parada" parada
kill -0 "$segundo" 2>/dev/null && fallo "el proceso $segundo sigue vivo tras parar la unidad"
paso "unidad parada"
exit 0
