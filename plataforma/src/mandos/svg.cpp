// El dibujo en SVG del árbol de vistas: cada clase de control con su aspecto. Los textos, cómo
// se escapan, se miden y se parten, en interior/svg_texto.
#include "mundo/svg.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <system_error>
#include <vector>

#include "escritura_aparte.h"
#include "interior/svg_texto.h"

namespace sim {

namespace {

namespace ui = plataforma::ui;
using namespace svg_texto;

// ---------------------------------------------------------------------------------------------
// Piezas del documento.

std::string hex(const ui::Color& c) {
  // NaN would pass through clamp unchanged and has no defined result in lround, so a channel that
  // isn't finite, infinity included, counts as 0. The rest is limited to 0..1 and rounded: 0.5
  // gives 127.5, then 128, written as 80.
  auto canal = [](double x) {
    return std::isfinite(x) ? static_cast<int>(std::lround(std::clamp(x, 0.0, 1.0) * 255)) : 0;
  };
  // The hash, six digits and the terminator fill the 8 bytes exactly; this holds because canal
  // returns 0..255, two digits per channel.
  char b[8];
  std::snprintf(b, sizeof b, "#%02x%02x%02x", canal(c.r), canal(c.g), canal(c.b));
  return b;
}

std::string punto(double x, double y) {
  return num(x) + " " + num(y);
}

// Un elemento en construcción: los valores se escapan al ponerlos.
class Elemento {
 public:
  // texto_ is built from the member nombre_, not from the parameter, which has already been moved
  // from. It works because nombre_ is declared before texto_ and so is initialised first.
  explicit Elemento(std::string nombre) : nombre_(std::move(nombre)), texto_("<" + nombre_) {}
  // Only the value is escaped; the attribute name goes in as it is. XML forbids repeating an
  // attribute, so callers put each name once per element.
  Elemento& con(std::string_view atributo, std::string_view valor) {
    texto_ += ' ';
    texto_ += atributo;
    texto_ += "=\"" + escapar(valor) + "\"";
    return *this;
  }
  Elemento& con(std::string_view atributo, double valor) { return con(atributo, num(valor)); }
  std::string vacio() const { return texto_ + "/>"; }
  // Leaves the element open: whoever uses it must write the closing tag, as grupo does with "</g>"
  // and dibujarSvg with "</svg>".
  std::string abierto() const { return texto_ + ">"; }
  std::string conTexto(std::string_view t) const {
    return texto_ + ">" + escapar(t) + "</" + nombre_ + ">";
  }

 private:
  std::string nombre_;
  std::string texto_;
};

// ---------------------------------------------------------------------------------------------
// Geometría y piezas comunes.

// Un marco ya en el documento: (x, y) arriba a la izquierda, y hacia abajo.
struct Caja {
  double x = 0, y = 0, ancho = 0, alto = 0;
  double centroX() const { return x + ancho / 2; }
  double centroY() const { return y + alto / 2; }
};

// A frame measures y upwards from the bottom edge of its parent, and the document measures it
// downwards, so the top edge is the parent's bottom minus y minus the height. In a parent at y 0
// and 100 high, a frame with y 10 and height 20 lands at 0 + 100 - 10 - 20 = 70.
Caja cajaDe(const ui::Marco& m, const Caja& padre) {
  return {padre.x + m.x, padre.y + padre.alto - m.y - m.alto, m.ancho, m.alto};
}

// Los elementos de una vista, todos con su etiqueta si tiene.
class Dibujo {
 public:
  explicit Dibujo(int etiqueta) : etiqueta_(etiqueta) {}
  Elemento nuevo(std::string nombre) const {
    Elemento e(std::move(nombre));
    // Tag 0 means that the view has none, and then the attribute is left out.
    if (etiqueta_ != 0) e.con("data-etiqueta", std::to_string(etiqueta_));
    return e;
  }
  // SVG paints in document order, so what is put later covers what was put before.
  void poner(const std::string& elemento) { cuerpo_ += "  " + elemento + "\n"; }
  bool vacio() const { return cuerpo_.empty(); }
  const std::string& cuerpo() const { return cuerpo_; }

