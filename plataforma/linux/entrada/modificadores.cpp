/*
 * Turns the key and caps lock light state that libevdev tracks for one keyboard into the
 * platform's modifier flags.
 */
#include "entrada/modificadores.h"

#include <libevdev/libevdev.h>

namespace plataforma::entrada {

BanderasEvento banderasDe(const libevdev* dev) {
  return banderasDeTeclado(
      [dev](std::uint16_t codigo) { return libevdev_get_event_value(dev, EV_KEY, codigo) != 0; },
      libevdev_get_event_value(dev, EV_LED, LED_CAPSL) != 0);
}

}  // namespace plataforma::entrada
