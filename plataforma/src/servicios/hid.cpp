// Pantallas y cursor del servidor de ventanas simulado, y el sistema HID.
#include <algorithm>

#include "interior/mundo_interno.h"
#include "plataforma/hid.h"

namespace plataforma {

namespace interno {

bool contiene(const Rect& r, Punto p) {
  return p.x >= r.origen.x && p.x < r.origen.x + r.tamano.ancho && p.y >= r.origen.y &&
         p.y < r.origen.y + r.tamano.alto;
}

// El sistema no deja el cursor fuera de las pantallas: lo retiene en la que estaba.
Punto dentroDePantallas(Punto desde, Punto hacia) {
  const auto& ps = mundo().ventanas.pantallas;
  for (const Rect& r : ps) {
    if (contiene(r, hacia)) return hacia;
  }
  Rect r = ps.front();
  for (const Rect& otra : ps) {
    if (contiene(otra, desde)) r = otra;
  }
  hacia.x = std::clamp(hacia.x, r.origen.x, r.origen.x + r.tamano.ancho - 1);
  hacia.y = std::clamp(hacia.y, r.origen.y, r.origen.y + r.tamano.alto - 1);
  return hacia;
}

}  // namespace interno

std::uint32_t pantallasEnPunto(Punto p, std::uint32_t max, IdPantalla* ids) {
  const auto& ps = interno::mundo().ventanas.pantallas;
  std::uint32_t n = 0;
  for (std::uint32_t i = 0; i < ps.size() && n < max; ++i) {
    if (interno::contiene(ps[i], p)) ids[n++] = i + 1;
  }
  return n;
}

IdPantalla pantallaPrincipal() {
  return 1;
}

Rect limitesPantalla(IdPantalla id) {
  const auto& ps = interno::mundo().ventanas.pantallas;
  if (id == 0 || id > ps.size()) return Rect{};
  return ps[id - 1];
}

void moverCursorA(Punto p) {
  auto& m = interno::mundo();
  m.ventanas.cursor = p;
  interno::Proceso* quien = interno::procesoActual();
  m.ventanas.saltos.push_back(sim::Salto{m.agenda.ahora(), quien ? quien->pid : 0, p});
}

ConexionHid abrirEstadoEventos() {
  auto& a = interno::mundo().alrededor;
  if (!a.hidSeAbre) return 0;
  return ++a.conexiones;
}

int ponerAceleracionHid(ConexionHid conexion, const char* clave, double aceleracion) {
  auto& m = interno::mundo();
  int codigo = conexion == 0 ? -1 : m.alrededor.hidRespuesta;
  interno::Proceso* quien = interno::procesoActual();
  m.alrededor.aceleraciones.push_back(
      sim::AceleracionPuesta{m.agenda.ahora(), quien ? quien->pid : 0, clave, aceleracion, codigo});
  char texto[96];
  std::snprintf(texto, sizeof texto, "%s = %.2f (%s)", clave, aceleracion,
                codigo == 0 ? "aplicada" : "rechazada");
  m.anotar("hid", texto);
  return codigo;
}

void cerrarEstadoEventos(ConexionHid) {}

}  // namespace plataforma
