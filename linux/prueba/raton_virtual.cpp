#include "raton_virtual.h"

#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>

#include <cerrno>
#include <filesystem>

namespace prueba_linux {

DescripcionDispositivo DescripcionDispositivo::raton(std::string nombre) {
  DescripcionDispositivo d;
  d.nombre = std::move(nombre);
  for (int c : {REL_X, REL_Y, REL_WHEEL, REL_WHEEL_HI_RES, REL_HWHEEL, REL_HWHEEL_HI_RES})
    d.codigos.emplace_back(EV_REL, static_cast<std::uint16_t>(c));
  for (int b = BTN_LEFT; b <= BTN_TASK; ++b)
    d.codigos.emplace_back(EV_KEY, static_cast<std::uint16_t>(b));
  return d;
}

std::unique_ptr<DispositivoUinput> DispositivoUinput::crear(const DescripcionDispositivo& d,
                                                            int* error) {
  std::unique_ptr<DispositivoUinput> dispositivo(new DispositivoUinput);
  dispositivo->descripcion_ = libevdev_new();
  libevdev* l = dispositivo->descripcion_;
  libevdev_set_name(l, d.nombre.c_str());
  libevdev_set_id_bustype(l, d.bus);
  libevdev_set_id_vendor(l, d.fabricante);
  libevdev_set_id_product(l, d.producto);
  for (auto [tipo, codigo] : d.codigos) libevdev_enable_event_code(l, tipo, codigo, nullptr);
  int r =
      libevdev_uinput_create_from_device(l, LIBEVDEV_UINPUT_OPEN_MANAGED, &dispositivo->uinput_);
  if (r != 0) {
    if (error) *error = -r;
    return nullptr;
  }
  const char* nodo = libevdev_uinput_get_devnode(dispositivo->uinput_);
  const char* ruta = libevdev_uinput_get_syspath(dispositivo->uinput_);
  dispositivo->nodo_ = nodo ? nodo : "";
  dispositivo->rutaSys_ = ruta ? ruta : "";
  // El nodo de eventos es el hijo eventN de inputN con el mismo nombre que el nodo de /dev.
  namespace fs = std::filesystem;
  if (!dispositivo->nodo_.empty() && !dispositivo->rutaSys_.empty()) {
    fs::path hijo = fs::path(dispositivo->rutaSys_) / fs::path(dispositivo->nodo_).filename();
    if (fs::exists(hijo)) dispositivo->rutaSysEvento_ = hijo.string();
  }
  if (dispositivo->rutaSysEvento_.empty()) {
    if (error) *error = ENODEV;
    return nullptr;
  }
  return dispositivo;
}

DispositivoUinput::~DispositivoUinput() {
  if (uinput_) libevdev_uinput_destroy(uinput_);
  if (descripcion_) libevdev_free(descripcion_);
}

int DispositivoUinput::escribir(const Evento& e) {
  return -libevdev_uinput_write_event(uinput_, e.tipo, e.codigo, e.valor);
}

int DispositivoUinput::escribirTrama(std::initializer_list<Evento> eventos) {
  for (const Evento& e : eventos) {
    if (int r = escribir(e); r != 0) return r;
  }
  return escribir({EV_SYN, SYN_REPORT, 0});
}

}  // namespace prueba_linux
