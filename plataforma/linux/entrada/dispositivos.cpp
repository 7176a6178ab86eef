/*
 * Finds mice and keyboards through udev, at start and as they come and go, and feeds what they
 * send to the motor. Each accepted node becomes a Dispositivo in lista_, whose address is the
 * callback data for its descriptor. A wake-up on that descriptor drains libevdev, and alEvento
 * acts only once a frame is complete. Mice must be grabbed before their frames reach the motor,
 * while keyboards only contribute modifier flags. Removal destroys the Dispositivo, so callers
 * must stop using it as soon as quitar has run or alEvento returns false.
 */
#include "entrada/dispositivos.h"

#include <fcntl.h>
#include <libevdev/libevdev.h>
#include <libudev.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>

#include "bucle.h"
#include "entrada/modificadores.h"
#include "entrada/virtuales.h"
#include "plataforma/registro.h"

namespace plataforma::entrada {

struct Dispositivos::Dispositivo {
  Dispositivos* dueno = nullptr;
  std::string nodo;
  int fd = -1;
  libevdev* dev = nullptr;
  bool raton = false, teclado = false;
  bool agarrado = false;
  timeval desde{};  // hora (monotónica) en que se agarró
  EstadoRaton estado;
  Ensamblador marcos;
  BanderasEvento banderas = 0;
};

namespace {

bool propiedad(udev_device* d, const char* nombre) {
  const char* v = udev_device_get_property_value(d, nombre);
  return v != nullptr && std::string_view(v) == "1";
}

// udev gives the ids as hexadecimal text without a prefix, so the base is fixed: "1a2b" becomes
// 6699. A missing attribute counts as 0.
unsigned hexadecimal(const char* texto) {
  return texto != nullptr ? static_cast<unsigned>(std::strtoul(texto, nullptr, 16)) : 0;
}

// Lo que es de cada uno: un ratón de los que se agarran y un teclado de los que se leen.
struct Clase {
  bool raton = false, teclado = false;
};

Clase clasificar(udev_device* d) {
  Clase c;
  const char* nodo = udev_device_get_devnode(d);
  if (nodo == nullptr || std::string_view(nodo).rfind("/dev/input/event", 0) != 0) return c;
  // Los propios no se abren nunca: agarrar lo que uno mismo escribe da vueltas sin fin.
  if (udev_device* padre = udev_device_get_parent_with_subsystem_devtype(d, "input", nullptr)) {
    // The parent is borrowed from d and needs no unref of its own.
    if (esPropio(udev_device_get_sysattr_value(padre, "phys"),
                 hexadecimal(udev_device_get_sysattr_value(padre, "id/vendor")),
                 hexadecimal(udev_device_get_sysattr_value(padre, "id/product")))) {
      return c;
    }
  }
  // A device can carry several of these properties at once, so one that also reports as a
  // touchpad, tablet, touchscreen or joystick is ruled out as a mouse. The keyboard role is
  // decided separately, and one node may have both.
  c.raton = propiedad(d, "ID_INPUT_MOUSE") && !propiedad(d, "ID_INPUT_TOUCHPAD") &&
            !propiedad(d, "ID_INPUT_TABLET") && !propiedad(d, "ID_INPUT_TOUCHSCREEN") &&
            !propiedad(d, "ID_INPUT_JOYSTICK");
  c.teclado = propiedad(d, "ID_INPUT_KEYBOARD");
  return c;
}

// Mouse buttons and keys share EV_KEY, so one sweep covers both. The values are the state libevdev
// tracks, which advances as events are read.
bool algoPulsado(const libevdev* dev) {
  for (unsigned c = 0; c < KEY_CNT; ++c) {
    if (libevdev_has_event_code(dev, EV_KEY, c) && libevdev_get_event_value(dev, EV_KEY, c) != 0) {
      return true;
    }
  }
  return false;
}

// Seconds decide first and microseconds only break a tie: 5 s 900 µs is before 6 s 100 µs. Equal
// times are not "before", so such a frame is kept.
bool antes(const input_event& ev, const timeval& t) {
  const auto s = static_cast<long long>(ev.input_event_sec);
  const auto u = static_cast<long long>(ev.input_event_usec);
  return s != t.tv_sec ? s < t.tv_sec : u < t.tv_usec;
}

timeval ahoraMonotonico() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  timeval v{};
  v.tv_sec = t.tv_sec;
  v.tv_usec = t.tv_nsec / 1000;
  return v;
}

}  // namespace

