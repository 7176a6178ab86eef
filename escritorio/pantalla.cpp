#include "pantalla.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

namespace escritorio {

namespace {

const char* variable(const char* nombre) {
  const char* v = std::getenv(nombre);
  return v != nullptr && *v != '\0' ? v : nullptr;
}

// La plataforma que usará Qt: la de -platform, la de QT_QPA_PLATFORM o ninguna dicha.
std::string_view plataformaPedida(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "-platform") == 0) return argv[i + 1];
  }
  const char* v = variable("QT_QPA_PLATFORM");
  return v != nullptr ? v : "";
}

}  // namespace

std::string faltaPantalla(int argc, char** argv) {
  std::string_view plataforma = plataformaPedida(argc, argv);
  // Otra plataforma (offscreen, wayland...) la juzga Qt; sin decir ninguna, con Wayland a mano
  // Qt puede ir por ahí.
  if (!plataforma.empty() && plataforma.substr(0, 3) != "xcb") return {};
  if (plataforma.empty() && variable("WAYLAND_DISPLAY") != nullptr) return {};
  const char* display = variable("DISPLAY");
  if (display == nullptr) {
    return "no hay pantalla: DISPLAY no está puesta (sin ventanas: QT_QPA_PLATFORM=offscreen)";
  }
  xcb_connection_t* c = xcb_connect(display, nullptr);
  bool falla = xcb_connection_has_error(c) != 0;
  xcb_disconnect(c);
  if (falla) return std::string("no se puede abrir la pantalla «") + display + "»";
  return {};
}

}  // namespace escritorio
