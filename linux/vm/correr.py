#!/usr/bin/env python3
"""Ejecuta un programa en un núcleo Linux de verdad: el de Debian, en QEMU, con la imagen base de
imagen.sh y un cpio más con el programa, sus bibliotecas (cada una en su ruta) y la orden.
Va mostrando lo que escribe el invitado y sale con el código de la orden.

Con --escritorio, el invitado lleva también la capa escritorio de capa.sh y arranca Xvfb (:1,
1024x768x24 o la de --pantalla) antes de la orden, con DISPLAY puesta; con --servicios, la capa
servicios y un gestor de usuario (systemd --user) con el entorno de la sesión. --sacar
RUTA_INVITADO:RUTA_AQUI trae un archivo o una carpeta del invitado al acabar la orden.

Sale con 77 (saltada), con una línea que dice por qué, si no se puede hacer o arrancar el
invitado (sin QEMU, sin paquete del núcleo, sin espacio); nunca por una prueba que corrió y falló.
Si el invitado arrancó pero no terminó: 124 si se agotó el plazo, 1 si se cayó.

uso: correr.py [--usuario root|ana] [--sin-regla] [--sin-bus] [--escritorio]
               [--pantalla ANCHOxALTOxPROFUNDIDAD] [--servicios] [--plazo S] [--cpus N]
               [--nucleo PALABRA]... [--archivo RUTA]... [--entorno NOMBRE=VALOR]...
               [--sacar RUTA_INVITADO:RUTA_AQUI]... [--] PROGRAMA [ARGUMENTOS...]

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
import tarfile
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


def contenido_cpio(ruta):
    """Lo que trae un cpio «newc» ya hecho: nombre (sin «/» inicial) y tamaño de cada entrada.
    Sólo lee las cabeceras."""
    entradas = {}
    with open(ruta, "rb") as f:
        while True:
            cabecera = f.read(110)
            if len(cabecera) < 110 or cabecera[:6] != b"070701":
                break
            tamano = int(cabecera[54:62], 16)
            largo = int(cabecera[94:102], 16)
            nombre = f.read(largo)[:-1].decode(errors="replace")
            if nombre == "TRAILER!!!":
                break
            f.seek(-(110 + largo) % 4, os.SEEK_CUR)
            f.seek(tamano + (-tamano % 4), os.SEEK_CUR)
            entradas[nombre] = tamano
    return entradas


def ruta_invitado(ruta):
    """La ruta con que el invitado tendrá el archivo: el directorio resuelto (los enlaces de la
    raíz, como /lib -> usr/lib, ya están en la imagen base) y el nombre tal cual."""
    return os.path.join(os.path.realpath(os.path.dirname(os.path.abspath(ruta))),
                        os.path.basename(ruta))


def es_elf(ruta):
    with open(ruta, "rb") as f:
        return f.read(4) == b"\x7fELF"


def carga(programa, argumentos, archivos, entorno, sacar, ya):
    """El cpio de esta vez: los archivos con su cierre de bibliotecas, /vadrilo/orden y, si se
    pide sacar algo, /vadrilo/sacar. Lo que ya traen la base y las capas (ya: nombre y tamaño)
    no se repite: el invitado lo desempaquetaría dos veces."""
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
        if ya.get(ruta_invitado(a).lstrip("/")) == os.path.getsize(a):
            continue
        with open(a, "rb") as f:
            contenido = f.read()
        cpio.archivo(ruta_invitado(a), contenido, os.stat(a).st_mode & 0o7777)
    lineas = [f"export {nombre}={shlex.quote(valor)}" for nombre, valor in entorno]
    lineas.append("exec " + " ".join(shlex.quote(x) for x in [programa, *argumentos]))
    cpio.archivo("/vadrilo/orden", ("\n".join(lineas) + "\n").encode(), 0o755)
    if sacar:
        cpio.archivo("/vadrilo/sacar", "".join(d + "\n" for d, _ in sacar).encode(), 0o644)
    return cpio.final()


def orden_qemu(nucleo, imagen, a, sacado):
    linea = ["console=ttyS0", "panic=-1", "quiet",
             # Bajo TCG, las mitigaciones y las pruebas propias del cifrado cuestan casi 1 s.
             "mitigations=off", "cryptomgr.notests",
             f"vadrilo.usuario={a.usuario}", f"vadrilo.regla={0 if a.sin_regla else 1}",
             f"vadrilo.bus={0 if a.sin_bus else 1}",
             f"vadrilo.escritorio={int(a.escritorio)}", f"vadrilo.pantalla={a.pantalla}",
             f"vadrilo.servicios={int(a.servicios)}",
             *a.nucleo]
    if os.environ.get("VADRILO_KVM") == "1":
        # KVM colgó el arranque en nuestras máquinas: sólo si se pide, y si no abre, TCG.
        acelerador = ["-accel", "kvm", "-accel", "tcg", "-cpu", "max"]
    else:
        # Con rdrand, el núcleo tiene entropía desde el principio: sin ella, dbus-daemon esperaba
        # ~1 s en getrandom a que se inicializara.
        acelerador = ["-accel", "tcg", "-cpu", "qemu64,+rdrand"]
    # Con el escritorio, Qt y el programa que lo usa: ~170 MB de cpio y otro tanto desempaquetado
    # mientras el núcleo lo desempaqueta, más lo que pide Qt; 512 MB no dan.
    memoria = "1024M" if a.escritorio else "512M"
    # Lo que se saca va por ttyS1 a un archivo: sin módulos que cargar, los bytes tal cual.
    serie = ["-serial", "stdio"] + (["-serial", f"file:{sacado}"] if a.sacar else [])
    return ["qemu-system-x86_64", "-M", "q35", *acelerador, "-m", memoria, "-smp", str(a.cpus),
            "-nodefaults", "-nographic", *serie, "-no-reboot", "-kernel", nucleo,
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


def traer(sacado, sacar):
    """Deja aquí lo que el invitado mandó en un tar por ttyS1. Dice lo que falte y devuelve si
    estaba todo."""
    todo = True
    try:
        tar = tarfile.open(sacado, "r:gz")
        miembros = tar.getmembers()
    except (OSError, tarfile.TarError) as e:
        decir(f"no llegó nada que sacar del invitado ({e})")
        return False
    with tar:
        for dentro, fuera in sacar:
            nombre = dentro.lstrip("/")
            propios = [m for m in miembros
                       if m.name == nombre or m.name.startswith(nombre + "/")]
            if not propios:
                decir(f"no se sacó {dentro} del invitado")
                todo = False
                continue
            for m in propios:
                relativa = os.path.relpath(m.name, nombre)
                if relativa.startswith(".."):
                    continue
                destino = fuera if relativa == "." else os.path.join(fuera, relativa)
                if m.isdir():
                    os.makedirs(destino, exist_ok=True)
                elif m.isfile():
                    os.makedirs(os.path.dirname(os.path.abspath(destino)), exist_ok=True)
                    with tar.extractfile(m) as origen, open(destino, "wb") as f:
                        shutil.copyfileobj(origen, f)
    return todo


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--usuario", choices=["root", "ana"], default="root")
    p.add_argument("--sin-regla", action="store_true",
                   help="sin la regla de udev que da al usuario los dispositivos de entrada")
    p.add_argument("--sin-bus", action="store_true", help="sin bus de sesión")
    p.add_argument("--escritorio", action="store_true",
                   help="con Xvfb (DISPLAY), xdotool, xwd, letras y los módulos de Qt para X")
    p.add_argument("--pantalla", default="1024x768x24", metavar="ANCHOxALTOxPROFUNDIDAD",
                   help="la pantalla de Xvfb con --escritorio (1024x768x24 si no se dice)")
    p.add_argument("--servicios", action="store_true",
                   help="con un gestor de usuario de systemd (systemctl --user)")
    p.add_argument("--sacar", action="append", default=[], metavar="RUTA_INVITADO:RUTA_AQUI",
                   help="al acabar la orden, trae ese archivo o carpeta del invitado aquí")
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
    if not re.fullmatch(r"\d+x\d+x(8|16|24|32)", a.pantalla):
        p.error(f"--pantalla {a.pantalla}: ha de ser ANCHOxALTOxPROFUNDIDAD, p. ej. 1366x768x24")
    sacar = []
    for s in a.sacar:
        dentro, dos_puntos, fuera = s.partition(":")
        if not dos_puntos or not dentro.startswith("/") or not fuera or "\n" in dentro:
            p.error(f"--sacar {s}: ha de ser /RUTA_INVITADO:RUTA_AQUI")
        sacar.append((os.path.normpath(dentro), fuera))

    if shutil.which("qemu-system-x86_64") is None:
        saltar("no hay qemu-system-x86_64 (paquete qemu-system-x86)")
    datos = dict(l.split("=", 1) for l in guion("nucleo.sh").splitlines() if "=" in l)
    nucleo = datos.get("vmlinux") or datos["bzimage"]
    capas = [guion("imagen.sh", datos["modulos"], datos["version"]).strip()]
    for nombre in ("escritorio", "servicios"):
        if getattr(a, nombre):
            capas.append(guion("capa.sh", nombre).strip())
    ya = {}
    for c in capas:
        ya.update(contenido_cpio(c))

    with tempfile.TemporaryDirectory(prefix="vadrilo-vm.") as carpeta:
        imagen = os.path.join(carpeta, "imagen.cpio")
        sacado = os.path.join(carpeta, "sacado.tar.gz")
        try:
            # Varios cpio seguidos son una sola imagen para el núcleo: la base, las capas y la de
            # esta vez.
            with open(imagen, "wb") as f:
                for c in capas:
                    with open(c, "rb") as b:
                        shutil.copyfileobj(b, f, 1 << 20)
                f.write(carga(a.programa, a.argumentos, a.archivo, entorno, sacar, ya))
        except OSError as e:
            saltar(f"no se pudo montar la imagen de esta prueba: {e}")
        codigo = correr(orden_qemu(nucleo, imagen, a, sacado), a.plazo)
        if sacar and not traer(sacado, sacar) and codigo == 0:
            codigo = 1
        return codigo


if __name__ == "__main__":
    sys.exit(main())