// Stops at the first unreadable mouse or keyboard. An empty result also comes back when udev
// itself cannot be created.
std::string primeroSinLeer() {
  udev* u = udev_new();
  if (u == nullptr) return {};
  std::string falta;
  udev_enumerate* e = udev_enumerate_new(u);
  udev_enumerate_add_match_subsystem(e, "input");
  udev_enumerate_scan_devices(e);
  udev_list_entry* l = nullptr;
  udev_list_entry_foreach(l, udev_enumerate_get_list_entry(e)) {
    udev_device* d = udev_device_new_from_syspath(u, udev_list_entry_get_name(l));
    if (d == nullptr) continue;
    const Clase c = clasificar(d);
    const char* nodo = udev_device_get_devnode(d);
    // A role is only set when the node exists, so nodo is not null here. The path belongs to d and
    // is copied into falta before d is released.
    if ((c.raton || c.teclado) && ::access(nodo, R_OK) != 0) falta = nodo;
    udev_device_unref(d);
    if (!falta.empty()) break;
  }
  udev_enumerate_unref(e);
  udev_unref(u);
  return falta;
}

Dispositivos::Dispositivos(Motor& motor) : motor_(motor) {}

// The monitor's descriptor leaves the loop before the unref closes it, and the udev context goes
// last because the monitor was created from it.
Dispositivos::~Dispositivos() {
  cerrarTodo();
  if (monitor_ != nullptr) {
    interno::dejarDeVigilar(udev_monitor_get_fd(monitor_));
    udev_monitor_unref(monitor_);
  }
  if (udev_ != nullptr) udev_unref(udev_);
}

bool Dispositivos::arrancar() {
  if (udev_ != nullptr) return true;
  udev_ = udev_new();
  if (udev_ == nullptr) return false;
  // El monitor antes de enumerar: lo que llegue entretanto no se pierde (y lo repetido se ve por
  // su nodo).
  monitor_ = udev_monitor_new_from_netlink(udev_, "udev");
  // Without a monitor the start still succeeds; devices present now are read, but later arrivals
  // go unnoticed. The filter has to be in place before receiving is enabled.
  if (monitor_ != nullptr) {
    udev_monitor_filter_add_match_subsystem_devtype(monitor_, "input", nullptr);
    udev_monitor_enable_receiving(monitor_);
    interno::vigilarDescriptor(udev_monitor_get_fd(monitor_), EPOLLIN, alListoMonitor, this);
  }
  udev_enumerate* e = udev_enumerate_new(udev_);
  udev_enumerate_add_match_subsystem(e, "input");
  udev_enumerate_scan_devices(e);
  udev_list_entry* l = nullptr;
  udev_list_entry_foreach(l, udev_enumerate_get_list_entry(e)) {
    if (udev_device* d = udev_device_new_from_syspath(udev_, udev_list_entry_get_name(l))) {
      considerar(d);
      udev_device_unref(d);
    }
  }
  udev_enumerate_unref(e);
  return true;
}

void Dispositivos::considerar(udev_device* d) {
  const Clase c = clasificar(d);
  if (!c.raton && !c.teclado) return;
  const std::string nodo = udev_device_get_devnode(d);
  // A device can show up both in the enumeration and in the monitor's queue; the node path keeps
  // it from being opened twice.
  for (const auto& x : lista_) {
    if (x->nodo == nodo) return;
  }
  abrir(nodo, c.raton, c.teclado);
}

