#include "oyente.h"

#include <fcntl.h>
#include <libevdev/libevdev.h>
#include <libinput.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace muestra {

namespace {

int abrir(const char* ruta, int banderas, void*) {
  const int fd = ::open(ruta, banderas | O_CLOEXEC);
  return fd < 0 ? -errno : fd;
}

void cerrar(int fd, void*) {
  ::close(fd);
}

const libinput_interface interfaz = {abrir, cerrar};

void registrar(libinput*, libinput_log_priority, const char* formato, va_list argumentos) {
  std::fputs("libinput: ", stderr);
  std::vfprintf(stderr, formato, argumentos);
}

std::string nombre(std::uint32_t codigo) {
  const char* n = libevdev_event_code_get_name(EV_KEY, codigo);
  return n != nullptr ? n : std::to_string(codigo);
}

std::string boton(std::uint32_t codigo) {
  switch (codigo) {
    case BTN_LEFT:
      return "botón izquierdo (BTN_LEFT)";
    case BTN_RIGHT:
      return "botón derecho (BTN_RIGHT)";
    case BTN_MIDDLE:
      return "botón central (BTN_MIDDLE)";
    case BTN_SIDE:
      return "botón lateral (BTN_SIDE)";
    default:
      return "botón " + nombre(codigo);
  }
}

// "360" → "3 muescas", "72" → "0.6 muescas"; hacia arriba o abajo, a la izquierda o la derecha.
std::string muescas(double v120, const char* menos, const char* mas) {
  char b[64];
  const double m = std::fabs(v120) / 120;
  if (m == std::floor(m)) {
    std::snprintf(b, sizeof b, "%.0f muesca%s %s", m, m == 1 ? "" : "s", v120 < 0 ? menos : mas);
  } else {
    std::snprintf(b, sizeof b, "%.2f muescas %s", m, v120 < 0 ? menos : mas);
  }
  return b;
}

}  // namespace

std::string describir(const Visto& v) {
  char b[160];
  switch (v.que) {
    case Visto::Que::movimiento:
      std::snprintf(b, sizeof b, "movimiento %+.0f, %+.0f", v.dx, v.dy);
      return b;
    case Visto::Que::boton:
      return boton(v.codigo) + (v.pulsado ? " pulsado" : " soltado");
    case Visto::Que::tecla:
      return "tecla " + nombre(v.codigo) + (v.pulsado ? " pulsada" : " soltada");
    case Visto::Que::rueda: {
      std::string s = "rueda";
      if (v.v120V != 0) {
        std::snprintf(b, sizeof b, " vertical %+.0f (%s)", v.v120V,
                      muescas(v.v120V, "hacia arriba", "hacia abajo").c_str());
        s += b;
      }
      if (v.v120H != 0) {
        std::snprintf(b, sizeof b, " horizontal %+.0f (%s)", v.v120H,
                      muescas(v.v120H, "a la izquierda", "a la derecha").c_str());
        s += b;
      }
      return s;
    }
  }
  return "?";
}

std::unique_ptr<OyenteLibinput> OyenteLibinput::crear(const std::string& raton,
                                                      const std::string& teclado) {
  std::unique_ptr<OyenteLibinput> o(new OyenteLibinput);
  o->libinput_ = libinput_path_create_context(&interfaz, nullptr);
  if (o->libinput_ == nullptr) return nullptr;
  libinput_log_set_handler(o->libinput_, registrar);
  libinput_device* r = libinput_path_add_device(o->libinput_, raton.c_str());
  if (r == nullptr || libinput_path_add_device(o->libinput_, teclado.c_str()) == nullptr) {
    std::fprintf(stderr, "libinput no acepta %s o %s\n", raton.c_str(), teclado.c_str());
    return nullptr;
  }
  libinput_device_config_accel_set_profile(r, LIBINPUT_CONFIG_ACCEL_PROFILE_FLAT);
  std::vector<Visto> altas;
  o->leer(altas);
  return o;
}

OyenteLibinput::~OyenteLibinput() {
  if (libinput_ != nullptr) libinput_unref(libinput_);
}

int OyenteLibinput::fd() const {
  return libinput_get_fd(libinput_);
}

void OyenteLibinput::leer(std::vector<Visto>& a) {
  libinput_dispatch(libinput_);
  while (libinput_event* e = libinput_get_event(libinput_)) {
    Visto v;
    bool cuenta = true;
    switch (libinput_event_get_type(e)) {
      case LIBINPUT_EVENT_POINTER_MOTION: {
        libinput_event_pointer* p = libinput_event_get_pointer_event(e);
        v.que = Visto::Que::movimiento;
        v.us = static_cast<std::int64_t>(libinput_event_pointer_get_time_usec(p));
        v.dx = libinput_event_pointer_get_dx(p);
        v.dy = libinput_event_pointer_get_dy(p);
        break;
      }
      case LIBINPUT_EVENT_POINTER_BUTTON: {
        libinput_event_pointer* p = libinput_event_get_pointer_event(e);
        v.que = Visto::Que::boton;
        v.us = static_cast<std::int64_t>(libinput_event_pointer_get_time_usec(p));
        v.codigo = libinput_event_pointer_get_button(p);
        v.pulsado = libinput_event_pointer_get_button_state(p) == LIBINPUT_BUTTON_STATE_PRESSED;
        break;
      }
      case LIBINPUT_EVENT_POINTER_SCROLL_WHEEL: {
        libinput_event_pointer* p = libinput_event_get_pointer_event(e);
        v.que = Visto::Que::rueda;
        v.us = static_cast<std::int64_t>(libinput_event_pointer_get_time_usec(p));
        if (libinput_event_pointer_has_axis(p, LIBINPUT_POINTER_AXIS_SCROLL_VERTICAL)) {
          v.v120V = libinput_event_pointer_get_scroll_value_v120(
              p, LIBINPUT_POINTER_AXIS_SCROLL_VERTICAL);
        }
        if (libinput_event_pointer_has_axis(p, LIBINPUT_POINTER_AXIS_SCROLL_HORIZONTAL)) {
          v.v120H = libinput_event_pointer_get_scroll_value_v120(
              p, LIBINPUT_POINTER_AXIS_SCROLL_HORIZONTAL);
        }
        break;
      }
      case LIBINPUT_EVENT_KEYBOARD_KEY: {
        libinput_event_keyboard* k = libinput_event_get_keyboard_event(e);
        v.que = Visto::Que::tecla;
        v.us = static_cast<std::int64_t>(libinput_event_keyboard_get_time_usec(k));
        v.codigo = libinput_event_keyboard_get_key(k);
        v.pulsado = libinput_event_keyboard_get_key_state(k) == LIBINPUT_KEY_STATE_PRESSED;
        break;
      }
      default:
        cuenta = false;
        break;
    }
    libinput_event_destroy(e);
    if (cuenta) a.push_back(v);
  }
}

}  // namespace muestra
