/*
 * Keeps the state of a simulated page: scroll offset, drawn cursor and short-lived text marks, all
 * derived from what reaches the applications. Delivered events come in through entregado, which
 * scrolls, moves the cursor or adds a mark; journal entries come in through anotado, which parses
 * their text into marks. Both meet in marcar, which stores a bounded list that marcasVivas filters
 * by age. Changes to the state raise cambios_, and Mesa compares that counter with the last value
 * it saw to decide whether to repaint the page.
 */
#include "mesa_demo.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "mesa_teclas.h"
#include "plataforma/eventos.h"
#include "sesion/graficas.h"

namespace escritorio {

namespace {

using namespace plataforma;

constexpr int numeroParrafos = 150;

constexpr std::array<std::string_view, 12> frases = {
    "La rueda baja la página lo que dice el evento, no lo que giró la persona.",
    "Cada muesca suave se reparte en tics de un sesentavo de segundo.",
    "Con las líneas por muesca, un evento trae varias líneas de una vez.",
    "El cursor dibujado sólo se mueve con los deltas que llegaron.",
    "Un botón que hace de atrás llega como una tecla con ⌘.",
    "Las marcas se apagan solas en segundo y medio.",
    "Si la ventana pierde el foco, nada se queda pulsado en el mundo.",
    "La curva propia cambia lo que sale frente a lo que entra.",
    "El acorde de los cuatro modificadores deshace la prueba.",
    "Un dispositivo preciso manda píxeles en un evento continuo.",
    "La página no sabe nada del ratón: sólo de las aplicaciones.",
    "Los párrafos están numerados para ver cuánto se ha bajado.",
};

// Each paragraph gives five lines: a heading, three phrases and a blank, so 150 paragraphs make
// 750 lines. Paragraph 1 takes phrases 3, 4 and 5; since each paragraph advances three of the
// twelve, the sequence repeats every four paragraphs.
std::vector<std::string> hacerLineas() {
  std::vector<std::string> r;
  for (int p = 1; p <= numeroParrafos; ++p) {
    r.push_back("Párrafo " + std::to_string(p));
    for (int l = 0; l < 3; ++l)
      r.emplace_back(frases[static_cast<std::size_t>(p * 3 + l) % frases.size()]);
    r.emplace_back();
  }
  return r;
}

bool esMovimiento(TipoEvento t) {
  return t == tipoMovido || t == tipoIzquierdoArrastrado || t == tipoDerechoArrastrado ||
         t == tipoOtroArrastrado;
}

std::string nombreBoton(int boton) {
  switch (boton) {
    case 0:
      return "clic";
    case 1:
      return "clic derecho";
    case 2:
      return "clic central";
    default:
      return "clic del botón " + std::to_string(boton);
  }
}

// El nombre de una aplicación por su ruta: la última parte sin «.app».
std::string nombreAplicacion(std::string_view ruta) {
  while (!ruta.empty() && ruta.back() == '/') ruta.remove_suffix(1);
  if (auto barra = ruta.rfind('/'); barra != std::string_view::npos) ruta.remove_prefix(barra + 1);
  // A name that is just «.app» stays whole, so the suffix never leaves an empty name.
  if (ruta.size() > 4 && ruta.substr(ruta.size() - 4) == ".app") ruta.remove_suffix(4);
  return std::string(ruta);
}

// substr clamps the length, so a text shorter than the prefix simply compares as different.
bool empiezaPor(std::string_view s, std::string_view prefijo) {
  return s.substr(0, prefijo.size()) == prefijo;
}

}  // namespace

Demostracion::Demostracion(double ancho, double alto)
    : ancho_(ancho), alto_(alto), cursor_{ancho / 2, alto / 2} {}

void Demostracion::redimensionar(double ancho, double alto) {
  if (ancho == ancho_ && alto == alto_) return;
  ancho_ = ancho;
  alto_ = alto;
  cursor_.x = std::clamp(cursor_.x, 0.0, ancho_);
  cursor_.y = std::clamp(cursor_.y, 0.0, alto_);
  // The limit depends on alto_, so this must come after the new height is stored: a taller page
  // has less left to scroll and may pull the offset back.
  desplazamiento_ = std::clamp(desplazamiento_, 0.0, desplazamientoMaximo());
  ++cambios_;
}

const std::vector<std::string>& Demostracion::lineas() {
  static const std::vector<std::string> l = hacerLineas();
  return l;
}

// Zero when the whole document fits, which keeps the upper bound of the clamps from falling below
// the lower one.
double Demostracion::desplazamientoMaximo() const {
  return std::max(0.0, double(lineas().size()) * altoLinea - alto_);
}

void Demostracion::entregado(const sim::Entrega& e) {
  if (e.tipo == tipoRueda) return rueda(e);
  if (esMovimiento(e.tipo)) {
    const Punto antes = cursor_;
    cursor_.x = std::clamp(cursor_.x + double(e.campo(campoDeltaX)), 0.0, ancho_);
    cursor_.y = std::clamp(cursor_.y + double(e.campo(campoDeltaY)), 0.0, alto_);
    // Pushing against an edge leaves the cursor where it was and doesn't count as a change.
    if (cursor_.x != antes.x || cursor_.y != antes.y) ++cambios_;
    return;
  }
  if (e.tipo == tipoIzquierdoAbajo) return clic(e, 0);
  if (e.tipo == tipoDerechoAbajo) return clic(e, 1);
  if (e.tipo == tipoOtroAbajo) return clic(e, int(e.campo(campoNumeroBoton)));
  if (e.tipo == tipoTeclaAbajo) {
    marcar(e.tiempo, textoPulsacion(e.campo(campoCodigoTecla), e.banderas));
  }
}

// La página baja los píxeles del evento, los mismos que cuenta la gráfica: en uno de líneas, sus
// líneas a los píxeles por línea del sistema (no a la altura de las líneas dibujadas). Positivo es
// hacia arriba: la página sube.
void Demostracion::rueda(const sim::Entrega& e) {
  const double bajar = -double(sesion::pixelesDeRueda(e).v);
  const double antes = desplazamiento_;
  desplazamiento_ = std::clamp(desplazamiento_ + bajar, 0.0, desplazamientoMaximo());
  if (desplazamiento_ != antes) ++cambios_;
}

void Demostracion::clic(const sim::Entrega& e, int boton) {
  const std::int64_t estado = e.campo(campoEstadoClic);
  bool doble = estado >= 2;
  // A different button in between replaces ultimoClic_, so left, right, left never pairs up here.
  if (estado == 0 && ultimoClic_ && ultimoClic_->first == boton) {
    // Sin número de clic en el evento: dos seguidos en el mismo sitio son un doble clic (el
    // tercero empieza otro).
    const UltimoClic& u = ultimoClic_->second;
    // Three quick clicks on one spot give false, true, false: the second is within the interval,
    // and the third finds u.doble already set.
    doble = !u.doble && e.tiempo - u.tiempo <= intervaloDobleClic &&
            std::hypot(cursor_.x - u.donde.x, cursor_.y - u.donde.y) <= 4;
  }
  ultimoClic_ = std::pair{boton, UltimoClic{e.tiempo, cursor_, doble}};
  std::string texto = nombreBoton(boton);
  if (doble) texto = boton == 0 ? "doble clic" : "doble " + texto;
  const std::string mods = simbolosModificadores(e.banderas);
  marcar(e.tiempo, mods.empty() ? texto : mods + " " + texto, cursor_);
}

void Demostracion::anotado(const sim::Anotacion& a) {
  const std::string_view t = a.texto;
  if (a.clase == "dock" && empiezaPor(t, "recibe ")) {
    marcar(a.tiempo, "Dock: " + std::string(t.substr(7)));
  } else if (a.clase == "sistema" && empiezaPor(t, "abrir ")) {
    // Searched from the end, because the path itself may contain «: ». With «abrir
    // /Applications/Mail.app: abierta», the path starts at 6, the result is «abierta» and the mark
    // reads «abre Mail».
    const auto dos = t.rfind(": ");
    if (dos == std::string_view::npos) return;
    const std::string nombre = nombreAplicacion(t.substr(6, dos - 6));
    const std::string_view resultado = t.substr(dos + 2);
    marcar(a.tiempo, resultado == "abierta"
                         ? "abre " + nombre
                         : "no abre " + nombre + " (" + std::string(resultado) + ")");
  } else if (a.clase == "hid") {
    // «CLAVE = VALOR (aplicada|rechazada)»
    const auto igual = t.find(" = ");
    const auto parentesis = t.rfind(" (");
    if (igual == std::string_view::npos || parentesis == std::string_view::npos ||
        parentesis < igual) {
      return;
    }
    // In «K = 0.5 (aplicada)», igual is 1 and parentesis is 7, so three characters from position 4
    // give «0.5».
    const std::string valor(t.substr(igual + 3, parentesis - igual - 3));
    marcar(a.tiempo,
           "aceleración " + valor + (t.substr(parentesis) == " (aplicada)" ? "" : " rechazada"));
  }
}

void Demostracion::marcar(double t, std::string texto, std::optional<Punto> donde) {
  // The oldest mark leaves before the new one enters, even if it is still alive, so the list
  // doesn't grow past marcasMaximas.
  if (marcas_.size() == marcasMaximas) marcas_.pop_front();
  marcas_.push_back(Marca{std::move(texto), t, donde});
  ++cambios_;
}

// Expired marks are skipped, not erased, and their expiry doesn't raise cambios_. The pointers
// refer to elements of marcas_, so use them before another marcar can drop the oldest.
std::vector<const Demostracion::Marca*> Demostracion::marcasVivas(double ahora) const {
  std::vector<const Marca*> r;
  for (const Marca& m : marcas_) {
    if (ahora - m.nacida < vidaMarca) r.push_back(&m);
  }
  return r;
}

}  // namespace escritorio