void Dispositivos::abrir(const std::string& nodo, bool raton, bool teclado) {
  const int fd = ::open(nodo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // A node that fails to open is logged once and remembered, so later attempts on it stay quiet.
    if (std::find(sinPermiso_.begin(), sinPermiso_.end(), nodo) == sinPermiso_.end()) {
      sinPermiso_.push_back(nodo);
      registrar(Nivel::advertencia, "entrada: no se puede leer %s: %s", nodo.c_str(),
                std::strerror(errno));
    }
    return;
  }
  libevdev* dev = nullptr;
  if (libevdev_new_from_fd(fd, &dev) != 0) {
    ::close(fd);
    return;
  }
  // Repeats the check of clasificar with the opened device's own identity, which also covers a
  // node for which udev gave no input parent. libevdev_free does not close the descriptor, hence
  // the separate close on each exit.
  if (esPropio(libevdev_get_phys(dev), static_cast<unsigned>(libevdev_get_id_vendor(dev)),
               static_cast<unsigned>(libevdev_get_id_product(dev)))) {
    libevdev_free(dev);
    ::close(fd);
    return;
  }
  // Las fechas del núcleo, en el reloj monotónico: se comparan con la hora de agarrar.
  libevdev_set_clock_id(dev, CLOCK_MONOTONIC);
  auto d = std::make_unique<Dispositivo>();
  d->dueno = this;
  d->nodo = nodo;
  d->fd = fd;
  d->dev = dev;
  d->raton = raton;
  d->teclado = teclado;
  // The loop keeps this raw pointer. It stays valid when lista_ grows, because the vector moves
  // the unique_ptr and not the object.
  if (!interno::vigilarDescriptor(fd, EPOLLIN, alListoDispositivo, d.get())) {
    libevdev_free(dev);
    ::close(fd);
    return;
  }
  // Taken before the move, after which d is empty.
  Dispositivo& nuevo = *d;
  lista_.push_back(std::move(d));
  if (raton) {
    if (!intentarAgarrar(nuevo)) {
      registrar(Nivel::nota, "entrada: %s (%s) tiene algo pulsado: se agarra cuando lo suelte",
                libevdev_get_name(dev), nodo.c_str());
    }
    // A refused grab clears raton. A device that is not a keyboard either has nothing left to
    // read, so it is closed.
    if (!nuevo.raton && !nuevo.teclado) {
      quitar(nuevo, false);
      return;
    }
  } else {
    registrar(Nivel::nota, "entrada: se leen los modificadores de %s (%s)", libevdev_get_name(dev),
              nodo.c_str());
  }
  // Modifiers may already be held, or caps lock lit, when the keyboard is opened.
  if (teclado) juntarModificadores();
}

// Returns false only while something is held down, meaning it is worth trying again. True does not
// promise a grab: when the grab is refused it also returns true, with raton cleared, so callers
// look at raton afterwards.
bool Dispositivos::intentarAgarrar(Dispositivo& d) {
  if (d.agarrado) return true;
  if (algoPulsado(d.dev)) return false;
  const int r = libevdev_grab(d.dev, LIBEVDEV_GRAB);
  if (r != 0) {
    // Otro lo tiene agarrado (EBUSY): lo que manda es suyo; se deja.
    registrar(Nivel::advertencia, "entrada: no se puede agarrar %s (%s): %s",
              libevdev_get_name(d.dev), d.nodo.c_str(), std::strerror(-r));
    d.raton = false;
    return true;
  }
  // Nothing was held at the check, so the button state starts out blank, and desde marks from when
  // frames count.
  d.agarrado = true;
  d.desde = ahoraMonotonico();
  d.estado = EstadoRaton{};
  registrar(Nivel::nota, "entrada: ratón agarrado: %s (%s)", libevdev_get_name(d.dev),
            d.nodo.c_str());
  return true;
}

void Dispositivos::alListoMonitor(int, std::uint32_t, void* datos) {
  auto* yo = static_cast<Dispositivos*>(datos);
  // Empties the queue on each wake-up. Actions other than "add" and "remove" are ignored.
  while (udev_device* d = udev_monitor_receive_device(yo->monitor_)) {
    const char* accion = udev_device_get_action(d);
    const char* nodo = udev_device_get_devnode(d);
    if (accion != nullptr && nodo != nullptr) {
      const std::string_view a(accion);
      if (a == "add") {
        yo->considerar(d);
      } else if (a == "remove") {
        for (const auto& x : yo->lista_) {
          if (x->nodo == nodo) {
            // quitar erases from the list being walked, so the loop must end right here.
            yo->quitar(*x, true);
            break;
          }
        }
      }
    }
    udev_device_unref(d);
  }
}

void Dispositivos::alListoDispositivo(int, std::uint32_t, void* datos) {
  auto* d = static_cast<Dispositivo*>(datos);
  // leer may destroy d, so nothing may touch it afterwards.
  d->dueno->leer(*d);
}