 private:
  int etiqueta_;
  std::string cuerpo_;
};

Elemento rect(const Dibujo& d, const Caja& c, double radio) {
  Elemento e = d.nuevo("rect");
  // A negative width or height is an error in SVG, so both stop at 0; the position is not
  // corrected.
  e.con("x", c.x).con("y", c.y).con("width", std::max(0.0, c.ancho));
  e.con("height", std::max(0.0, c.alto));
  if (radio > 0) e.con("rx", radio);
  return e;
}

// y is the baseline of the letters, not their top. x is the left end unless the caller adds
// text-anchor, as dibujarPulsador does.
Elemento texto(const Dibujo& d, double x, double base, const ui::Fuente& f) {
  Elemento e = d.nuevo("text");
  e.con("x", x).con("y", base).con("font-size", f.tamano);
  if (f.negrita) e.con("font-weight", "bold");
  return e;
}

// Primera línea base de un texto pegado arriba, sin que lo de abajo de las letras se salga.
double baseArriba(const Caja& c, double tamano) {
  return c.y + desdeArriba(c.alto, tamano);
}

// The baseline goes 0.35 of the font size below the centre so that the letters look centred on it:
// with centre 50 and size 13 it falls at 54.55.
double baseCentrada(const Caja& c, double tamano) {
  return c.centroY() + 0.35 * tamano;
}

void ponerLineas(std::string_view t, const Caja& c, const ui::Fuente& f, const std::string& color,
                 Dibujo& d) {
  std::vector<std::string> lineas = lineasDe(t, c.ancho, c.alto, f.tamano);
  if (std::size_t caben = lineasQueCaben(c.alto, f.tamano); lineas.size() > caben) {
    lineas.resize(caben);
    lineas.back() += "\xE2\x80\xA6";  // para que se vea que falta texto
  }
  double base = baseArriba(c, f.tamano);
  for (const std::string& linea : lineas) {
    // An empty line produces no element but still moves the baseline down, so blank lines keep
    // their gap. With size 10 each line advances 12.3.
    if (!linea.empty()) d.poner(texto(d, c.x + 2, base, f).con("fill", color).conTexto(linea));
    base += 1.23 * f.tamano;
  }
}

bool pequeno(const ui::Boton& b) {
  return b.tamanoControl() == ui::Boton::Tamano::pequeno;
}

// ---------------------------------------------------------------------------------------------
// Cada clase de control.

void dibujarEtiqueta(const ui::CampoTexto& t, const Caja& c, Dibujo& d) {
  // Un campo al que no se le quitó el fondo o el bisel se ve como una caja de texto, como en
  // el sistema: así el dibujo delata el olvido.
  if (t.dibujaFondo() || t.conBisel()) {
    // The box goes in before the text so that its fill doesn't cover the letters. With only one of
    // the two traits, the other attribute is "none".
    Elemento e = rect(d, c, 0);
    e.con("fill", t.dibujaFondo() ? "#ffffff" : "none");
    e.con("stroke", t.conBisel() ? "#9a9a9a" : "none");
    d.poner(e.vacio());
  }
  ponerLineas(t.texto(), c, t.fuente(), hex(t.colorTexto()), d);
}

// The three points of the tick are fractions of the side, so it scales with the box. With side 14
// at the origin they are (3.08, 7.28), (5.88, 10.64) and (11.2, 3.08).
std::string marcaDeCasilla(const Dibujo& d, double x, double y, double lado) {
  std::string camino = "M" + punto(x + 0.22 * lado, y + 0.52 * lado) + " L" +
                       punto(x + 0.42 * lado, y + 0.76 * lado) + " L" +
                       punto(x + 0.80 * lado, y + 0.22 * lado);
  Elemento e = d.nuevo("path");
  e.con("d", camino).con("fill", "none").con("stroke", "#14243a").con("stroke-width", 2);
  return e.con("stroke-linecap", "round").con("stroke-linejoin", "round").vacio();
}

void dibujarCasilla(const ui::Boton& b, const Caja& c, Dibujo& d) {
  // The side depends on the control size and not on the frame; the box is centred vertically, and
  // in a frame lower than the side it sticks out equally above and below.
  double lado = pequeno(b) ? 12 : 14;
  Caja caja{c.x + 2, c.centroY() - lado / 2, lado, lado};
  // Any state other than 0 is drawn as ticked.
  bool marcada = b.estado() != 0;
  Elemento e = rect(d, caja, 3);
  e.con("fill", marcada ? "#a9cbf5" : "#ffffff").con("stroke", marcada ? "#4f7fbf" : "#8c8c8c");
  d.poner(e.vacio());
  if (marcada) d.poner(marcaDeCasilla(d, caja.x, caja.y, lado));
  if (b.titulo().empty()) return;
  // The title starts 5 after the box: for a normal one, 2 + 14 + 5 = 21 from the left edge of the
  // frame.
  Elemento t = texto(d, caja.x + lado + 5, baseCentrada(c, b.fuente().tamano), b.fuente());
  d.poner(t.con("fill", "#000000").conTexto(b.titulo()));
}

void dibujarPulsador(const ui::Boton& b, const Caja& c, Dibujo& d) {
  // With any other bezel only the title is drawn; if that is empty too, nothing is put and grupo
  // leaves the view out of the document.
  if (b.bisel() == ui::Boton::Bisel::redondeado) {
    // El bisel redondeado es una cápsula algo más baja que su marco, que deja sitio a la sombra.
    double alto = std::min(c.alto, pequeno(b) ? 17.0 : 21.0);
    // The margin never takes more than a quarter of the width per side, so the capsule keeps at
    // least half of it: a width of 16 gives a margin of 4 and a capsule of 8.
    double margen = std::min(pequeno(b) ? 5.0 : 6.0, c.ancho / 4);
    Caja capsula{c.x + margen, c.centroY() - alto / 2, c.ancho - 2 * margen, alto};
    d.poner(
        rect(d, capsula, alto / 2).con("fill", "url(#brillo)").con("stroke", "#8e8e8e").vacio());
  }
  if (b.titulo().empty()) return;
  Elemento t = texto(d, c.centroX(), baseCentrada(c, b.fuente().tamano), b.fuente());
  d.poner(t.con("text-anchor", "middle").con("fill", "#000000").conTexto(b.titulo()));
}

double fraccionDe(const ui::Deslizador& s) {
  double recorrido = s.maximo() - s.minimo();
  // Written as a negation so that NaN, for which every comparison is false, also ends here along
  // with empty or inverted ranges, before the division. In a range from 20 to 60, a value of 30
  // gives 10 / 40 = 0.25.
  if (!(recorrido > 0)) return 0;
  return std::clamp((s.valor() - s.minimo()) / recorrido, 0.0, 1.0);
}

// The ends are inset by 2, half the stroke width of 4, so the round caps reach just to the edge of
// the frame.
void dibujarPista(const Caja& c, bool horizontal, Dibujo& d) {
  Elemento e = d.nuevo("line");
  if (horizontal) {
    e.con("x1", c.x + 2).con("y1", c.centroY()).con("x2", c.x + c.ancho - 2).con("y2", c.centroY());
  } else {
    e.con("x1", c.centroX()).con("y1", c.y + 2).con("x2", c.centroX()).con("y2", c.y + c.alto - 2);
  }
  d.poner(e.con("stroke", "#a5a5a5").con("stroke-width", 4).con("stroke-linecap", "round").vacio());
}

void dibujarDeslizador(const ui::Deslizador& s, const Caja& c, Dibujo& d) {
  // The orientation is deduced from the frame; a square one counts as horizontal.
  bool horizontal = c.ancho >= c.alto;
  // Half the short side minus 1, kept between 2 and 8: a short side of 15 gives 6.5, and one of 20
  // gives 9, cut to 8.
  double radio = std::clamp((horizontal ? c.alto : c.ancho) / 2 - 1, 2.0, 8.0);
  // The centre of the knob travels the length minus its diameter, so the knob stays inside at both
  // ends. With length 100 and radius 6.5 that is 87, and a fraction of 0.25 advances 21.75. In a
  // frame shorter than the knob the travel is 0.
  double recorrido = std::max(0.0, (horizontal ? c.ancho : c.alto) - 2 * radio);
  double avance = fraccionDe(s) * recorrido;
  dibujarPista(c, horizontal, d);
  // En vertical, el mínimo queda abajo.
  double cx = horizontal ? c.x + radio + avance : c.centroX();
  double cy = horizontal ? c.centroY() : c.y + c.alto - radio - avance;
  Elemento e = d.nuevo("circle");
  e.con("cx", cx).con("cy", cy).con("r", radio).con("fill", "url(#brillo)");
  d.poner(e.con("stroke", "#7d7d7d").vacio());
}

std::string tituloDe(const ui::Emergente& e) {
  // Uno desplegable muestra siempre su primer item como título.
  if (e.desplegable()) return e.items().empty() ? "" : e.items().front().titulo;
  const ui::Emergente::Item* it = e.itemSeleccionado();
  // With no selection the title is empty, and dibujarEmergente then draws the button and its cap
  // without text.
  return it != nullptr ? it->titulo : "";
}

// The direction comes from the two heights: a yPunta smaller than yBase points up, because y grows
// downwards, and a larger one points down.
std::string triangulo(double x1, double x2, double yBase, double cx, double yPunta) {
  return "M" + punto(x1, yBase) + " L" + punto(x2, yBase) + " L" + punto(cx, yPunta) + " Z";
}

// Las flechas blancas de la tapa: arriba y abajo en uno emergente, sólo abajo en uno
// desplegable.
std::string flechas(double cx, double cy, bool desplegable) {
  if (desplegable) return triangulo(cx - 3.5, cx + 3.5, cy - 2, cx, cy + 2.5);
  // Both triangles go in a single path. With cy 10, the upper one has its base at 8.5 and its tip
  // at 4.5, the lower one 11.5 and 15.5, which leaves a gap of 3 between them.
  return triangulo(cx - 3, cx + 3, cy - 1.5, cx, cy - 5.5) + " " +
         triangulo(cx - 3, cx + 3, cy + 1.5, cx, cy + 5.5);
}

// La tapa azul de la derecha, redondeada sólo por fuera.
void dibujarTapa(const Caja& b, bool desplegable, Dibujo& d) {
  // The cap takes the last 17 of the width, or the whole button if it is narrower.
  double r = 4, izquierda = b.x + std::max(0.0, b.ancho - 17), derecha = b.x + b.ancho;
  double abajo = b.y + b.alto;
  // The outline runs clockwise from the top left corner, with arcs only on the right. The literal
  // 4 in the arcs must match r, and also the radius that dibujarEmergente gives the button, or the
  // corners would stop coinciding.
  std::string tapa = "M" + punto(izquierda, b.y) + " H" + num(derecha - r) + " A4 4 0 0 1 " +
                     punto(derecha, b.y + r) + " V" + num(abajo - r) + " A4 4 0 0 1 " +
                     punto(derecha - r, abajo) + " H" + num(izquierda) + " Z";
  d.poner(d.nuevo("path").con("d", tapa).con("fill", "#5d95e0").con("stroke", "#4a78b5").vacio());
  std::string f = flechas((izquierda + derecha) / 2, b.centroY(), desplegable);
  d.poner(d.nuevo("path").con("d", f).con("fill", "#ffffff").vacio());
}

void dibujarEmergente(const ui::Emergente& e, const Caja& c, Dibujo& d) {
  double tamano = e.fuente().tamano;
  // The button doesn't grow with its frame: it is at most 17 high for fonts up to 11 and 20 for
  // larger ones, centred vertically.
  double alto = std::min(c.alto, tamano <= 11 ? 17.0 : 20.0);
  Caja boton{c.x + 2, c.centroY() - alto / 2, std::max(0.0, c.ancho - 4), alto};
  d.poner(rect(d, boton, 4).con("fill", "url(#brillo)").con("stroke", "#8e8e8e").vacio());
  dibujarTapa(boton, e.desplegable(), d);
  std::string titulo = tituloDe(e);
  if (titulo.empty()) return;
  Elemento t = texto(d, boton.x + 9, baseCentrada(c, tamano), e.fuente());
  d.poner(t.con("fill", "#000000").conTexto(titulo));
}

// ---------------------------------------------------------------------------------------------
// Las vistas y el árbol.

std::string textoDe(const ui::Vista& v) {
  if (const auto* t = dynamic_cast<const ui::CampoTexto*>(&v)) return t->texto();
  if (const auto* b = dynamic_cast<const ui::Boton*>(&v)) return b->titulo();
  if (const auto* e = dynamic_cast<const ui::Emergente*>(&v)) return tituloDe(*e);
  return "";
}

ui::Fuente fuenteDe(const ui::Vista& v) {
  const auto* c = dynamic_cast<const ui::Control*>(&v);
  // A view that isn't a control has no font of its own and gets the default one.
  return c != nullptr ? c->fuente() : ui::Fuente{};
}

// Una vista oculta, cuando se pide verla: dónde está y qué dice.
void dibujarFantasma(const ui::Vista& v, const Caja& c, Dibujo& d) {
  Elemento e = rect(d, c, 0);
  e.con("fill", "none").con("stroke", "#c0392b").con("stroke-dasharray", "4 3");
  d.poner(e.vacio());
  ponerLineas(textoDe(v), c, fuenteDe(v), "#555555", d);
}

// A view of any other class puts nothing here, so it gets no group, yet dibujarArbol still goes
// through its subviews.
void dibujarPropio(const ui::Vista& v, const Caja& c, Dibujo& d) {
  if (const auto* t = dynamic_cast<const ui::CampoTexto*>(&v)) {
    dibujarEtiqueta(*t, c, d);
  } else if (const auto* b = dynamic_cast<const ui::Boton*>(&v)) {
    if (b->tipo() == ui::Boton::Tipo::casilla) {
      dibujarCasilla(*b, c, d);
    } else {
      dibujarPulsador(*b, c, d);
    }
  } else if (const auto* s = dynamic_cast<const ui::Deslizador*>(&v)) {
    dibujarDeslizador(*s, c, d);
  } else if (const auto* e = dynamic_cast<const ui::Emergente*>(&v)) {
    dibujarEmergente(*e, c, d);
  }
}

std::string nombreDeClase(const ui::Vista& v) {
  if (const auto* b = dynamic_cast<const ui::Boton*>(&v)) {
    // A button takes its name from its type instead of from clase(), because the same class serves
    // for check boxes and push buttons.
    return b->tipo() == ui::Boton::Tipo::casilla ? "casilla" : "pulsador";
  }
  switch (v.clase()) {
    case ui::Vista::Clase::etiqueta:
      return "etiqueta";
    case ui::Vista::Clase::deslizador:
      return "deslizador";
    case ui::Vista::Clase::emergente:
      return "emergente";
    default:
      return "vista";
  }
}

bool apagada(const ui::Vista& v) {
  const auto* c = dynamic_cast<const ui::Control*>(&v);
  return c != nullptr && !c->habilitado();
}

std::string grupo(const ui::Vista& v, const Caja& c, bool fantasma) {
  // The tag goes to the group and to each element inside it, since all of them come from the same
  // Dibujo.
  Dibujo d(v.etiqueta());
  if (fantasma) {
    dibujarFantasma(v, c, d);
  } else {
    dibujarPropio(v, c, d);
  }
  if (d.vacio()) return "";
  Elemento g = d.nuevo("g");
  // A hidden check box gets "casilla oculta", which is two classes in the document, so it can be
  // selected by either.
  g.con("class", fantasma ? nombreDeClase(v) + " oculta" : nombreDeClase(v));
  // Lo oculto, desvaído; lo apagado, en gris.
  double opacidad = fantasma ? 0.5 : apagada(v) ? 0.4 : 1;
  if (opacidad < 1) g.con("opacity", opacidad);
  // The group is closed here, before the subviews, so groups are siblings and not nested. That is
  // why the opacity of a view doesn't multiply that of its children, and why boxes must be in
  // document coordinates.
  return g.abierto() + "\n" + d.cuerpo() + "</g>\n";
}

// It holds a reference to the output, so the string must outlive the traversal.
struct Recorrido {
  std::string& salida;
  bool mostrarOcultas;
};

void dibujarArbol(const ui::Vista& v, const Caja& c, bool dentroDeOculta, Recorrido& r) {
  // Hiding is inherited: a view that isn't hidden itself becomes a ghost if any of its ancestors
  // is hidden.
  bool fantasma = dentroDeOculta || v.oculta();
  // Leaving here cuts off the whole branch, not just this view.
  if (fantasma && !r.mostrarOcultas) return;
  // The parent goes in before its subviews so that they are painted on top; among siblings, the
  // last one covers the others.
  r.salida += grupo(v, c, fantasma);
  for (const auto& sub : v.subvistas()) dibujarArbol(*sub, cajaDe(sub->marco(), c), fantasma, r);
}

std::string cabecera(double ancho, double alto) {
  Elemento svg("svg");
  svg.con("xmlns", "http://www.w3.org/2000/svg").con("width", ancho).con("height", alto);
  svg.con("viewBox", "0 0 " + punto(ancho, alto));
  svg.con("font-family", "'Lucida Grande', 'Helvetica Neue', Helvetica, Arial, sans-serif");
  Elemento fondo("rect");
  // The background is put first and lies under everything. The id "brillo" defined below it is the
  // one that the controls use as url(#brillo); renaming it means changing all those fills.
  fondo.con("width", ancho).con("height", alto).con("fill", "#ececec");
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + svg.abierto() + "\n" +
         "<defs><linearGradient id=\"brillo\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\">"
         "<stop offset=\"0\" stop-color=\"#ffffff\"/><stop offset=\"1\" stop-color=\"#e4e4e4\"/>"
         "</linearGradient></defs>\n" +
         fondo.vacio() + "\n";
}

}  // namespace

std::string dibujarSvg(const ui::Vista& raiz, bool mostrarOcultas) {
  // The origin of the root's frame is ignored: the drawing starts at (0, 0) wherever the root lies
  // in its own parent.
  Caja todo{0, 0, std::max(0.0, raiz.marco().ancho), std::max(0.0, raiz.marco().alto)};
  std::string salida = cabecera(todo.ancho, todo.alto);
  Recorrido r{salida, mostrarOcultas};
  dibujarArbol(raiz, todo, false, r);
  salida += "</svg>\n";
  return salida;
}

bool guardarSvg(const ui::Vista& raiz, const std::filesystem::path& ruta, bool mostrarOcultas) {
  return guardarArchivo(ruta, dibujarSvg(raiz, mostrarOcultas));
}

bool guardarArchivo(const std::filesystem::path& ruta, std::string_view bytes) {
  std::error_code error;
  if (ruta.has_parent_path()) std::filesystem::create_directories(ruta.parent_path(), error);
  // Sin volcado a disco: es para que otro lo lea ya, y la mesa lo reescribe a menudo.
  struct stat st {};
  // lstat doesn't follow links, so a symbolic link doesn't count as an existing regular file and
  // its permissions are not taken.
  const bool habia = ::lstat(ruta.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  // The mask removes the file type and special bits from the mode and leaves the permissions:
  // 0100600 becomes 0600.
  const mode_t modo = habia ? st.st_mode & 0777 : 0644;
  return plataforma::interno::escribirAparte(ruta, bytes, ".nuevo.", modo, false);
}

}  // namespace sim
