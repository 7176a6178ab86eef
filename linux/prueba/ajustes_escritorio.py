#!/usr/bin/env python3
"""La ventana de ajustes en el invitado de linux/vm: lo arranca con un escritorio (Xvfb en una
pantalla en que cabe la ventana entera) y, si no se dice otra cosa, el gestor de servicios de
usuario, como ana; corre allí vadrilo-prueba-ajustes con la ventana, el agente y el paquete de la
compilación, saca lo que deja y pasa su captura (xwd) a PNG. Sale como correr.py: 77 si el
invitado no arranca.

uso: ajustes_escritorio.py --correr CORRER.PY --prueba PRUEBA --ajustes VADRILO-AJUSTES
                           --agente VADRILO-AGENTE --paquete Vadrilo.prefPane --salida CARPETA
                           [--sin-servicios] [--sin-regla] -- ARGUMENTOS-DE-LA-PRUEBA...
"""
import argparse
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from escritorio_humo import escribir_png, leer_xwd  # noqa: E402

CARPETA_INVITADO = "/tmp/ajustes"


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    for nombre in ("correr", "prueba", "ajustes", "agente", "paquete", "salida"):
        p.add_argument("--" + nombre, required=True)
    p.add_argument("--sin-servicios", action="store_true")
    p.add_argument("--sin-regla", action="store_true")
    p.add_argument("argumentos", nargs="*")
    a = p.parse_args()

    archivos = [a.prueba, a.ajustes, a.agente]
    for carpeta, _, nombres in os.walk(a.paquete):
        archivos += [os.path.join(carpeta, n) for n in sorted(nombres)]
    sacada = os.path.join(a.salida, "invitado")
    shutil.rmtree(sacada, ignore_errors=True)
    os.makedirs(a.salida, exist_ok=True)
    orden = [sys.executable, a.correr, "--escritorio", "--pantalla", "1024x900x24",
             "--usuario", "ana", "--plazo", "540"]
    if not a.sin_servicios:
        orden.append("--servicios")
    if a.sin_regla:
        orden.append("--sin-regla")
    for archivo in archivos:
        orden += ["--archivo", archivo]
    captura = CARPETA_INVITADO + "/captura.xwd"
    orden += ["--entorno", "VADRILO_CAPTURA=" + captura,
              "--sacar", f"{CARPETA_INVITADO}:{sacada}", "--",
              os.path.abspath(a.prueba), *a.argumentos]
    codigo = subprocess.run(orden).returncode
    xwd = os.path.join(sacada, "captura.xwd")
    if os.path.exists(xwd):
        png = os.path.join(a.salida, "captura.png")
        escribir_png(png, *leer_xwd(xwd))
        print(f"captura: {png}")
    return codigo


if __name__ == "__main__":
    sys.exit(main())
