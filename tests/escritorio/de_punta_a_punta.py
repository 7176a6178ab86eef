#!/usr/bin/env python3
"""La ventana entera en un servidor X de verdad (Xvfb, en una pantalla libre de 1366×768) con un
gestor de ventanas (openbox), con ratón y teclado de verdad (xdotool): lo que hace el usuario ha
de llegar al mundo simulado, y se ve en su línea de tiempo. La ventana cabe en la pantalla con la
mesa de pruebas al lado del panel, las hojas van dentro de la ventana (no son ventanas de X
aparte) y se responden con Retorno y Escape, y la ventana recuerda su disposición al volver a
abrirse. Deja una captura de la pantalla. Sin servidor X o sin openbox, se salta (77).

uso: de_punta_a_punta.py PROGRAMA CAPTURA.png
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

SALTAR = 77
PLAZO_S = 30  # lo más que se espera a que algo ocurra; nada se espera si ya ocurrió


def fallo(mensaje):
    print("FALLO: " + mensaje, file=sys.stderr)
    sys.exit(1)


def esperar(condicion, que):
    """Espera (con un plazo) a que la condición se cumpla y devuelve lo que dio."""
    limite = time.monotonic() + PLAZO_S
    while time.monotonic() < limite:
        r = condicion()
        if r:
            return r
        time.sleep(0.05)
    fallo("no llegó: " + que)


def arrancar_xvfb(carpeta, pantalla="1366x768x24"):
    if shutil.which("Xvfb") is None:
        print("SALTADA: no hay Xvfb con que arrancar un servidor X", file=sys.stderr)
        sys.exit(SALTAR)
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
        print("SALTADA: el servidor X no arranca (véase xvfb.log)", file=sys.stderr)
        sys.exit(SALTAR)
    return xvfb, ":" + numero


class Pantalla:
    def __init__(self, display, mapa, linea):
        self.entorno = dict(os.environ, DISPLAY=display)
        self.mapa = mapa
        self.linea = linea

    def xdotool(self, *args):
        subprocess.run(["xdotool", *args], env=self.entorno, check=True)

    def controles(self):
        try:
            with open(self.mapa) as f:
                return json.load(f)
        except (OSError, ValueError):
            return None

    def control(self, identificador):
        return esperar(lambda: (self.controles() or {}).get(identificador),
                       "el control «%s» en el mapa" % identificador)

    @staticmethod
    def centro(r):
        return str(r["x"] + r["ancho"] // 2), str(r["y"] + r["alto"] // 2)

    def clic(self, identificador):
        self.xdotool("mousemove", *self.centro(self.control(identificador)), "click", "1")

    def arrastrar(self, identificador, dx):
        """Agarra el mando del deslizador y lo lleva dx píxeles en varios pasos."""
        x, y = map(int, self.centro(self.control(identificador)["mando"]))
        self.xdotool("mousemove", str(x), str(y), "mousedown", "1")
        for i in range(1, 6):
            self.xdotool("mousemove", str(x + dx * i // 5), str(y))
        self.xdotool("mouseup", "1")

    def texto(self):
        try:
            with open(self.linea, encoding="utf-8") as f:
                return f.read()
        except OSError:
            return ""

    def esperar_linea(self, patron, que, desde=0):
        """La primera línea de tiempo (después de la posición desde) que casa con el patrón."""
        def buscar():
            return re.compile(patron, re.M).search(self.texto(), desde)
        return esperar(buscar, que)


def arrancar_openbox(carpeta, display):
    if shutil.which("openbox") is None:
        print("SALTADA: no hay openbox con que gestionar las ventanas", file=sys.stderr)
        sys.exit(SALTAR)
    registro = open(os.path.join(carpeta, "openbox.log"), "w")
    entorno = dict(os.environ, DISPLAY=display, XDG_CONFIG_HOME=carpeta)
    openbox = subprocess.Popen(["openbox", "--sm-disable"], env=entorno, stdout=registro,
                               stderr=registro)
    # Gestiona la pantalla cuando pone su ventana de control (la del estándar _NET).
    esperar(lambda: subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=entorno,
                                   capture_output=True, text=True).stdout.find("window id") >= 0,
            "openbox gestionando la pantalla")
    return openbox


def ventanas_de_x(p):
    """Los nombres de todas las ventanas de X con nombre, en todo el árbol."""
    arbol = subprocess.run(["xwininfo", "-root", "-tree"], env=p.entorno, check=True,
                           capture_output=True, text=True).stdout
    return re.findall(r'^\s*0x[0-9a-f]+ "([^"]*)"', arbol, re.M)


def geometria(p, ventana):
    """El marco de la ventana de primer nivel (con lo que le pone el gestor) en la pantalla."""
    salida = subprocess.run(["xwininfo", "-id", ventana, "-frame"], env=p.entorno, check=True,
                            capture_output=True, text=True).stdout
    valor = {k: int(v) for k, v in re.findall(r"^\s*(Absolute upper-left [XY]|Width|Height):"
                                                r"\s*(-?\d+)", salida, re.M)}
    return (valor["Absolute upper-left X"], valor["Absolute upper-left Y"], valor["Width"],
            valor["Height"])


def dentro(r, de):
    return (r["x"] >= de["x"] and r["y"] >= de["y"] and r["x"] + r["ancho"] <= de["x"] + de["ancho"]
            and r["y"] + r["alto"] <= de["y"] + de["alto"])


def se_tocan(a, b):
    return not (a["x"] + a["ancho"] <= b["x"] or b["x"] + b["ancho"] <= a["x"] or
                a["y"] + a["alto"] <= b["y"] or b["y"] + b["alto"] <= a["y"])


def abrir_ventana(programa, p, carpeta, *opciones):
    entorno = dict(p.entorno, XDG_RUNTIME_DIR=carpeta, XDG_CONFIG_HOME=carpeta)
    entorno.pop("QT_QPA_PLATFORM", None)
    entorno.pop("WAYLAND_DISPLAY", None)
    for ruta in (p.mapa,):
        if os.path.exists(ruta):
            os.remove(ruta)
    return subprocess.Popen(
        [programa, "--linea-de-tiempo", p.linea, "--controles", p.mapa, *opciones],
        env=entorno, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)


def boton_de_hoja(p, prefijo, texto):
    return esperar(lambda: next((k for k, v in (p.controles() or {}).items()
                                 if k.startswith(prefijo) and v.get("texto") == texto), None),
                   "el botón «%s» de la hoja" % texto)


def sin_hoja(p):
    return not any(k.startswith("hoja.") for k in (p.controles() or {}))


def main():
    if len(sys.argv) != 3:
        fallo(__doc__)
    programa, captura = sys.argv[1], sys.argv[2]
    carpeta = tempfile.mkdtemp(prefix="vadrilo-escritorio-")
    xvfb, display = arrancar_xvfb(carpeta)
    openbox = proceso = None
    try:
        openbox = arrancar_openbox(carpeta, display)
        mapa = os.path.join(carpeta, "controles.json")
        linea = os.path.join(carpeta, "linea.txt")
        p = Pantalla(display, mapa, linea)
        proceso = abrir_ventana(programa, p, carpeta, "--estadisticas")
        p.control("invertirV")
        ventana = subprocess.run(
            ["xdotool", "search", "--sync", "--name", "^Preferencias del Sistema$"],
            env=p.entorno, check=True, capture_output=True, text=True).stdout.split()[0]
        p.xdotool("windowactivate", "--sync", ventana)
        # El arranque del guion de por defecto: el panel arranca el agente, que responde.
        p.esperar_linea(r"estado «Agente Vadrilo .* funcionando\.»", "el agente funcionando")

        # La mesa de pruebas, en la misma ventana: al lado del panel, sin taparlo, y todo en la
        # pantalla de 1366×768 (con el marco de openbox).
        p.clic("abrirMesa")
        mesa = p.control("mesa")
        panel = p.control("paginaPanel")
        if se_tocan(mesa, panel):
            fallo("la mesa tapa el panel: %s y %s" % (mesa, panel))
        x, y, ancho, alto = geometria(p, ventana)
        if x < 0 or y < 0 or x + ancho > 1366 or y + alto > 768:
            fallo("la ventana no cabe en la pantalla: %dx%d en %d,%d" % (ancho, alto, x, y))
        if "Mesa de pruebas" in ventanas_de_x(p):
            fallo("la mesa es una ventana aparte")
        for control in ("invertirV", "duracion", "controlarPuntero", "velocidad", "accion1"):
            if not dentro(p.control(control), panel):
                fallo("«%s» no se ve entero en el panel: %s en %s"
                      % (control, p.control(control), panel))

        # Una casilla.
        p.clic("invertirV")
        m = p.esperar_linea(r"preferencias .*InvertirVertical = true", "InvertirVertical escrita")

        # Un arrastre del deslizador de la duración: la preferencia, el aviso de recargar y el
        # resumen del agente con la duración nueva.
        # El deslizador es continuo: cada paso del arrastre escribe; cuenta el último.
        p.arrastrar("duracion", 60)
        desde = m.end()
        m = p.esperar_linea(r"preferencias +DuracionSuaveMs = (\d+)", "la duración escrita", desde)
        m = p.esperar_linea(r"publica org\.vadrilo\.Vadrilo\.recargar", "el aviso de recargar",
                            m.end())

        def resumen_con_la_ultima():
            texto = p.texto()
            escritas = list(re.finditer(r"preferencias +DuracionSuaveMs = (\d+)", texto[desde:]))
            if not escritas:
                return None
            ultima = escritas[-1]
            return re.compile(r"VadriloAgent\[\d+\] <nota>: Vadrilo: ajustes: .* suave \d+ px %s ms"
                              % ultima.group(1), re.M).search(texto, desde + ultima.end())
        m = esperar(resumen_con_la_ultima, "el agente con la duración nueva")
        if re.search(r"suave \d+ px 160 ms", m.group(0)):
            fallo("la duración no cambió")

        # Un menú de acción: se abre con un clic y se elige con el teclado (buscando por el
        # título, como en cualquier menú): Dashboard, la acción 9.
        p.clic("accion1")
        p.xdotool("type", "--delay", "50", "Dash")
        p.xdotool("key", "Return")
        m = p.esperar_linea(r"preferencias +Boton1Accion = 9$", "la acción del botón elegida",
                            m.end())

        # Una prueba del puntero, y "Mostrar todo" en medio: la hoja pregunta, dentro de la
        # ventana (ninguna ventana de X con su mensaje), y Retorno la responde con el botón por
        # defecto («Descartar») con el puntero sobre la línea de tiempo.
        p.clic("controlarPuntero")
        m = p.esperar_linea(r"ControlarPuntero = true", "el puntero controlado", m.end())
        p.arrastrar("velocidad", 50)
        m = p.esperar_linea(r"publica org\.vadrilo\.Vadrilo\.prueba", "la prueba empezada",
                            m.end())
        p.clic("mostrarTodo")
        m = p.esperar_linea(r"hoja +«¿Guardar los cambios del puntero\?»", "la hoja abierta",
                            m.end())
        p.esperar_linea(r"el panel pide esperar", "el panel que pide esperar", m.start())
        boton_de_hoja(p, "hoja.", "Descartar")
        if any("Guardar" in n for n in ventanas_de_x(p)):
            fallo("la hoja es una ventana de X aparte: %s" % ventanas_de_x(p))
        subprocess.run(["import", "-window", "root", captura], env=p.entorno, check=True)
        p.xdotool("mousemove", *p.centro(p.control("mundo.agente")))
        p.xdotool("key", "Return")
        m = p.esperar_linea(r"sesión +se deja el panel", "el panel dejado con Retorno", m.end())
        p.control("todos.vadrilo")

        # Otra vez en el panel; su último botón, desplazando el panel con la rueda: la hoja de
        # desinstalar, y Escape es «Cancelar».
        p.clic("todos.vadrilo")
        p.control("controlarPuntero")
        panel = p.control("paginaPanel")
        p.xdotool("mousemove", str(panel["x"] + 4), str(panel["y"] + panel["alto"] // 2))
        for _ in range(10):
            p.xdotool("click", "5")
        esperar(lambda: dentro(p.control("desinstalarBtn"), p.control("paginaPanel")),
                "el botón de desinstalar a la vista")
        p.clic("desinstalarBtn")
        m = p.esperar_linea(r"hoja +«¿Desinstalar Vadrilo\?»", "la hoja de desinstalar", m.end())
        boton_de_hoja(p, "hoja.", "Cancelar")
        p.xdotool("mousemove", *p.centro(p.control("mundo.agente")), "key", "Escape")
        m = p.esperar_linea(r"hoja +cerrada", "la hoja cerrada con Escape", m.end())
        esperar(lambda: sin_hoja(p), "la hoja fuera de la vista")
        if "papelera" in p.texto()[m.end():]:
            fallo("Escape desinstaló")

        # Otra prueba, y salir en medio: se cierra al responder la hoja.
        p.xdotool("mousemove", str(panel["x"] + 4), str(panel["y"] + panel["alto"] // 2))
        for _ in range(10):
            p.xdotool("click", "4")
        esperar(lambda: dentro(p.control("velocidad"), p.control("paginaPanel")),
                "la velocidad a la vista")
        p.clic("controlarPuntero")
        m = p.esperar_linea(r"ControlarPuntero = true", "el puntero controlado otra vez", m.end())
        p.arrastrar("velocidad", -40)
        m = p.esperar_linea(r"publica org\.vadrilo\.Vadrilo\.prueba", "la segunda prueba",
                            m.end())
        p.xdotool("key", "ctrl+q")
        m = p.esperar_linea(r"hoja +«¿Guardar", "la hoja al salir", m.end())
        if proceso.poll() is not None:
            fallo("la ventana se cerró sin esperar a la hoja")
        p.clic(boton_de_hoja(p, "hoja.", "Guardar"))
        try:
            salida, errores = proceso.communicate(timeout=PLAZO_S)
        except subprocess.TimeoutExpired:
            fallo("la ventana no se cerró tras responder la hoja")
        if proceso.returncode != 0:
            fallo("el programa salió con %d: %s" % (proceso.returncode, errores))
        texto = p.texto()
        m = p.esperar_linea(r"sesión +se deja el panel", "el panel dejado al salir", m.end())
        for patron, que in [(r"se cierra la sesión", "la sesión cerrada al salir"),
                            (r"VadriloAgent\[\d+\] terminado", "el agente terminado al salir")]:
            if not re.search(patron, texto[m.end():]):
                fallo("no llegó: " + que)
        if not re.search(r"^vadrilo-escritorio: despertares \d+; retraso al despertar: máximo",
                         salida, re.M):
            fallo("sin la línea de --estadisticas: " + salida)
        print(salida.strip())

        # Otra vez: la ventana vuelve con su sitio y la mesa a la vista, sin pedirla.
        if not os.path.exists(os.path.join(carpeta, "Vadrilo", "Escritorio.conf")):
            fallo("no se guardaron los ajustes de la ventana")
        proceso = abrir_ventana(programa, p, carpeta)
        p.control("invertirV")
        p.control("mesa")
        otra = subprocess.run(
            ["xdotool", "search", "--sync", "--name", "^Preferencias del Sistema$"],
            env=p.entorno, check=True, capture_output=True, text=True).stdout.split()[0]
        if esperar(lambda: geometria(p, otra)[2:] == (ancho, alto) or None,
                   "la ventana con su tamaño de antes") is None:
            fallo("la ventana no recuerda su tamaño")
        p.xdotool("windowactivate", "--sync", otra)
        p.xdotool("key", "ctrl+q")
        try:
            proceso.communicate(timeout=PLAZO_S)
        except subprocess.TimeoutExpired:
            fallo("la segunda ventana no se cerró")
        print("captura en " + captura)
        print("1 passed, 0 failed")
    finally:
        if proceso is not None and proceso.poll() is None:
            proceso.kill()
            proceso.wait()
        if openbox is not None:
            openbox.terminate()
            openbox.wait()
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(carpeta, ignore_errors=True)


if __name__ == "__main__":
    main()
