/*
 * Reads input events from a device node through libevdev on a non-blocking descriptor: when no
 * event is queued, it polls until a deadline. Frames are built on the single-event read by
 * collecting events until SYN_REPORT, which is left out of the result.
 */
#include "lector_evdev.h"

#include <fcntl.h>
#include <libevdev/libevdev.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

namespace prueba_linux {

std::unique_ptr<LectorEvdev> LectorEvdev::abrir(const std::string& nodo, int* error) {
  int fd = ::open(nodo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (error) *error = errno;
    return nullptr;
  }
  std::unique_ptr<LectorEvdev> lector(new LectorEvdev);
  // From here the destructor closes the descriptor, so the early return below does not leak it.
  lector->fd_ = fd;
  if (int r = libevdev_new_from_fd(fd, &lector->evdev_); r != 0) {
    if (error) *error = -r;
    return nullptr;
  }
  return lector;
}

LectorEvdev::~LectorEvdev() {
  if (evdev_) libevdev_free(evdev_);
  if (fd_ >= 0) ::close(fd_);
}

int LectorEvdev::agarrar() {
  // libevdev returns a negative errno, so the sign flip gives 0 or a positive code such as EBUSY.
  return -libevdev_grab(evdev_, LIBEVDEV_GRAB);
}
int LectorEvdev::soltar() {
  return -libevdev_grab(evdev_, LIBEVDEV_UNGRAB);
}

std::vector<std::uint16_t> LectorEvdev::pulsadas() const {
  unsigned char bits[KEY_CNT / 8 + 1] = {};
  std::vector<std::uint16_t> r;
  if (ioctl(fd_, EVIOCGKEY(sizeof bits), bits) < 0) return r;
  for (unsigned c = 0; c < KEY_CNT; ++c) {
    // One bit per key: code 272 is bit 0 of byte 34.
    if ((bits[c / 8] >> (c % 8)) & 1) r.push_back(static_cast<std::uint16_t>(c));
  }
  return r;
}

std::optional<input_event> LectorEvdev::siguiente(Plazo plazo) {
  auto limite = Reloj::now() + plazo;
  while (true) {
    input_event e;
    unsigned bandera = sincronizando_ ? LIBEVDEV_READ_FLAG_SYNC : LIBEVDEV_READ_FLAG_NORMAL;
    int r = libevdev_next_event(evdev_, bandera, &e);
    if (r == LIBEVDEV_READ_STATUS_SYNC) {
      // Tras SYN_DROPPED, libevdev da la diferencia de estado con la bandera SYNC hasta -EAGAIN.
      perdio_ = true;
      sincronizando_ = true;
      if (e.type == EV_SYN && e.code == SYN_DROPPED) continue;
      return e;
    }
    if (r == LIBEVDEV_READ_STATUS_SUCCESS) return e;
    if (r == -EAGAIN && sincronizando_) {
      // Here -EAGAIN means the state difference is used up, not that the queue is empty, so normal
      // reading resumes before any wait.
      sincronizando_ = false;
      continue;
    }
    if (r != -EAGAIN) return std::nullopt;
    int espera = milisegundosHasta(limite);
    if (espera == 0) return std::nullopt;
    pollfd p{fd_, POLLIN, 0};
    poll(&p, 1, espera);
  }
}

std::vector<input_event> LectorEvdev::trama(Plazo plazo) {
  auto limite = Reloj::now() + plazo;
  std::vector<input_event> eventos;
  while (true) {
    auto e = siguiente(std::chrono::duration_cast<Plazo>(limite - Reloj::now()));
    // Events already collected are dropped when the frame does not finish in time.
    if (!e) return {};
    if (e->type == EV_SYN && e->code == SYN_REPORT) return eventos;
    eventos.push_back(*e);
  }
}

}  // namespace prueba_linux
