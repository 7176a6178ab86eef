#!/usr/bin/env python3
"""Lo que cuesta la mesa de pruebas bajo la rueda suave, medido en una sola pasada: un servidor X
propio (Xvfb, en una pantalla libre), vadrilo-escritorio con la mesa abierta, el ratón dado a la
zona de pruebas con un clic de verdad (xdotool) y una ráfaga de muescas de verdad de la rueda.

Mide, del proceso: la CPU mientras la página se desplaza sin parar (% de un núcleo, de
/proc/PID/stat), los cambios de contexto de todos sus hilos, lo tarde que corrió lo que vencía
del reloj (p50/p99/máximo, de su registro: VADRILO_REGISTRO_RELOJ) y los despertares en reposo.
Es una medida, no una prueba: imprime la tabla y sale con 0 aunque no se llegue a un objetivo.

uso: medir_mesa.py PROGRAMA [--muescas N] [--segundos S] [--reposo S] [--perf DATOS]
"""
import argparse
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

PLAZO_S = 30
RUEDA = re.compile(r"^ *[\d.]+  evento +a las aplicaciones: rueda ", re.M)
BOTON = re.compile(r"^ *[\d.]+  evento +a las aplicaciones: (?:izquierdo|derecho|otro)", re.M)
FUNCIONANDO = re.compile(r"estado «Agente Vadrilo .* funcionando\.»")
TICS_POR_SEGUNDO = os.sysconf("SC_CLK_TCK")


def salir(mensaje):
    print("medir_mesa: " + mensaje, file=sys.stderr)
    sys.exit(1)


def esperar(condicion, que, plazo=PLAZO_S):
    limite = time.monotonic() + plazo
    while time.monotonic() < limite:
        r = condicion()
        if r:
            return r
        time.sleep(0.05)
    salir("no llegó: " + que)


def arrancar_xvfb(carpeta, pantalla):
    if shutil.which("Xvfb") is None or shutil.which("xdotool") is None:
        salir("hacen falta Xvfb y xdotool")
    lectura, escritura = os.pipe()
    registro = open(os.path.join(carpeta, "xvfb.log"), "w")
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(escritura), "-screen", "0", pantalla, "-nolisten", "tcp"],
        pass_fds=(escritura,), stdout=registro, stderr=registro)
    os.close(escritura)
    with os.fdopen(lectura) as f:
        numero = f.readline().strip()
    if not numero:
        xvfb.wait()
        salir("el servidor X no arranca (véase %s)" % registro.name)
    return xvfb, ":" + numero


def leer(ruta):
    try:
        with open(ruta, encoding="utf-8") as f:
            return f.read()
    except OSError:
        return ""


def leer_json(ruta):
    try:
        return json.loads(leer(ruta))
    except ValueError:
        return None


class Proceso:
    """Lo que el núcleo cuenta de un proceso: CPU de todos sus hilos y sus cambios de contexto."""

    def __init__(self, pid):
        self.pid = pid

    def cpu_s(self):
        campos = leer("/proc/%d/stat" % self.pid).rsplit(")", 1)[1].split()
        # utime y stime (campos 14 y 15; aquí, tras el nombre, 12 y 13 desde 0).
        return (int(campos[11]) + int(campos[12])) / TICS_POR_SEGUNDO

    def hilos(self):
        try:
            return os.listdir("/proc/%d/task" % self.pid)
        except OSError:
            return []

    def cambios(self):
        """Los cambios de contexto (voluntarios + forzados) de cada hilo vivo, por hilo."""
        r = {}
        for t in self.hilos():
            texto = leer("/proc/%d/task/%s/status" % (self.pid, t))
            n = sum(int(m) for m in re.findall(r"^(?:non)?voluntary_ctxt_switches:\s+(\d+)",
                                                texto, re.M))
            r[t] = n
        return r

    def foto(self):
        return {"t": time.monotonic(), "cpu": self.cpu_s(), "cambios": self.cambios()}


def diferencia(a, b):
    """CPU (s), tiempo (s) y cambios de contexto entre dos fotos (los hilos nuevos, enteros)."""
    cambios = sum(n - a["cambios"].get(t, 0) for t, n in b["cambios"].items())
    return b["cpu"] - a["cpu"], b["t"] - a["t"], cambios


