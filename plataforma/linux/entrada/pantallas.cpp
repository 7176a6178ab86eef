/*
 * Builds a layout of screens from the connected DRM outputs and keeps a substitute cursor position
 * inside it. Outputs are placed left to right in name order with their tops aligned, using the
 * first mode each one lists. Movement and lookups then work on those rectangles, and there is at
 * least one, 1920x1080 when none can be read.
 */
#include "entrada/pantallas.h"

#include <dirent.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>

namespace plataforma::entrada {

namespace {

std::string primeraLinea(const std::string& ruta) {
  std::ifstream f(ruta);
  std::string linea;
  std::getline(f, linea);
  return linea;
}

// "1920x1080" (a veces con una letra detrás, "1920x1080i"); nada si no lo es.
bool leerModo(const std::string& modo, Tamano& t) {
  unsigned ancho = 0, alto = 0;
  const char* p = modo.data();
  const char* fin = p + modo.size();
  auto r = std::from_chars(p, fin, ancho);
  if (r.ec != std::errc() || r.ptr == fin || *r.ptr != 'x') return false;
  r = std::from_chars(r.ptr + 1, fin, alto);
  if (r.ec != std::errc() || ancho == 0 || alto == 0) return false;
  t = Tamano{static_cast<float>(ancho), static_cast<float>(alto)};
  return true;
}

}  // namespace

std::vector<Rect> leerPantallas(const std::string& carpetaDrm) {
  std::vector<std::string> salidas;
  if (DIR* d = ::opendir(carpetaDrm.c_str())) {
    while (dirent* e = ::readdir(d)) {
      const std::string nombre = e->d_name;
      // Las salidas son "cardN-CONECTOR"; "cardN" a secas es la tarjeta.
      if (nombre.rfind("card", 0) == 0 && nombre.find('-') != std::string::npos) {
        salidas.push_back(nombre);
      }
    }
    ::closedir(d);
  }
  // Directory order is not guaranteed; sorting keeps positions and screen numbers the same between
  // runs.
  std::sort(salidas.begin(), salidas.end());
  std::vector<Rect> pantallas;
  float x = 0;
  for (const std::string& s : salidas) {
    const std::string base = carpetaDrm + "/" + s + "/";
    if (primeraLinea(base + "status") != "connected") continue;
    Tamano t;
    if (!leerModo(primeraLinea(base + "modes"), t)) continue;
    pantallas.push_back(Rect{{x, 0}, t});
    // Only outputs that were accepted take up room: after a 1920 wide screen the next starts at x
    // = 1920.
    x += t.ancho;
  }
  if (pantallas.empty()) pantallas.push_back(Rect{{0, 0}, {1920, 1080}});
  return pantallas;
}

// The right and bottom edges are excluded, so x = 1920 belongs to the second of two adjoining
// screens and not to both.
bool contiene(const Rect& r, Punto p) {
  return p.x >= r.origen.x && p.x < r.origen.x + r.tamano.ancho && p.y >= r.origen.y &&
         p.y < r.origen.y + r.tamano.alto;
}

Cursor::Cursor(std::vector<Rect> pantallas) : pantallas_(std::move(pantallas)) {
  if (pantallas_.empty()) pantallas_.push_back(Rect{{0, 0}, {1920, 1080}});
  const Rect& p = pantallas_.front();
  posicion_ = Punto{p.origen.x + std::floor(p.tamano.ancho / 2),
                    p.origen.y + std::floor(p.tamano.alto / 2)};
}

// A target on some screen is taken as is, which allows crossing between them. Otherwise it is
// clamped to the screen the cursor is on: from x = 1910 on a lone 1920 wide screen, a move of 50
// ends at 1919, the last column inside.
void Cursor::mover(std::int64_t dx, std::int64_t dy) {
  Punto hacia{posicion_.x + static_cast<float>(dx), posicion_.y + static_cast<float>(dy)};
  for (const Rect& r : pantallas_) {
    if (contiene(r, hacia)) {
      posicion_ = hacia;
      return;
    }
  }
  Rect r = pantallas_.front();
  for (const Rect& otra : pantallas_) {
    if (contiene(otra, posicion_)) r = otra;
  }
  hacia.x = std::clamp(hacia.x, r.origen.x, r.origen.x + r.tamano.ancho - 1);
  hacia.y = std::clamp(hacia.y, r.origen.y, r.origen.y + r.tamano.alto - 1);
  posicion_ = hacia;
}

std::uint32_t Cursor::pantallasEn(Punto p, std::uint32_t max, IdPantalla* ids) const {
  std::uint32_t n = 0;
  for (std::uint32_t i = 0; i < pantallas_.size() && n < max; ++i) {
    // Screen ids are the index plus one, which leaves 0 free to mean none.
    if (contiene(pantallas_[i], p)) ids[n++] = i + 1;
  }
  return n;
}

Rect Cursor::limites(IdPantalla id) const {
  // An unknown id gives a default rectangle instead of reading outside the list.
  if (id == 0 || id > pantallas_.size()) return Rect{};
  return pantallas_[id - 1];
}

}  // namespace plataforma::entrada
