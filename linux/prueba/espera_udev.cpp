/*
 * Waits until udev has processed an input device and hands back its properties as a map. The
 * monitor starts listening first, then the device's current state is queried, and only if udev has
 * not initialized it does the loop read events until an add for the same path arrives. A failed
 * setup and an expired deadline both give nullopt.
 */
#include "espera_udev.h"

#include <libudev.h>
#include <poll.h>

#include <cstdlib>
#include <memory>

namespace prueba_linux {

namespace {

struct Soltar {
  void operator()(udev* u) const { udev_unref(u); }
  void operator()(udev_monitor* m) const { udev_monitor_unref(m); }
  void operator()(udev_device* d) const { udev_device_unref(d); }
};
template <typename T>
using Puntero = std::unique_ptr<T, Soltar>;

PropiedadesUdev propiedades(udev_device* d) {
  PropiedadesUdev p;
  udev_list_entry* e;
  udev_list_entry_foreach(e, udev_device_get_properties_list_entry(d)) {
    const char* valor = udev_list_entry_get_value(e);
    p[udev_list_entry_get_name(e)] = valor ? valor : "";
  }
  return p;
}

// La ruta de /sys sin enlaces: la del monitor es la de /sys/devices/...
std::string resuelta(const std::string& ruta) {
  // realpath allocates its result with malloc, hence free as the deleter; a path that cannot be
  // resolved is returned unchanged.
  std::unique_ptr<char, decltype(&std::free)> r(realpath(ruta.c_str(), nullptr), &std::free);
  return r ? std::string(r.get()) : ruta;
}

}  // namespace

std::optional<PropiedadesUdev> esperarUdev(const std::string& rutaSys, Plazo plazo) {
  auto limite = Reloj::now() + plazo;
  Puntero<udev> u(udev_new());
  if (!u) return std::nullopt;
  // El monitor va antes que la consulta: así no se pierde un aviso que llegue entre las dos.
  Puntero<udev_monitor> monitor(udev_monitor_new_from_netlink(u.get(), "udev"));
  if (!monitor ||
      udev_monitor_filter_add_match_subsystem_devtype(monitor.get(), "input", nullptr) < 0 ||
      udev_monitor_enable_receiving(monitor.get()) < 0)
    return std::nullopt;
  std::string ruta = resuelta(rutaSys);
  Puntero<udev_device> ya(udev_device_new_from_syspath(u.get(), ruta.c_str()));
  if (ya && udev_device_get_is_initialized(ya.get())) return propiedades(ya.get());

  pollfd p{udev_monitor_get_fd(monitor.get()), POLLIN, 0};
  while (true) {
    int espera = milisegundosHasta(limite);
    if (espera == 0) return std::nullopt;
    // A timeout or an interrupted poll goes back to the top, where the remaining time is computed
    // again from the fixed deadline.
    if (poll(&p, 1, espera) <= 0) continue;
    Puntero<udev_device> d(udev_monitor_receive_device(monitor.get()));
    if (!d || ruta != udev_device_get_syspath(d.get())) continue;
    const char* accion = udev_device_get_action(d.get());
    if (accion && std::string(accion) == "add") return propiedades(d.get());
  }
}

}  // namespace prueba_linux
