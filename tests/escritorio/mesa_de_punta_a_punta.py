#!/usr/bin/env python3
"""La mesa de pruebas en un servidor X de verdad (Xvfb, en una pantalla libre de 1366×768), con
ratón y teclado de verdad (xdotool): la mesa es una pestaña acoplada de la ventana, cabe entera en
su sitio (la zona, la página y las dos gráficas, sin desplazarse), la rueda, un botón, el
movimiento y el acorde de la persona entran en el mundo por la zona de pruebas, y el documento
enseña lo que llegó a las aplicaciones (se lee de vuelta con --mesa-estado y se compara con la
línea de tiempo); un deslizador de la curva movido en el panel cambia la curva configurada antes
de mover el ratón. Deja una captura de la mesa. Sin servidor X que arrancar, se salta (77).

uso: mesa_de_punta_a_punta.py PROGRAMA CAPTURA.png
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from de_punta_a_punta import (Pantalla, arrancar_xvfb, dentro, esperar, fallo,  # noqa: E402
                              se_tocan)

# Lo que baja la página por línea de un evento de líneas: los píxeles por línea del sistema.
PIXELES_POR_LINEA = 10
RUEDA = r"^ *[\d.]+  evento +a las aplicaciones: rueda .*$"
MOVIDO = r"^ *[\d.]+  evento +a las aplicaciones: movido delta (-?\d+),(-?\d+) "
AJUSTES = r"VadriloAgent\[\d+\] <nota>: Vadrilo: ajustes: "
SENSIBILIDAD = r"preferencias .*CurvaSensibilidad = ([\d.]+)"
BOTON = r"^ *[\d.]+  evento +a las aplicaciones: (?:izquierdo|derecho|otro) "


class Mesa:
    def __init__(self, pantalla, ruta):
        self.p = pantalla
        self.ruta = ruta

    def estado(self):
        try:
            with open(self.ruta, encoding="utf-8") as f:
                return json.load(f)
        except (OSError, ValueError):
            return None

    def esperar(self, condicion, que):
        return esperar(lambda: (lambda e: e if e and condicion(e) else None)(self.estado()), que)

    def centro(self):
        a = self.esperar(lambda e: e["area"]["ancho"] > 0, "la zona de pruebas")["area"]
        return str(a["x"] + a["ancho"] // 2), str(a["y"] + a["alto"] // 2)

    def rueda(self, boton):
        """Una muesca con el puntero sobre la zona (4 arriba, 5 abajo)."""
        self.p.xdotool("mousemove", *self.centro(), "click", str(boton))

    def bajar(self, pixeles, antes, que):
        """La página a esos píxeles tras una muesca: lo que bajó es lo que dice la gráfica."""
        e = self.esperar(lambda e: e["desplazamiento"] == pixeles, que)
        if e["pixelesUltimoDesplazamiento"] != antes - pixeles:
            fallo("la página bajó %d píxeles y la gráfica dice %d"
                  % (pixeles - antes, -e["pixelesUltimoDesplazamiento"]))
        return e


def cambiar_en_panel(p, hacer, preferencia, desde):
    """Algo en el panel con el ratón: la preferencia escrita y el agente con sus ajustes nuevos."""
    hacer()
    m = p.esperar_linea(r"preferencias .*" + preferencia, preferencia, desde)
    return p.esperar_linea(AJUSTES, "el agente con " + preferencia, m.end())


def elegir_en_menu(p, control, texto):
    p.enfocar(p.preferencias)
    p.clic(control)
    p.xdotool("type", "--delay", "50", texto)
    p.xdotool("key", "Return")


def lineas_de(p, patron, desde):
    return re.compile(patron, re.M).findall(p.texto(), desde)


def main():
    if len(sys.argv) != 3:
        fallo(__doc__)
    programa, captura = sys.argv[1], sys.argv[2]
    carpeta = tempfile.mkdtemp(prefix="vadrilo-mesa-")
    xvfb, display = arrancar_xvfb(carpeta, "1366x768x24")
    proceso = None
    try:
        p = Pantalla(display, os.path.join(carpeta, "controles.json"),
                     os.path.join(carpeta, "linea.txt"))
        mesa = Mesa(p, os.path.join(carpeta, "mesa.json"))
        # Los ajustes de la ventana (su sitio y su disposición), en la carpeta de la prueba.
        entorno = dict(p.entorno, XDG_RUNTIME_DIR=carpeta, XDG_CONFIG_HOME=carpeta)
        entorno.pop("QT_QPA_PLATFORM", None)
        entorno.pop("WAYLAND_DISPLAY", None)
        proceso = subprocess.Popen(
            [programa, "--linea-de-tiempo", p.linea, "--controles", p.mapa, "--mesa",
             "--mesa-estado", mesa.ruta],
            env=entorno, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        m = p.esperar_linea(r"estado «Agente Vadrilo .* funcionando\.»", "el agente funcionando")
        p.control("invertirV")
        ventana = subprocess.run(
            ["xdotool", "search", "--sync", "--name", "^Preferencias del Sistema$"],
            env=p.entorno, check=True, capture_output=True, text=True).stdout.split()[0]
        # Sin gestor de ventanas, el teclado va a la que se dice: la mesa va en la del panel.
        p.enfocar = lambda w: p.xdotool("windowfocus", "--sync", w)
        p.preferencias = p.ventana_mesa = ventana

        # La mesa, una pestaña de la ventana al lado del panel: la zona, la página y las dos
        # gráficas enteras en su sitio (sin desplazarse) y sin taparse, ni tapar el panel.
        sitio = p.control("mesa")
        panel = p.control("paginaPanel")
        e = mesa.esperar(lambda e: e["area"]["ancho"] > 0 and dentro(e["area"], sitio),
                         "la mesa en su pestaña")
        partes = ("area", "pagina", "graficaDesplazamiento", "graficaCurva")
        for i, a in enumerate(partes):
            if not dentro(e[a], sitio):
                fallo("«%s» no se ve entera en la mesa: %s en %s" % (a, e[a], sitio))
            for b in partes[i + 1:]:
                if se_tocan(e[a], e[b]):
                    fallo("«%s» y «%s» se tapan: %s y %s" % (a, b, e[a], e[b]))
        if se_tocan(sitio, panel):
            fallo("la mesa tapa el panel: %s y %s" % (sitio, panel))
        if sitio["x"] + sitio["ancho"] > 1366 or sitio["y"] + sitio["alto"] > 768:
            fallo("la mesa se sale de la pantalla: %s" % sitio)

        # Por líneas, cinco por muesca: un evento, cinco líneas de golpe.
        m = cambiar_en_panel(p, lambda: elegir_en_menu(p, "modo", "Por"), "ModoRueda = 1", m.end())
        deslizador = p.control("lineas")
        mando = deslizador["mando"]
        x0 = mando["x"] + mando["ancho"] // 2
        recorrido = deslizador["ancho"] - mando["ancho"]
        x = deslizador["x"] + mando["ancho"] // 2 + round(recorrido * (5 - 1) / 11)
        y = mando["y"] + mando["alto"] // 2

        def lineas_a_cinco():
            p.xdotool("mousemove", str(x0), str(y), "mousedown", "1")
            for i in range(1, 6):
                p.xdotool("mousemove", str(x0 + (x - x0) * i // 5), str(y))
            p.xdotool("mouseup", "1")
        m = cambiar_en_panel(p, lineas_a_cinco, r"LineasPorPaso = 5\.0", m.end())
        desde = len(p.texto())
        mesa.rueda(5)
        e = mesa.bajar(5 * PIXELES_POR_LINEA, 0, "cinco líneas abajo")
        if len(lineas_de(p, RUEDA, desde)) != 1 or e["tics"] != 1:
            fallo("cinco líneas por muesca no llegaron en un solo evento")

        # Una muesca abajo en el modo suave: la página baja los 60 píxeles de la muesca,
        # repartidos en unos 13 tics.
        m = cambiar_en_panel(p, lambda: elegir_en_menu(p, "modo", "Sua"), "ModoRueda = 2", m.end())
        desde = len(p.texto())
        mesa.rueda(5)
        bajada = 5 * PIXELES_POR_LINEA + 60
        e = mesa.bajar(bajada, 5 * PIXELES_POR_LINEA, "la página 60 píxeles más abajo")
        tics = len(lineas_de(p, RUEDA, desde))
        if not 10 <= tics <= 16 or e["tics"] != tics:
            fallo("una muesca suave llegó en %d tics (la gráfica dice %d)" % (tics, e["tics"]))

        # Con la inversión vertical, la misma muesca sube la página.
        m = cambiar_en_panel(p, lambda: p.clic("invertirV"), "InvertirVertical = true", m.end())
        mesa.rueda(5)
        mesa.bajar(bajada - 60, bajada, "la página 60 píxeles arriba")

        # Un botón que hace de atrás (el 3, el lateral de atrás: el 8 de X): la marca ⌘←. El clic
        # que da el ratón a la zona sólo se lo da: no llega al mundo.
        m = cambiar_en_panel(p, lambda: elegir_en_menu(p, "accion3", "Atr"), "Boton3Accion = 4",
                             m.end())
        desde = len(p.texto())
        p.xdotool("mousemove", *mesa.centro(), "click", "1")
        mesa.esperar(lambda e: e["agarrado"], "el ratón dado a la zona")
        p.xdotool("click", "8")
        p.esperar_linea(r"a las aplicaciones: tecla abajo código 123", "⌘← de la zona", desde)
        if lineas_de(p, BOTON, desde):
            fallo("el clic que da el ratón a la zona llegó al mundo")
        mesa.esperar(lambda e: "⌘←" in e["marcas"], "la marca ⌘←")
        p.enfocar(p.ventana_mesa)
        p.xdotool("key", "Escape")
        mesa.esperar(lambda e: not e["agarrado"], "el ratón devuelto")

        # La curva propia, y en directo: con un deslizador suyo arrastrado en el panel, la curva
        # configurada es otra (la ganancia por debajo del umbral, la sensibilidad nueva) antes de
        # que el ratón se mueva.
        m = cambiar_en_panel(p, lambda: p.clic("curva"), "CurvaPropia = true", m.end())
        esperar(lambda: (p.controles() or {}).get("curva", {}).get("marcada") is True,
                "la casilla «curva» marcada en el panel")
        e = mesa.esperar(lambda e: e["curvaConfigurada"], "la curva configurada")
        antes, movimientos = e["curvaConfigurada"], e["movimientos"]
        desde = m.end()
        p.arrastrar("cSens", 60)
        m = p.esperar_linea(SENSIBILIDAD, "la sensibilidad escrita", desde)

        def con_la_ultima(e):
            escritas = re.findall(SENSIBILIDAD, p.texto()[desde:])
            c = e["curvaConfigurada"]
            return escritas and c and abs(c[0][1] - float(escritas[-1])) <= 0.13
        e = mesa.esperar(con_la_ultima, "la curva configurada con la sensibilidad nueva")
        if e["curvaConfigurada"] == antes:
            fallo("la curva configurada no cambió con el deslizador")
        if e["movimientos"] != movimientos or e["movimientosDesdeAjustes"] != 0:
            fallo("la curva cambió con el ratón movido: %d movimientos, %d desde los ajustes"
                  % (e["movimientos"] - movimientos, e["movimientosDesdeAjustes"]))
        m = p.esperar_linea(AJUSTES, "el agente con la sensibilidad nueva", m.end())

        # Con la curva propia, el cursor dibujado se mueve lo que llegó a las aplicaciones.
        p.enfocar(p.ventana_mesa)
        p.xdotool("mousemove", *mesa.centro(), "click", "1")
        e = mesa.esperar(lambda e: e["agarrado"], "el ratón agarrado")
        antes, movimientos = e["cursor"], e["movimientos"]
        desde = len(p.texto())
        for n, (dx, dy) in enumerate([(3, 4), (20, 0), (0, -6), (-8, -6)], 1):
            p.xdotool("mousemove_relative", "--", str(dx), str(dy))
            e = mesa.esperar(lambda e, n=n: e["movimientos"] >= movimientos + n,
                             "el movimiento %d" % n)
        deltas = lineas_de(p, MOVIDO, desde)
        sx = sum(int(dx) for dx, _ in deltas)
        sy = sum(int(dy) for _, dy in deltas)
        despues = mesa.esperar(lambda e: e["cursor"] != antes, "el cursor movido")["cursor"]
        if (despues["x"] - antes["x"], despues["y"] - antes["y"]) != (sx, sy):
            fallo("el cursor se movió %s, lo entregado fue %s" %
                  ((despues["x"] - antes["x"], despues["y"] - antes["y"]), (sx, sy)))
        if (sx, sy) == (15, -8):
            fallo("la curva no cambió nada de lo que movió el ratón")

        # Otra vez atrás, con la mesa llena: la captura de su pestaña, con la página, una marca y
        # las gráficas.
        desde = len(p.texto())
        p.xdotool("click", "8")
        p.esperar_linea(r"a las aplicaciones: tecla abajo código 123 banderas 0x100000", "⌘← otra vez",
                        desde)
        mesa.esperar(lambda e: "⌘←" in e["marcas"], "la marca ⌘← otra vez")
        subprocess.run(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (
            sitio["ancho"], sitio["alto"], sitio["x"], sitio["y"]), "+repage", captura],
            env=p.entorno, check=True)

        # El acorde de emergencia, con teclas de verdad: la curva se quita y el panel lo sigue.
        p.enfocar(p.ventana_mesa)
        p.xdotool("keydown", "ctrl", "alt", "shift", "super")
        m = p.esperar_linea(r"preferencias .*CurvaPropia = false", "la curva quitada", m.end())
        p.xdotool("keyup", "ctrl", "alt", "shift", "super")
        esperar(lambda: (p.controles() or {}).get("curva", {}).get("marcada") is False,
                "la casilla «curva» desmarcada en el panel")
        p.xdotool("key", "Escape")

        proceso.terminate()
        proceso.communicate(timeout=30)
        print("captura en " + captura)
        print("1 passed, 0 failed")
    finally:
        if proceso is not None and proceso.poll() is None:
            proceso.kill()
            proceso.wait()
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(carpeta, ignore_errors=True)


if __name__ == "__main__":
    main()