void Dispositivos::leer(Dispositivo& d) {
  // Todo lo que haya en cada despertar. Tras un SYN_DROPPED, libevdev da en modo de sincronía lo
  // que cambió hasta agotarlo (-EAGAIN) y se sigue leyendo normal. Lo que sale de lo leído va en
  // un lote: una escritura por despertar, no una por marco.
  struct Lote {
    Motor& motor;
    explicit Lote(Motor& m) : motor(m) { motor.empezarLote(); }
    // Runs on every return from leer, even after d is gone; it needs only the motor.
    ~Lote() { motor.acabarLote(); }
  } lote(motor_);
  unsigned modo = LIBEVDEV_READ_FLAG_NORMAL;
  for (;;) {
    input_event ev;
    const int r = libevdev_next_event(d.dev, modo, &ev);
    // The first of these, read in normal mode, brings the SYN_DROPPED itself; those read in sync
    // mode bring the differences. Both go the same way as ordinary events.
    if (r == LIBEVDEV_READ_STATUS_SYNC) {
      modo = LIBEVDEV_READ_FLAG_SYNC;
      if (!alEvento(d, ev)) return;
    } else if (r == LIBEVDEV_READ_STATUS_SUCCESS) {
      if (!alEvento(d, ev)) return;
    } else if (r == -EAGAIN) {
      // In normal mode -EAGAIN means the device is drained. In sync mode it only ends the catching
      // up, and normal reading must resume.
      if (modo == LIBEVDEV_READ_FLAG_NORMAL) return;
      modo = LIBEVDEV_READ_FLAG_NORMAL;
    } else {
      quitar(d, true);  // ENODEV: se fue
      return;
    }
  }
}

bool Dispositivos::alEvento(Dispositivo& d, const input_event& ev) {
  if (!d.marcos.meter(ev)) return true;
  // Before the mouse part, so that on a device with both roles the frame already travels with its
  // new modifiers.
  if (d.teclado) juntarModificadores();
  if (!d.raton) return true;
  // The end of a frame is the moment to retry the grab. The frame that released the last button is
  // not passed on, since the desktop received it.
  if (!d.agarrado) {
    intentarAgarrar(d);
    if (!d.raton && !d.teclado) {
      quitar(d, false);
      return false;
    }
    return true;
  }
  // Lo que llegó antes de agarrar lo vio ya el escritorio.
  if (antes(ev, d.desde)) return true;
  motor_.alMarco(d.estado, d.marcos.datos(), d.marcos.cuantos());
  return true;
}

void Dispositivos::quitar(Dispositivo& d, bool seFue) {
  // The releases go through the motor while d and its state still exist, before anything is
  // closed.
  if (d.agarrado) {
    motor_.alIrse(d.estado);
    libevdev_grab(d.dev, LIBEVDEV_UNGRAB);
  }
  // Saved now because the erase below destroys d. The flags are joined after it, so this keyboard
  // no longer counts.
  const bool teclado = d.teclado;
  interno::dejarDeVigilar(d.fd);
  libevdev_free(d.dev);
  ::close(d.fd);
  if (seFue) registrar(Nivel::nota, "entrada: se fue %s", d.nodo.c_str());
  std::erase_if(lista_, [&](const auto& x) { return x.get() == &d; });
  if (teclado) juntarModificadores();
}

void Dispositivos::juntarModificadores() {
  BanderasEvento b = 0;
  // Joined with OR: Shift on one keyboard and Control on another give both, and releasing Shift on
  // one keeps it while another holds it. With no keyboards the result is 0.
  for (const auto& d : lista_) {
    if (d->teclado) b |= banderasDe(d->dev);
  }
  motor_.ponerModificadores(b);
}

// Unlike quitar, sends no releases or modifier changes to the motor. A second call finds the list
// empty and does nothing.
void Dispositivos::cerrarTodo() {
  for (const auto& d : lista_) {
    if (d->agarrado) libevdev_grab(d->dev, LIBEVDEV_UNGRAB);
    interno::dejarDeVigilar(d->fd);
    libevdev_free(d->dev);
    ::close(d->fd);
  }
  lista_.clear();
}

}  // namespace plataforma::entrada
