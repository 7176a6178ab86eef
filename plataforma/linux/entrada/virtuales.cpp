#include "entrada/virtuales.h"

#include <fcntl.h>
#include <libudev.h>
#include <linux/uinput.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "bucle.h"
#include "plataforma/registro.h"

namespace plataforma::entrada {

namespace {

// Lo que tarda udev en pasar sus reglas por un dispositivo nuevo es poco; si no lo ha hecho en
// este plazo, no va a hacerlo (o no corre) y se sigue sin esperar más.
constexpr double esperaUdevS = 3.0;

bool esBoton(int codigo) {
  return (codigo >= BTN_MISC && codigo < KEY_OK) ||
         (codigo >= BTN_DPAD_UP && codigo <= BTN_DPAD_RIGHT) ||
         (codigo >= BTN_TRIGGER_HAPPY && codigo <= BTN_TRIGGER_HAPPY40);
}

bool ponerBit(int fd, unsigned long peticion, int bit) {
  return ::ioctl(fd, peticion, bit) == 0;
}

// Crea uno y devuelve su descriptor y su nombre en sysfs ("inputN"); -1 si no se pudo.
int crearDispositivo(bool raton, std::string& nombreSys) {
  const int fd = ::open("/dev/uinput", O_WRONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  bool bien = ponerBit(fd, UI_SET_EVBIT, EV_KEY);
  if (raton) {
    for (int b = BTN_LEFT; b <= BTN_TASK; ++b) bien = bien && ponerBit(fd, UI_SET_KEYBIT, b);
    bien = bien && ponerBit(fd, UI_SET_EVBIT, EV_REL);
    for (int r = 0; r <= REL_MAX; ++r) {
      if (r != REL_RESERVED) bien = bien && ponerBit(fd, UI_SET_RELBIT, r);
    }
  } else {
    for (int k = KEY_ESC; k <= KEY_MAX; ++k) {
      if (!esBoton(k)) bien = bien && ponerBit(fd, UI_SET_KEYBIT, k);
    }
  }
  bien = bien && ::ioctl(fd, UI_SET_PHYS, fisicoPropio) == 0;
  uinput_setup s{};
  s.id.bustype = BUS_VIRTUAL;
  s.id.vendor = vendedorPropio;
  s.id.product = raton ? productoRaton : productoTeclado;
  s.id.version = 1;
  std::strncpy(s.name, raton ? "Vadrilo: ratón virtual" : "Vadrilo: teclado virtual",
               UINPUT_MAX_NAME_SIZE - 1);
  bien = bien && ::ioctl(fd, UI_DEV_SETUP, &s) == 0 && ::ioctl(fd, UI_DEV_CREATE) == 0;
  char sys[64] = {};
  bien = bien && ::ioctl(fd, UI_GET_SYSNAME(sizeof sys - 1), sys) >= 0;
  if (!bien) {
    // El agente vuelve a pedir el tap cada 5 s: se dice una vez.
    static bool dicho = false;
    if (!dicho) {
      registrar(Nivel::advertencia, "entrada: uinput no deja crear el %s virtual: %s",
                raton ? "ratón" : "teclado", std::strerror(errno));
    }
    dicho = true;
    ::close(fd);
    return -1;
  }
  nombreSys = sys;
  return fd;
}

// Espera a que udev anuncie el nodo de evento (eventN) de cada uno de los dos.
void esperarAUdev(udev* u, udev_monitor* m, const std::string& a, const std::string& b) {
  udev_queue* cola = udev_queue_new(u);
  const bool activo = cola != nullptr && udev_queue_get_udev_is_active(cola) != 0;
  if (cola != nullptr) udev_queue_unref(cola);
  if (!activo) return;  // sin udev, quien busque los dispositivos ya los ve
  bool vistoA = false, vistoB = false;
  const double limite = interno::segundosMonotonicos() + esperaUdevS;
  while (!(vistoA && vistoB)) {
    const double quedan = limite - interno::segundosMonotonicos();
    if (quedan <= 0) {
      registrar(Nivel::advertencia,
                "entrada: udev no anunció los dispositivos virtuales en %.0f s; se sigue",
                esperaUdevS);
      return;
    }
    pollfd p{udev_monitor_get_fd(m), POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(quedan * 1000) + 1) <= 0) continue;
    udev_device* d = udev_monitor_receive_device(m);
    if (d == nullptr) continue;
    const char* accion = udev_device_get_action(d);
    udev_device* padre = udev_device_get_parent(d);
    const char* nombrePadre = padre != nullptr ? udev_device_get_sysname(padre) : nullptr;
    if (accion != nullptr && std::string_view(accion) == "add" &&
        udev_device_get_devnode(d) != nullptr && nombrePadre != nullptr) {
      vistoA = vistoA || a == nombrePadre;
      vistoB = vistoB || b == nombrePadre;
    }
    udev_device_unref(d);
  }
}

}  // namespace

bool esPropio(const char* fisico, unsigned vendedor, unsigned producto) {
  if (fisico != nullptr && std::string_view(fisico) == fisicoPropio) return true;
  return vendedor == vendedorPropio && (producto == productoRaton || producto == productoTeclado);
}

std::unique_ptr<Virtuales> Virtuales::crear() {
  // El monitor, antes de crearlos: su "add" no se pierde.
  udev* u = udev_new();
  udev_monitor* m = u != nullptr ? udev_monitor_new_from_netlink(u, "udev") : nullptr;
  if (m != nullptr) {
    udev_monitor_filter_add_match_subsystem_devtype(m, "input", nullptr);
    udev_monitor_enable_receiving(m);
  }
  std::string sysRaton, sysTeclado;
  const int raton = crearDispositivo(true, sysRaton);
  const int teclado = raton >= 0 ? crearDispositivo(false, sysTeclado) : -1;
  std::unique_ptr<Virtuales> v;
  if (raton >= 0 && teclado >= 0) {
    if (m != nullptr) esperarAUdev(u, m, sysRaton, sysTeclado);
    v.reset(new Virtuales(raton, teclado));
  } else if (raton >= 0) {
    ::close(raton);
  }
  if (m != nullptr) udev_monitor_unref(m);
  if (u != nullptr) udev_unref(u);
  return v;
}

Virtuales::~Virtuales() {
  ::close(raton_);
  ::close(teclado_);
}

void Virtuales::escribirEn(int fd, const input_event* ev, std::size_t n) {
  const char* p = reinterpret_cast<const char*>(ev);
  std::size_t quedan = n * sizeof(input_event);
  while (quedan > 0) {
    const ssize_t escritos = ::write(fd, p, quedan);
    if (escritos < 0 && errno == EINTR) continue;
    if (escritos <= 0) return;  // uinput no deja a medias: sin nada que hacer por evento
    p += escritos;
    quedan -= static_cast<std::size_t>(escritos);
  }
}

void Virtuales::escribir(const Marco& m) {
  const bool raton = m.destino == Destino::raton;
  auto& pulsadas = raton ? pulsadasRaton_ : pulsadasTeclado_;
  for (std::size_t i = 0; i < m.n; ++i) {
    const input_event& e = m.ev[i];
    if (e.type == EV_KEY && e.code < KEY_CNT) pulsadas.set(e.code, e.value != 0);
  }
  const int fd = raton ? raton_ : teclado_;
  if (lote_ == 0) {
    escribirEn(fd, m.ev.data(), m.n);
    return;
  }
  if (fd != fdJuntado_ || nJuntados_ + m.n > juntados_.size()) vaciar();
  fdJuntado_ = fd;
  std::copy_n(m.ev.data(), m.n, juntados_.data() + nJuntados_);
  nJuntados_ += m.n;
  // El ritmo cuenta una transición desde que acabó de escribirse: sale ya, con lo de antes.
  if (m.transicion) vaciar();
}

void Virtuales::acabarLote() {
  if (lote_ > 0 && --lote_ == 0) vaciar();
}

void Virtuales::vaciar() {
  if (nJuntados_ > 0) escribirEn(fdJuntado_, juntados_.data(), nJuntados_);
  nJuntados_ = 0;
}

void Virtuales::soltarTodo() {
  vaciar();
  for (int d = 0; d < 2; ++d) {
    auto& pulsadas = d == 0 ? pulsadasRaton_ : pulsadasTeclado_;
    for (std::size_t c = 0; c < pulsadas.size(); ++c) {
      if (!pulsadas.test(c)) continue;
      input_event ev[2] = {};
      ev[0].type = EV_KEY;
      ev[0].code = static_cast<std::uint16_t>(c);
      ev[1].type = EV_SYN;
      ev[1].code = SYN_REPORT;
      escribirEn(d == 0 ? raton_ : teclado_, ev, 2);
    }
    pulsadas.reset();
  }
}

}  // namespace plataforma::entrada
