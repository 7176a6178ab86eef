/*
 * Turns libinput's event queue into plain values that tests can wait for with a deadline. A reader
 * starts as an empty path context from crear() and gets nodes through agregar(); siguiente() then
 * pumps the library, copies one event out and destroys the original. esperar() and vaciar() are
 * loops over siguiente(), so they share its queue and consume what they read. acelerarPlano() acts
 * on the devices added so far, so it has to come after agregar().
 */
#include "lector_libinput.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <sstream>

namespace prueba_linux {

namespace {

// libinput expects a descriptor or a negative errno from this callback, hence -errno and not the
// bare -1 of open.
int abrirRestringido(const char* ruta, int banderas, void*) {
  int fd = ::open(ruta, banderas | O_CLOEXEC);
  return fd < 0 ? -errno : fd;
}

void cerrarRestringido(int fd, void*) {
  ::close(fd);
}

const libinput_interface interfaz = {abrirRestringido, cerrarRestringido};

// Lo que libinput avisa va a la salida de errores: en el invitado, a la consola de la prueba.
void registrar(libinput*, libinput_log_priority, const char* formato, va_list argumentos) {
  std::fputs("libinput: ", stderr);
  std::vfprintf(stderr, formato, argumentos);
}

// The copy must be complete before the caller destroys the event, which is why the device name
// goes into a std::string. Device arrivals and removals leave with only type and name, and
// tiempoUs stays 0.
EventoLibinput copiar(libinput_event* e) {
  EventoLibinput r;
  r.tipo = libinput_event_get_type(e);
  if (libinput_device* d = libinput_event_get_device(e))
    r.dispositivo = libinput_device_get_name(d);
  if (r.tipo == LIBINPUT_EVENT_KEYBOARD_KEY) {
    libinput_event_keyboard* k = libinput_event_get_keyboard_event(e);
    r.tiempoUs = libinput_event_keyboard_get_time_usec(k);
    r.tecla = libinput_event_keyboard_get_key(k);
    r.teclaPulsada = libinput_event_keyboard_get_key_state(k) == LIBINPUT_KEY_STATE_PRESSED;
    return r;
  }
  // Sólo se pide el evento de puntero a los que lo son: a los demás, libinput lo toma por un
  // fallo de quien llama y lo avisa.
  if (r.tipo < LIBINPUT_EVENT_POINTER_MOTION || r.tipo > LIBINPUT_EVENT_POINTER_SCROLL_CONTINUOUS)
    return r;
  libinput_event_pointer* p = libinput_event_get_pointer_event(e);
  if (!p) return r;
  r.tiempoUs = libinput_event_pointer_get_time_usec(p);
  switch (r.tipo) {
    case LIBINPUT_EVENT_POINTER_MOTION:
      r.dx = libinput_event_pointer_get_dx(p);
      r.dy = libinput_event_pointer_get_dy(p);
      r.dxCrudo = libinput_event_pointer_get_dx_unaccelerated(p);
      r.dyCrudo = libinput_event_pointer_get_dy_unaccelerated(p);
      break;
    case LIBINPUT_EVENT_POINTER_BUTTON:
      r.boton = libinput_event_pointer_get_button(p);
      r.pulsado = libinput_event_pointer_get_button_state(p) == LIBINPUT_BUTTON_STATE_PRESSED;
      break;
    case LIBINPUT_EVENT_POINTER_SCROLL_WHEEL:
      // One wheel event may carry either axis or both. The flags let a reader tell an absent axis
      // from one whose value is 0, and a value is asked for only when its axis is present.
      r.hayVertical =
          libinput_event_pointer_has_axis(p, LIBINPUT_POINTER_AXIS_SCROLL_VERTICAL) != 0;
      r.hayHorizontal =
          libinput_event_pointer_has_axis(p, LIBINPUT_POINTER_AXIS_SCROLL_HORIZONTAL) != 0;
      if (r.hayVertical)
        r.v120Vertical =
            libinput_event_pointer_get_scroll_value_v120(p, LIBINPUT_POINTER_AXIS_SCROLL_VERTICAL);
      if (r.hayHorizontal)
        r.v120Horizontal = libinput_event_pointer_get_scroll_value_v120(
            p, LIBINPUT_POINTER_AXIS_SCROLL_HORIZONTAL);
      break;
    default:
      break;
  }
  return r;
}

}  // namespace

std::string describir(const EventoLibinput& e) {
  std::ostringstream s;
  switch (e.tipo) {
    case LIBINPUT_EVENT_DEVICE_ADDED:
      s << "alta de «" << e.dispositivo << "»";
      break;
    case LIBINPUT_EVENT_DEVICE_REMOVED:
      s << "baja de «" << e.dispositivo << "»";
      break;
    case LIBINPUT_EVENT_POINTER_MOTION:
      s << "movimiento " << e.dxCrudo << "," << e.dyCrudo << " (acelerado " << e.dx << "," << e.dy
        << ")";
      break;
    case LIBINPUT_EVENT_POINTER_BUTTON:
      // The stream is put back to decimal because the time is written to it afterwards: BTN_LEFT
      // at 5000 gives 0x110 and then 5000, not 1388.
      s << "botón 0x" << std::hex << e.boton << std::dec << (e.pulsado ? " pulsado" : " soltado");
      break;
    case LIBINPUT_EVENT_POINTER_SCROLL_WHEEL:
      s << "rueda";
      if (e.hayVertical) s << " vertical " << e.v120Vertical;
      if (e.hayHorizontal) s << " horizontal " << e.v120Horizontal;
      break;
    case LIBINPUT_EVENT_KEYBOARD_KEY:
      s << "tecla " << e.tecla << (e.teclaPulsada ? " pulsada" : " soltada");
      break;
    default:
      s << "evento de tipo " << static_cast<int>(e.tipo);
      break;
  }
  s << " a " << e.tiempoUs << " µs";
  return s.str();
}

std::unique_ptr<LectorLibinput> LectorLibinput::crear() {
  std::unique_ptr<LectorLibinput> lector(new LectorLibinput);
  lector->libinput_ = libinput_path_create_context(&interfaz, nullptr);
  if (!lector->libinput_) return nullptr;
  libinput_log_set_handler(lector->libinput_, registrar);
  return lector;
}

LectorLibinput::~LectorLibinput() {
  for (libinput_device* d : dispositivos_) libinput_device_unref(d);
  if (libinput_) libinput_unref(libinput_);
}

bool LectorLibinput::agregar(const std::string& nodo) {
  libinput_device* d = libinput_path_add_device(libinput_, nodo.c_str());
  if (d == nullptr) return false;
  // libinput_path_add_device hands back a pointer without a reference for the caller, so one is
  // taken here; the destructor releases it.
  dispositivos_.push_back(libinput_device_ref(d));
  return true;
}

bool LectorLibinput::acelerarPlano() {
  // No devices counts as failure. After the first refusal the && stops further calls, so later
  // devices keep their previous settings.
  bool bien = !dispositivos_.empty();
  for (libinput_device* d : dispositivos_) {
    bien = bien && libinput_device_config_accel_set_profile(
                       d, LIBINPUT_CONFIG_ACCEL_PROFILE_FLAT) == LIBINPUT_CONFIG_STATUS_SUCCESS;
    bien = bien && libinput_device_config_accel_set_speed(d, 0) == LIBINPUT_CONFIG_STATUS_SUCCESS;
  }
  return bien;
}

std::optional<EventoLibinput> LectorLibinput::siguiente(Plazo plazo) {
  auto limite = Reloj::now() + plazo;
  while (true) {
    // Dispatch has to run before the queue is asked, since it is what reads the descriptor and
    // produces events. The queue is checked before the deadline, so a zero or already expired
    // plazo still returns an event that is ready.
    libinput_dispatch(libinput_);
    if (libinput_event* e = libinput_get_event(libinput_)) {
      EventoLibinput r = copiar(e);
      libinput_event_destroy(e);
      return r;
    }
    int espera = milisegundosHasta(limite);
    if (espera == 0) return std::nullopt;
    pollfd p{libinput_get_fd(libinput_), POLLIN, 0};
    poll(&p, 1, espera);
  }
}

std::optional<EventoLibinput> LectorLibinput::esperar(libinput_event_type tipo, Plazo plazo) {
  // The limit is fixed once, so events of other types do not extend it. pasados_ is not emptied
  // here and accumulates from call to call.
  auto limite = Reloj::now() + plazo;
  while (auto e = siguiente(std::chrono::duration_cast<Plazo>(limite - Reloj::now()))) {
    if (e->tipo == tipo) return e;
    pasados_.push_back(*e);
  }
  return std::nullopt;
}

void LectorLibinput::vaciar() {
  while (siguiente(Plazo{0})) {
  }
}

}  // namespace prueba_linux