def percentil(valores, q):
    if not valores:
        return float("nan")
    orden = sorted(valores)
    k = max(1, -(-len(orden) * q // 1))  # el más pequeño que deja debajo al menos la fracción q
    return orden[int(k) - 1]


def registro_reloj(ruta):
    """Las líneas del registro del reloj: (cómo, pared, retraso en ms o None)."""
    r = []
    for linea in leer(ruta).splitlines():
        partes = linea.split()
        if len(partes) == 3:
            r.append((partes[0], float(partes[1]), None if partes[2] == "-" else float(partes[2])))
    return r


def main():
    a = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    a.add_argument("programa")
    a.add_argument("--muescas", type=int, default=40)
    a.add_argument("--segundos", type=float, default=4.0, help="lo que dura la ráfaga")
    a.add_argument("--reposo", type=float, default=3.0, help="los segundos quietos que se cuentan")
    a.add_argument("--pantalla", default="2600x1000x24")
    a.add_argument("--perf", metavar="DATOS",
                   help="graba la ráfaga con perf record (pilas de DWARF) en DATOS (para perf report)")
    args = a.parse_args()

    carpeta = tempfile.mkdtemp(prefix="vadrilo-medir-mesa-")
    xvfb, display = arrancar_xvfb(carpeta, args.pantalla)
    proceso = None
    rutas = {n: os.path.join(carpeta, n) for n in ("linea.txt", "controles.json", "reloj.txt")}
    entorno_x = dict(os.environ, DISPLAY=display)
    entorno_x.pop("WAYLAND_DISPLAY", None)
    entorno_x.pop("QT_QPA_PLATFORM", None)

    def xdotool(*argumentos):
        subprocess.run(["xdotool", *argumentos], env=entorno_x, check=True)

    try:
        # Lo que la ventana recuerde entre arranques, en la carpeta de esta medida.
        entorno = dict(entorno_x, XDG_RUNTIME_DIR=carpeta,
                       XDG_CONFIG_HOME=os.path.join(carpeta, "config"),
                       VADRILO_REGISTRO_RELOJ=rutas["reloj.txt"])
        proceso = subprocess.Popen(
            # Sin --mesa-estado: escribirlo en cada cuadro del desplazamiento costaba unos puntos
            # que la persona no paga. El mapa de controles sólo cambia si cambia la disposición.
            [args.programa, "--mesa", "--controles", rutas["controles.json"], "--linea-de-tiempo",
             rutas["linea.txt"], "--estadisticas"],
            env=entorno, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        medido = Proceso(proceso.pid)
        esperar(lambda: FUNCIONANDO.search(leer(rutas["linea.txt"])), "el agente funcionando")
        area = esperar(lambda: ((leer_json(rutas["controles.json"]) or {}).get("mesa.zona") or {})
                       .get("ancho", 0) > 0 and leer_json(rutas["controles.json"])["mesa.zona"],
                       "la zona de pruebas en pantalla")
        cx, cy = str(area["x"] + area["ancho"] // 2), str(area["y"] + area["alto"] // 2)
        # Que se asiente el arranque.
        time.sleep(2)

        # El ratón, a la zona de pruebas: ese clic sólo la agarra.
        desde = len(leer(rutas["linea.txt"]))
        xdotool("mousemove", cx, cy, "click", "1")
        time.sleep(2)  # agarrado; y las marcas del clic, si llegó al mundo, se apagan
        clic_al_mundo = len(BOTON.findall(leer(rutas["linea.txt"]), desde))

        # La ráfaga: las muescas repartidas por igual en los segundos pedidos.
        desde = len(leer(rutas["linea.txt"]))
        perf = None
        if args.perf:
            perf = subprocess.Popen(["perf", "record", "--call-graph", "dwarf", "-F", "500", "-q",
                                     "-o", args.perf, "-p", str(proceso.pid)])
            time.sleep(0.5)
        inicio = medido.foto()
        xdotool("click", "--repeat", str(args.muescas), "--delay",
                str(round(args.segundos * 1000 / args.muescas)), "5")
        rafaga = medido.foto()
        if perf is not None:
            perf.send_signal(signal.SIGINT)
            perf.wait()

        # Hasta que la rueda se para: el último tic de la última muesca que llega a las
        # aplicaciones (la línea de tiempo sale al archivo en el acto).
        ultimo = {"d": None, "t": time.monotonic()}

        def quieta():
            d = len(RUEDA.findall(leer(rutas["linea.txt"]), desde))
            if d != ultimo["d"]:
                ultimo.update(d=d, t=time.monotonic())
            return time.monotonic() - ultimo["t"] > 0.5
        esperar(quieta, "la página quieta")
        parada = ultimo["t"]
        entregadas = len(RUEDA.findall(leer(rutas["linea.txt"]), desde))

        # En reposo: ni el reloj ni ningún hilo del proceso han de despertar.
        time.sleep(2)
        reposo0 = medido.foto()
        time.sleep(args.reposo)
        reposo1 = medido.foto()
        hilos = len(medido.hilos())

        # Salir como la persona: Escape devuelve el ratón y Ctrl+Q cierra la ventana.
        xdotool("key", "Escape")
        ventana = subprocess.run(
            ["xdotool", "search", "--name", "^Preferencias del Sistema$"], env=entorno_x,
            capture_output=True, text=True).stdout.split()
        if ventana:
            xdotool("windowfocus", "--sync", ventana[0], "key", "ctrl+q")
        try:
            salida, _ = proceso.communicate(timeout=15)
        except subprocess.TimeoutExpired:
            proceso.terminate()
            salida, _ = proceso.communicate(timeout=15)
    finally:
        if proceso is not None and proceso.poll() is None:
            proceso.kill()
            proceso.wait()
        xvfb.terminate()
        xvfb.wait()

    cpu, duracion, cambios = diferencia(inicio, rafaga)
    cpu_reposo, duracion_reposo, cambios_reposo = diferencia(reposo0, reposo1)
    reloj = registro_reloj(rutas["reloj.txt"])
    retrasos = [r for _, p, r in reloj if inicio["t"] <= p <= parada and r is not None]
    despertares_reposo = sum(1 for _, p, _ in reloj if reposo0["t"] <= p <= reposo1["t"])
    estadisticas = next((l for l in salida.splitlines() if "despertares" in l), "(no salió)")
    shutil.rmtree(carpeta, ignore_errors=True)

    filas = [
        ("CPU durante el desplazamiento suave (% de un núcleo)", "<= 10",
         "%.1f" % (100 * cpu / duracion)),
        ("CPU por evento de rueda entregado (ms)", "", "%.2f" % (1000 * cpu / max(entregadas, 1))),
        ("eventos de rueda entregados / muescas", "", "%d / %d" % (entregadas, args.muescas)),
        ("cambios de contexto durante la ráfaga (todos los hilos)", "",
         "%d (%.0f/s)" % (cambios, cambios / duracion)),
        ("retraso de lo que vencía, p50 (ms)", "", "%.2f" % percentil(retrasos, 0.5)),
        ("retraso de lo que vencía, p99 (ms)", "<= 4", "%.2f" % percentil(retrasos, 0.99)),
        ("retraso de lo que vencía, máximo (ms)", "", "%.2f" % max(retrasos, default=float("nan"))),
        ("lo vencido que corrió en la ráfaga", "", str(len(retrasos))),
        ("despertares del reloj en reposo (%.0f s)" % duracion_reposo, "0",
         str(despertares_reposo)),
        ("cambios de contexto en reposo (todos los hilos)", "0", str(cambios_reposo)),
        ("CPU en reposo (ms)", "", "%.0f" % (1000 * cpu_reposo)),
        ("hilos del proceso", "", str(hilos)),
        ("pulsaciones del clic de agarrar que llegaron al mundo", "0", str(clic_al_mundo)),
    ]
    ancho = max(len(f[0]) for f in filas)
    print("%d muescas suaves en %.1f s (%.2f s de desplazamiento continuo medido)" %
          (args.muescas, args.segundos, duracion))
    print("%-*s  %-8s  %s" % (ancho, "", "objetivo", "medido"))
    for nombre, objetivo, valor in filas:
        print("%-*s  %-8s  %s" % (ancho, nombre, objetivo, valor))
    print("--estadisticas: " + estadisticas.strip())


if __name__ == "__main__":
    main()
