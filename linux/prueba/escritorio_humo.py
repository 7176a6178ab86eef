#!/usr/bin/env python3
"""La prueba de humo del escritorio del invitado: arranca el invitado de linux/vm con Xvfb y el
gestor de usuario (correr.py --escritorio --servicios, como ana), corre allí escritorio_humo.sh
con vadrilo-escritorio y el paquete de la compilación, saca lo que deja y pasa su captura (xwd)
a PNG, donde mira que el texto de la casilla pulsada está dibujado. Sale como correr.py: 77 si
el invitado no arranca.

uso: escritorio_humo.py --correr CORRER.PY --programa VADRILO-ESCRITORIO --curva VADRILO-CURVA
                        --paquete Vadrilo.prefPane --salida CARPETA
"""
import argparse
import json
import os
import shutil
import struct
import subprocess
import sys
import zlib

AQUI = os.path.dirname(os.path.abspath(__file__))
CARPETA_INVITADO = "/tmp/humo"


def fallo(mensaje):
    print("FALLO: " + mensaje, file=sys.stderr)
    sys.exit(1)


def leer_xwd(ruta):
    """Una captura de xwd (ZPixmap de profundidad 24, en palabras de 32 bits o en 3 bytes por
    punto, según lo que diga su cabecera) como ancho, alto y filas RGB."""
    with open(ruta, "rb") as f:
        datos = f.read()
    campos = struct.unpack(">25I", datos[:100])
    cabecera, formato, profundidad, ancho, alto = (campos[0], *campos[2:6])
    orden, por_punto, por_linea = campos[7], campos[11], campos[12]
    mascaras, colores = campos[14:17], campos[19]
    bytes_punto = por_punto // 8
    if formato != 2 or profundidad != 24 or bytes_punto not in (3, 4) or \
            por_linea < ancho * bytes_punto:
        fallo(f"captura que no es de 24 bits (formato {formato}, {profundidad} bits, "
              f"{por_punto} por punto)")
    desplazamientos = [(m & -m).bit_length() - 1 for m in mascaras]
    extremo = "little" if orden == 0 else "big"
    inicio = cabecera + colores * 12
    filas = []
    for y in range(alto):
        base = inicio + y * por_linea
        fila = bytearray()
        for x in range(ancho):
            p = int.from_bytes(datos[base + x * bytes_punto:base + (x + 1) * bytes_punto], extremo)
            fila += bytes((p & m) >> d for m, d in zip(mascaras, desplazamientos))
        filas.append(bytes(fila))
    return ancho, alto, filas


def escribir_png(ruta, ancho, alto, filas):
    def trozo(tipo, contenido):
        return (struct.pack(">I", len(contenido)) + tipo + contenido +
                struct.pack(">I", zlib.crc32(tipo + contenido)))
    crudo = b"".join(b"\0" + f for f in filas)
    with open(ruta, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" +
                trozo(b"IHDR", struct.pack(">IIBBBBB", ancho, alto, 8, 2, 0, 0, 0)) +
                trozo(b"IDAT", zlib.compress(crudo, 6)) + trozo(b"IEND", b""))


def colores_en(filas, r):
    """Los colores distintos en el rectángulo de un control."""
    vistos = set()
    for y in range(r["y"], r["y"] + r["alto"]):
        fila = filas[y]
        for x in range(r["x"], r["x"] + r["ancho"]):
            vistos.add(fila[3 * x:3 * x + 3])
    return vistos


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    for nombre in ("correr", "programa", "curva", "paquete", "salida"):
        p.add_argument("--" + nombre, required=True)
    a = p.parse_args()

    archivos = [a.programa, a.curva]
    for carpeta, _, nombres in os.walk(a.paquete):
        archivos += [os.path.join(carpeta, n) for n in sorted(nombres)]
    guion = os.path.join(AQUI, "escritorio_humo.sh")
    sacada = os.path.join(a.salida, "invitado")
    shutil.rmtree(sacada, ignore_errors=True)
    os.makedirs(a.salida, exist_ok=True)
    orden = [sys.executable, a.correr, "--escritorio", "--servicios", "--usuario", "ana",
             "--plazo", "240", "--archivo", guion]
    for archivo in archivos:
        orden += ["--archivo", archivo]
    # «sh», no una ruta: correr.py llevaría el sh de esta máquina encima del de busybox.
    orden += ["--sacar", f"{CARPETA_INVITADO}:{sacada}", "--", "sh", guion,
              os.path.abspath(a.programa), CARPETA_INVITADO]
    codigo = subprocess.run(orden).returncode
    if codigo != 0:
        return codigo

    ancho, alto, filas = leer_xwd(os.path.join(sacada, "captura.xwd"))
    png = os.path.join(a.salida, "captura.png")
    escribir_png(png, ancho, alto, filas)
    print(f"captura: {png}")
    if (ancho, alto) != (1024, 768):
        fallo(f"la captura mide {ancho}x{alto}, no lo que la pantalla del invitado")
    with open(os.path.join(sacada, "controles.json")) as f:
        casilla = json.load(f)["invertirV"]
    # El texto de la casilla, suavizado: muchos tonos de gris, y alguno oscuro (la letra).
    colores = colores_en(filas, casilla)
    oscuros = [c for c in colores if max(c) < 96]
    if len(colores) < 8 or not oscuros:
        fallo(f"en la casilla «{casilla['texto']}» no hay texto dibujado: "
              f"{len(colores)} colores, {len(oscuros)} oscuros")
    return 0


if __name__ == "__main__":
    sys.exit(main())
