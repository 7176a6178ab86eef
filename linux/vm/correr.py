#!/usr/bin/env python3
"""Ejecuta un programa en un núcleo Linux de verdad: el de Debian, en QEMU, con la imagen base de
imagen.sh y un segundo cpio con el programa, sus bibliotecas (cada una en su ruta) y la orden.
Va mostrando lo que escribe el invitado y sale con el código de la orden.

Sale con 77 (saltada), con una línea que dice por qué, si no se puede hacer o arrancar el
invitado (sin QEMU, sin paquete del núcleo, sin espacio); nunca por una prueba que corrió y falló.
Si el invitado arrancó pero no terminó: 124 si se agotó el plazo, 1 si se cayó.

uso: correr.py [--usuario root|ana] [--sin-regla] [--sin-bus] [--plazo S] [--cpus N]
               [--nucleo PALABRA]... [--archivo RUTA]... [--entorno NOMBRE=VALOR]...
               [--] PROGRAMA [ARGUMENTOS...]

Entorno: VADRILO_KVM=1 prueba KVM (si no abre, TCG); VADRILO_VM_PLAZO, el plazo por omisión;
VADRILO_VM_DETALLE=1 muestra también lo que dice el núcleo antes del /init.

Medido aquí con TCG (un vCPU, núcleo e imagen base en caché, la máquina sin otra carga): el
/init empieza a ~2 s de lanzar QEMU, la orden a ~2,5 s y una orden vacía acaba a ~3 s; con lo de
antes (la clave de la imagen, el segundo cpio) son ~3,5 s por ejecución. Con la máquina ocupada
compilando, hasta el doble. La primera vez, traer el núcleo cuesta ~10 s y la imagen ~1,5 s.
"""
import argparse
import os
import re
import selectors
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SALTAR = 77
AGOTADO = 124
AQUI = os.path.dirname(os.path.abspath(__file__))
MARCA_INIT = "@@vadrilo: invitado en marcha@@"
MARCA_ORDEN = "@@vadrilo: orden@@"
# Al final de la línea, no al principio: si la orden no acabó su última línea, va pegada a ella.
MARCA_FIN = re.compile(r"@@vadrilo: fin (\d+)@@$")


def saltar(motivo):
    print("SALTADA: " + motivo, file=sys.stderr)
    sys.exit(SALTAR)


def decir(mensaje):
    print("correr.py: " + mensaje, file=sys.stderr)


