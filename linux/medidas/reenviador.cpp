// vadrilo-reenviador NODO: la referencia de las medidas. Agarra el ratón de ese nodo y escribe
// cada evento tal cual, sin mirarlo, por un dispositivo uinput con sus mismas capacidades
// («Vadrilo: reenviador»): lo mínimo que hace cualquier programa que se pone entre un ratón y el
// escritorio. Lee todo lo que haya en cada despertar y lo escribe de una vez.
//
// Su dispositivo lleva en "phys" la marca de los virtuales del agente: el agente, en marcha a la
// vez en las medidas, no lo agarra (y quien mide no podría leerlo).
#include <fcntl.h>
#include <libevdev/libevdev.h>
#include <linux/uinput.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

// Un dispositivo uinput con los tipos y códigos de botón y de eje relativo de dev.
int crearCopia(const libevdev* dev) {
  const int fd = ::open("/dev/uinput", O_WRONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  bool bien = true;
  for (unsigned tipo : {EV_KEY, EV_REL}) {
    if (!libevdev_has_event_type(dev, tipo)) continue;
    bien = bien && ::ioctl(fd, UI_SET_EVBIT, tipo) == 0;
    const unsigned maximo = tipo == EV_KEY ? KEY_MAX : REL_MAX;
    for (unsigned c = 0; c <= maximo; ++c) {
      if (libevdev_has_event_code(dev, tipo, c)) {
        bien = bien && ::ioctl(fd, tipo == EV_KEY ? UI_SET_KEYBIT : UI_SET_RELBIT, c) == 0;
      }
    }
  }
  bien = bien && ::ioctl(fd, UI_SET_PHYS, "vadrilo/virtual") == 0;
  uinput_setup s{};
  s.id.bustype = BUS_VIRTUAL;
  std::strncpy(s.name, "Vadrilo: reenviador", UINPUT_MAX_NAME_SIZE - 1);
  bien = bien && ::ioctl(fd, UI_DEV_SETUP, &s) == 0 && ::ioctl(fd, UI_DEV_CREATE) == 0;
  if (!bien) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "uso: vadrilo-reenviador /dev/input/eventN\n");
    return 2;
  }
  const int fd = ::open(argv[1], O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  libevdev* dev = nullptr;
  if (fd < 0 || libevdev_new_from_fd(fd, &dev) != 0) {
    std::fprintf(stderr, "reenviador: %s: %s\n", argv[1], std::strerror(errno));
    return 1;
  }
  if (int r = libevdev_grab(dev, LIBEVDEV_GRAB); r != 0) {
    std::fprintf(stderr, "reenviador: no se agarra %s: %s\n", argv[1], std::strerror(-r));
    return 1;
  }
  const int salida = crearCopia(dev);
  if (salida < 0) {
    std::fprintf(stderr, "reenviador: uinput: %s\n", std::strerror(errno));
    return 1;
  }
  std::printf("reenviador: listo\n");
  std::fflush(stdout);
  input_event ev[64];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, -1) < 0 && errno != EINTR) return 1;
    for (;;) {
      const ssize_t n = ::read(fd, ev, sizeof ev);
      if (n < 0 && errno == EAGAIN) break;
      if (n <= 0) return n < 0 && errno == ENODEV ? 0 : 1;
      if (::write(salida, ev, static_cast<std::size_t>(n)) != n) return 1;
    }
  }
}
