/*
 * Turns what libinput reports for a mouse and a keyboard into Visto records, and each record into
 * a line of Spanish text. crear puts both nodes behind one reader and empties its queue before
 * handing the listener over. After that, leer takes whatever is pending, and describir words one
 * record without touching the listener.
 */
#include "oyente.h"

#include <libevdev/libevdev.h>

#include <cmath>
#include <cstdio>

namespace muestra {

namespace {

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
  // The sign is dropped here and comes back as a direction word: -120 gives m = 1 and "1 muesca"
  // with the text in menos.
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
      // One wheel event may carry both axes, so each nonzero one is appended; b can be reused
      // because s already holds a copy.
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
  auto l = prueba_linux::LectorLibinput::crear();
  if (!l) return nullptr;
  // El perfil plano sólo al ratón: el teclado no tiene aceleración que poner.
  if (!l->agregar(raton) || !l->acelerarPlano() || !l->agregar(teclado)) {
    std::fprintf(stderr, "libinput no acepta %s o %s\n", raton.c_str(), teclado.c_str());
    return nullptr;
  }
  std::unique_ptr<OyenteLibinput> o(new OyenteLibinput(std::move(l)));
  std::vector<Visto> altas;
  // Whatever adding the devices left queued is read and thrown away with altas, so it can't show
  // up in the caller's first leer.
  o->leer(altas);
  return o;
}

// Appends to a without clearing it, so dar can gather one step over several wakeups.
void OyenteLibinput::leer(std::vector<Visto>& a) {
  using prueba_linux::Plazo;
  while (auto e = lector_->siguiente(Plazo{0})) {
    Visto v;
    // The time comes from the event, not from the clock at reading, so main's subtraction leaves
    // out the delay in getting here.
    v.us = static_cast<std::int64_t>(e->tiempoUs);
    switch (e->tipo) {
      case LIBINPUT_EVENT_POINTER_MOTION:
        v.que = Visto::Que::movimiento;
        v.dx = e->dx;
        v.dy = e->dy;
        break;
      case LIBINPUT_EVENT_POINTER_BUTTON:
        v.que = Visto::Que::boton;
        v.codigo = e->boton;
        v.pulsado = e->pulsado;
        break;
      case LIBINPUT_EVENT_POINTER_SCROLL_WHEEL:
        v.que = Visto::Que::rueda;
        v.v120V = e->v120Vertical;
        v.v120H = e->v120Horizontal;
        break;
      case LIBINPUT_EVENT_KEYBOARD_KEY:
        v.que = Visto::Que::tecla;
        v.codigo = e->tecla;
        v.pulsado = e->teclaPulsada;
        break;
      default:
        // Skips the push_back: an ignored event adds nothing to a, and so doesn't restart the
        // quiet period in dar.
        continue;
    }
    a.push_back(v);
  }
}

}  // namespace muestra