def guion(nombre, *argumentos):
    """Ejecuta un guion de linux/vm; si él mismo dice que no se puede (77), se salta con su
    motivo. Devuelve su salida."""
    r = subprocess.run(["bash", os.path.join(AQUI, nombre), *argumentos],
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if r.returncode != 0:
        motivo = r.stderr.strip().splitlines()
        saltar(motivo[-1] if motivo else f"{nombre} salió con {r.returncode}")
    return r.stdout


class Cpio:
    """Un cpio «newc» en memoria: entradas de root (el invitado no ve de quién eran aquí)."""

    def __init__(self):
        self.datos = bytearray()
        self.nombres = set()
        self.inodo = 1

    def _entrada(self, nombre, modo, contenido=b""):
        nombre = nombre.lstrip("/")
        if nombre in self.nombres:
            return
        self.nombres.add(nombre)
        bnombre = nombre.encode() + b"\0"
        campos = [self.inodo, modo, 0, 0, 1, 0, len(contenido), 0, 0, 0, 0, len(bnombre), 0]
        self.inodo += 1
        self.datos += b"070701" + b"".join(b"%08X" % c for c in campos) + bnombre
        self.datos += b"\0" * (-len(self.datos) % 4)
        self.datos += contenido
        self.datos += b"\0" * (-len(self.datos) % 4)

    def carpetas(self, ruta):
        """Las carpetas de una ruta, de la raíz abajo: el núcleo no crea las que faltan. Con el
        modo de esta máquina (una entrada repetida cambia el modo de la que ya hay: /tmp)."""
        partes = ruta.strip("/").split("/")[:-1]
        for i in range(1, len(partes) + 1):
            carpeta = "/" + "/".join(partes[:i])
            modo = os.stat(carpeta).st_mode & 0o7777 if os.path.isdir(carpeta) else 0o755
            self._entrada(carpeta, 0o040000 | modo)

    def archivo(self, ruta, contenido, modo):
        self.carpetas(ruta)
        self._entrada(ruta, 0o100000 | modo, contenido)

    def final(self):
        self._entrada("TRAILER!!!", 0)
        return bytes(self.datos)


def ruta_invitado(ruta):
    """La ruta con que el invitado tendrá el archivo: el directorio resuelto (los enlaces de la
    raíz, como /lib -> usr/lib, ya están en la imagen base) y el nombre tal cual."""
    return os.path.join(os.path.realpath(os.path.dirname(os.path.abspath(ruta))),
                        os.path.basename(ruta))


def es_elf(ruta):
    with open(ruta, "rb") as f:
        return f.read(4) == b"\x7fELF"


def carga(programa, argumentos, archivos, entorno):
    """El segundo cpio: los archivos con su cierre de bibliotecas y /vadrilo/orden."""
    cpio = Cpio()
    propios = []
    if os.path.isfile(programa):
        propios.append(programa)
        programa = ruta_invitado(programa)
    for a in archivos:
        if not os.path.isfile(a):
            print(f"correr.py: no existe {a}", file=sys.stderr)
            sys.exit(2)
        propios.append(a)
    elfs = [a for a in propios if es_elf(a)]
    bibliotecas = guion("cierre.sh", *elfs).split() if elfs else []
    for a in propios + bibliotecas:
        with open(a, "rb") as f:
            contenido = f.read()
        cpio.archivo(ruta_invitado(a), contenido, os.stat(a).st_mode & 0o7777)
    lineas = [f"export {nombre}={shlex.quote(valor)}" for nombre, valor in entorno]
    lineas.append("exec " + " ".join(shlex.quote(x) for x in [programa, *argumentos]))
    cpio.archivo("/vadrilo/orden", ("\n".join(lineas) + "\n").encode(), 0o755)
    return cpio.final()


def orden_qemu(nucleo, imagen, a):
    linea = ["console=ttyS0", "panic=-1", "quiet",
             # Bajo TCG, las mitigaciones y las pruebas propias del cifrado cuestan casi 1 s.
             "mitigations=off", "cryptomgr.notests",
             f"vadrilo.usuario={a.usuario}", f"vadrilo.regla={0 if a.sin_regla else 1}",
             f"vadrilo.bus={0 if a.sin_bus else 1}", *a.nucleo]
    if os.environ.get("VADRILO_KVM") == "1":
        # KVM colgó el arranque en nuestras máquinas: sólo si se pide, y si no abre, TCG.
        acelerador = ["-accel", "kvm", "-accel", "tcg", "-cpu", "max"]
    else:
        # Con rdrand, el núcleo tiene entropía desde el principio: sin ella, dbus-daemon esperaba
        # ~1 s en getrandom a que se inicializara.
        acelerador = ["-accel", "tcg", "-cpu", "qemu64,+rdrand"]
    return ["qemu-system-x86_64", "-M", "q35", *acelerador, "-m", "512M", "-smp", str(a.cpus),
            "-nodefaults", "-nographic", "-serial", "stdio", "-no-reboot", "-kernel", nucleo,
            "-initrd", imagen, "-append", " ".join(linea)]


def correr(orden, plazo):
    """Arranca QEMU y sigue la consola. Devuelve el código de salida de correr.py."""
    detalle = os.environ.get("VADRILO_VM_DETALLE") == "1"
    inicio = time.monotonic()
    try:
        qemu = subprocess.Popen(orden, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, start_new_session=True)
    except OSError as e:
        saltar(f"QEMU no arranca: {e}")
    antes = []  # lo anterior al /init: sólo se enseña si el invitado no llega a arrancar
    en_marcha = orden_dada = None
    codigo = None
    pendiente = b""
    selector = selectors.DefaultSelector()
    selector.register(qemu.stdout, selectors.EVENT_READ)
    limite = inicio + plazo
    fin_de_qemu = False
    while not fin_de_qemu:
        queda = limite - time.monotonic()
        if queda <= 0:
            break
        if not selector.select(timeout=min(queda, 1.0)):
            continue
        trozo = os.read(qemu.stdout.fileno(), 65536)
        if not trozo:
            fin_de_qemu = True
        pendiente += trozo
        *lineas, pendiente = pendiente.split(b"\n")
        if fin_de_qemu and pendiente:
            lineas.append(pendiente)
        for cruda in lineas:
            linea = cruda.decode(errors="replace").rstrip("\r")
            ahora = time.monotonic() - inicio
            if MARCA_INIT in linea:
                en_marcha = ahora
                if detalle:
                    print("\n".join(antes), flush=True)
            elif en_marcha is None:
                antes.append(linea)
            elif linea == MARCA_ORDEN:
                orden_dada = ahora
            elif fin := MARCA_FIN.search(linea):
                if fin.start() > 0:
                    print(linea[:fin.start()], flush=True)
                codigo = int(fin.group(1))
            else:
                print(linea, flush=True)
        if codigo is not None:
            break
    if codigo is not None:
        try:
            qemu.wait(timeout=10)  # poweroff -f: QEMU sale solo
        except subprocess.TimeoutExpired:
            pass
    if qemu.poll() is None:
        os.killpg(qemu.pid, signal.SIGKILL)
        qemu.wait()
    total = time.monotonic() - inicio
    tiempos = f"/init a {en_marcha or 0:.1f} s, orden a {orden_dada or 0:.1f} s, fin a {total:.1f} s"
    if en_marcha is None:
        cola = "\n".join(antes[-20:])
        if cola:
            print(cola, file=sys.stderr)
        if total >= plazo:
            saltar(f"el invitado no llegó al /init en {plazo:.0f} s")
        saltar(f"QEMU terminó (código {qemu.returncode}) antes del /init del invitado")
    if codigo is None:
        if total >= plazo:
            decir(f"plazo de {plazo:.0f} s agotado con la orden en marcha ({tiempos})")
            return AGOTADO
        decir(f"el invitado se cayó sin terminar la orden ({tiempos})")
        return 1
    decir(f"código {codigo}; {tiempos}")
    return codigo


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--usuario", choices=["root", "ana"], default="root")
    p.add_argument("--sin-regla", action="store_true",
                   help="sin la regla de udev que da al usuario los dispositivos de entrada")
    p.add_argument("--sin-bus", action="store_true", help="sin bus de sesión")
    p.add_argument("--plazo", type=float,
                   default=float(os.environ.get("VADRILO_VM_PLAZO", "120")))
    # Con más de una, TCG corre cada una en un hilo de esta máquina: lo que mide un programa y lo
    # medido no se quitan la CPU (linux/medidas).
    p.add_argument("--cpus", type=int, default=1, help="CPU del invitado (1 si no se dice)")
    p.add_argument("--nucleo", action="append", default=[], metavar="PALABRA",
                   help="otra palabra para la línea de órdenes del núcleo (p. ej. idle=poll)")
    p.add_argument("--archivo", action="append", default=[],
                   help="otro archivo que llevar al invitado, en su misma ruta")
    p.add_argument("--entorno", action="append", default=[], metavar="NOMBRE=VALOR")
    p.add_argument("programa")
    p.add_argument("argumentos", nargs=argparse.REMAINDER)
    a = p.parse_args()
    entorno = []
    for e in a.entorno:
        nombre, igual, valor = e.partition("=")
        if not igual or not nombre.isidentifier():
            p.error(f"--entorno {e}: ha de ser NOMBRE=VALOR")
        entorno.append((nombre, valor))

    if shutil.which("qemu-system-x86_64") is None:
        saltar("no hay qemu-system-x86_64 (paquete qemu-system-x86)")
    datos = dict(l.split("=", 1) for l in guion("nucleo.sh").splitlines() if "=" in l)
    nucleo = datos.get("vmlinux") or datos["bzimage"]
    base = guion("imagen.sh", datos["modulos"], datos["version"]).strip()

    with tempfile.TemporaryDirectory(prefix="vadrilo-vm.") as carpeta:
        imagen = os.path.join(carpeta, "imagen.cpio")
        try:
            # Dos cpio seguidos son una sola imagen para el núcleo: la base y la de esta vez.
            with open(imagen, "wb") as f, open(base, "rb") as b:
                shutil.copyfileobj(b, f, 1 << 20)
                f.write(carga(a.programa, a.argumentos, a.archivo, entorno))
        except OSError as e:
            saltar(f"no se pudo montar la imagen de esta prueba: {e}")
        return correr(orden_qemu(nucleo, imagen, a), a.plazo)


if __name__ == "__main__":
    sys.exit(main())
