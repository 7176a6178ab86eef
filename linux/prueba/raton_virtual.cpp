/*
 * Creates virtual input devices through uinput and writes events to them. A DescripcionDispositivo
 * from one of the factories lists the codes and properties; crear() copies them into a libevdev
 * description, has the kernel device made from it and works out its paths in /dev and /sys. After
 * that, escribirTrama() sends groups of events through escribir(), which turns libevdev's negative
 * errors into positive errno values.
 */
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
  // Both ends are included: BTN_LEFT to BTN_TASK is eight buttons, 0x110 to 0x117.
  for (int b = BTN_LEFT; b <= BTN_TASK; ++b)
    d.codigos.emplace_back(EV_KEY, static_cast<std::uint16_t>(b));
  return d;
}

DescripcionDispositivo DescripcionDispositivo::ratonCincoBotones(std::string nombre) {
  DescripcionDispositivo d;
  d.nombre = std::move(nombre);
  for (int c : {REL_X, REL_Y, REL_WHEEL, REL_HWHEEL})
    d.codigos.emplace_back(EV_REL, static_cast<std::uint16_t>(c));
  for (int b = BTN_LEFT; b <= BTN_EXTRA; ++b)
    d.codigos.emplace_back(EV_KEY, static_cast<std::uint16_t>(b));
  return d;
}

namespace {

void teclasDeTeclado(DescripcionDispositivo& d) {
  for (int k = KEY_ESC; k <= KEY_MICMUTE; ++k)
    d.codigos.emplace_back(EV_KEY, static_cast<std::uint16_t>(k));
}

}  // namespace

DescripcionDispositivo DescripcionDispositivo::teclado(std::string nombre) {
  DescripcionDispositivo d;
  d.nombre = std::move(nombre);
  teclasDeTeclado(d);
  return d;
}

DescripcionDispositivo DescripcionDispositivo::touchpad(std::string nombre) {
  DescripcionDispositivo d;
  d.nombre = std::move(nombre);
  for (int c : {ABS_X, ABS_Y}) d.codigos.emplace_back(EV_ABS, static_cast<std::uint16_t>(c));
  for (int b : {BTN_LEFT, BTN_TOUCH, BTN_TOOL_FINGER})
    d.codigos.emplace_back(EV_KEY, static_cast<std::uint16_t>(b));
  d.propiedades.push_back(INPUT_PROP_POINTER);
  return d;
}

DescripcionDispositivo DescripcionDispositivo::receptorCombinado(std::string nombre) {
  // Takes the mouse codes from raton() and appends the keys, so a change to either list also
  // changes this device.
  DescripcionDispositivo d = raton(std::move(nombre));
  teclasDeTeclado(d);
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
  // Los ejes absolutos necesitan su intervalo; uno de touchpad pequeño, con resolución.
  const input_absinfo eje{0, 0, 1000, 0, 0, 10};
  // libevdev requires the axis data for EV_ABS and expects null for keys and relative axes.
  // Enabling a code also enables its type.
  for (auto [tipo, codigo] : d.codigos)
    libevdev_enable_event_code(l, tipo, codigo, tipo == EV_ABS ? &eje : nullptr);
  for (std::uint16_t p : d.propiedades) libevdev_enable_property(l, p);
  // MANAGED leaves opening and closing /dev/uinput to libevdev.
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
    // For example, .../input7 and /dev/input/event5 give .../input7/event5.
    fs::path hijo = fs::path(dispositivo->rutaSys_) / fs::path(dispositivo->nodo_).filename();
    if (fs::exists(hijo)) dispositivo->rutaSysEvento_ = hijo.string();
  }
  // Without that path the creation counts as failed, and the unique_ptr removes the device already
  // made.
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
  // The first error ends the frame early: events already written stay written and no SYN_REPORT
  // follows them.
  for (const Evento& e : eventos) {
    if (int r = escribir(e); r != 0) return r;
  }
  return escribir({EV_SYN, SYN_REPORT, 0});
}

// Same contract as the other overload, for lists built at run time.
int DispositivoUinput::escribirTrama(const std::vector<Evento>& eventos) {
  for (const Evento& e : eventos) {
    if (int r = escribir(e); r != 0) return r;
  }
  return escribir({EV_SYN, SYN_REPORT, 0});
}

}  // namespace prueba_linux
