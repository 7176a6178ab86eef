// El dibujo en SVG: coordenadas volteadas y acumuladas, cada control reconocible, textos
// escapados y en UTF-8, lo oculto y lo apagado, y un documento XML bien formado (leído con
// libxml2).
#include "mundo/svg.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "plataforma/ui.h"
#include "soporte/ayudas_archivos.h"
#include "soporte/documento_xml.h"

namespace {

namespace ui = plataforma::ui;
using ::testing::Contains;
using ::testing::IsEmpty;
using ::testing::Not;

using pruebas::leerXml;
using pruebas::Malformado;
using pruebas::Nodo;

// ---------------------------------------------------------------------------------------------
// Consultas sobre el documento analizado.

void recoger(const Nodo& n, std::vector<const Nodo*>& salida) {
  // The node goes in before its children, so the list follows document order. Later tests rely on
  // this when they compare lines or groups by position.
  salida.push_back(&n);
  for (const auto& h : n.hijos) recoger(*h, salida);
}

// The result includes the root itself and holds bare pointers into the tree, so it must not
// outlive that tree.
std::vector<const Nodo*> todos(const Nodo& raiz) {
  std::vector<const Nodo*> salida;
  recoger(raiz, salida);
  return salida;
}

// Los elementos de dibujo (no los grupos) de la vista con esa etiqueta.
std::vector<const Nodo*> piezas(const Nodo& raiz, int etiqueta, const std::string& nombre = "") {
  std::vector<const Nodo*> salida;
  for (const Nodo* n : todos(raiz)) {
    // Groups are skipped because a control's group carries the same tag as the pieces inside it;
    // without this, every count of pieces would be one too high.
    if (n->nombre == "g" || n->at("data-etiqueta") != std::to_string(etiqueta)) continue;
    if (nombre.empty() || n->nombre == nombre) salida.push_back(n);
  }
  return salida;
}

// Opacity set on an SVG group also fades what it contains, so the effective value is the product
// up to the root. A piece without the attribute inside a group at 0.4 gives 1 * 0.4 = 0.4.
double opacidad(const Nodo* n) {
  double o = 1;
  for (; n != nullptr; n = n->padre) {
    if (n->tiene("opacity")) o *= n->num("opacity");
  }
  return o;
}

// The pieces are joined with nothing between them. For a text wrapped over several lines the space
// lost at each break does not come back, so such tests join the lines themselves.
std::string textoDe(const Nodo& raiz, int etiqueta) {
  std::string t;
  for (const Nodo* n : piezas(raiz, etiqueta, "text")) t += n->texto;
  return t;
}

// Keeps the raw document beside its parsed tree, since some checks need the exact characters and
// others the structure. The tree is owned here, so pointers obtained from piezas are valid while
// this object lives.
struct Dibujado {
  std::string texto;
  std::unique_ptr<Nodo> raiz;
};

Dibujado dibujar(const ui::Vista& v, bool mostrarOcultas = false) {
  Dibujado d{sim::dibujarSvg(v, mostrarOcultas), nullptr};
  // Each drawing is parsed at once, so a test that uses this helper also fails if the document is
  // malformed, whatever else it was checking.
  d.raiz = leerXml(d.texto);
  return d;
}

// ---------------------------------------------------------------------------------------------
// Un árbol de prueba.

template <class V, class... A>
V* poner(ui::Vista& padre, int etiqueta, A&&... args) {
  // The parent takes ownership of the new view; the pointer returned is just for adjusting it and
  // dies with the parent.
  V* v = padre.agregar(std::make_unique<V>(std::forward<A>(args)...));
  v->ponerEtiqueta(etiqueta);
  return v;
}

// Bezel and background are switched off so that a label yields nothing but its text. Tests that
// need a rectangle for the frame turn the bezel back on.
ui::CampoTexto* etiqueta(ui::Vista& padre, int tag, ui::Marco m, std::string texto) {
  auto* t = poner<ui::CampoTexto>(padre, tag, m);
  t->ponerTexto(std::move(texto));
  t->ponerBisel(false);
  t->ponerDibujaFondo(false);
  return t;
}

// Checkboxes get the rounded bezel too, yet the tests expect a single small box from them, so the
// drawing must let the type win over the bezel.
ui::Boton* boton(ui::Vista& padre, int tag, ui::Marco m, std::string titulo,
                 ui::Boton::Tipo tipo = ui::Boton::Tipo::pulsador) {
  auto* b = poner<ui::Boton>(padre, tag, m);
  b->ponerTitulo(std::move(titulo));
  b->ponerTipo(tipo);
  b->ponerBisel(ui::Boton::Bisel::redondeado);
  return b;
}

// ---------------------------------------------------------------------------------------------
// Geometría.

struct CasoLugar {
  int etiqueta;
  double x, y;  // la esquina de arriba a la izquierda en el documento
};

TEST(SvgGeometria, ElMarcoSeVolteaYSeSumanLosDesplazamientosDeLosPadres) {
  ui::Vista raiz(ui::Marco{0, 0, 200, 100});
  auto* grupo = poner<ui::Vista>(raiz, 0, ui::Marco{10, 20, 100, 60});
  auto* dentro = poner<ui::Vista>(*grupo, 0, ui::Marco{30, 5, 60, 40});
  ui::CampoTexto* campos[] = {
      etiqueta(raiz, 1, ui::Marco{0, 0, 50, 10}, "abajo"),
      etiqueta(*grupo, 2, ui::Marco{5, 10, 50, 17}, "hijo"),
      etiqueta(*dentro, 3, ui::Marco{2, 3, 20, 10}, "nieto"),
  };
  // Tags 1, 2 and 3 match positions 0, 1 and 2 of this array; the lookup by tag minus one further
  // down depends on that order.
  for (ui::CampoTexto* c : campos) c->ponerBisel(true);  // para que dibuje su marco
  Dibujado d = dibujar(raiz);
  EXPECT_EQ(d.raiz->at("width"), "200");
  EXPECT_EQ(d.raiz->at("height"), "100");
  // Views measure y upwards from the bottom and the document downwards from the top. For tag 3, x
  // = 10 + 30 + 2 = 42, and the bottom edge is at 20 + 5 + 3 = 28, so the top is 100 - 28 - 10 =
  // 62. For tag 2, y = 100 - 30 - 17 = 53.
  const CasoLugar casos[] = {{1, 0, 90}, {2, 15, 53}, {3, 42, 62}};
  for (const CasoLugar& c : casos) {
    SCOPED_TRACE(c.etiqueta);
    auto rects = piezas(*d.raiz, c.etiqueta, "rect");
    auto textos = piezas(*d.raiz, c.etiqueta, "text");
    // These are fatal checks because the lines below index the first element, which an empty list
    // does not have.
    ASSERT_EQ(rects.size(), 1u);
    ASSERT_EQ(textos.size(), 1u);
    const ui::Marco& m = campos[c.etiqueta - 1]->marco();
    EXPECT_EQ(rects[0]->num("x"), c.x);
    EXPECT_EQ(rects[0]->num("y"), c.y);
    EXPECT_EQ(rects[0]->num("width"), m.ancho);
    EXPECT_EQ(rects[0]->num("height"), m.alto);
    // La línea base queda dentro del marco y el texto empieza en él.
    EXPECT_GT(textos[0]->num("y"), c.y);
    EXPECT_LE(textos[0]->num("y"), c.y + m.alto);
    EXPECT_GE(textos[0]->num("x"), c.x);
    EXPECT_LT(textos[0]->num("x"), c.x + 5);
  }
}

TEST(SvgGeometria, ElMandoDelDeslizadorVaDondeDiceSuValor) {
  ui::Vista raiz(ui::Marco{0, 0, 200, 100});
  auto* s = poner<ui::Deslizador>(raiz, 4, ui::Marco{20, 10, 120, 20});
  // A range that starts below zero shows that the position comes from (value - minimum) / (maximum
  // - minimum), not from the value alone: 1 is the midpoint here, (1 + 1) / 4 = 0.5.
  s->ponerMinimo(-1);
  s->ponerMaximo(3);
  std::map<double, double> centro;
  for (double v : {-1.0, 1.0, 3.0}) {
    s->ponerValor(v);
    Dibujado d = dibujar(raiz);
    auto mandos = piezas(*d.raiz, 4, "circle");
    ASSERT_EQ(mandos.size(), 1u);
    centro[v] = mandos[0]->num("cx");
    EXPECT_EQ(mandos[0]->num("cy"), 80);  // 100 - 10 - 20 / 2
    // The whole circle, not just its centre, has to stay within the frame, which runs from x = 20
    // to x = 140. At the ends the centre therefore stops at least one radius short of the edge.
    EXPECT_GE(centro[v] - mandos[0]->num("r"), 20);
    EXPECT_LE(centro[v] + mandos[0]->num("r"), 140);
    auto pistas = piezas(*d.raiz, 4, "line");
    ASSERT_EQ(pistas.size(), 1u);
    EXPECT_EQ(pistas[0]->num("y1"), 80);
    EXPECT_GE(pistas[0]->num("x2") - pistas[0]->num("x1"), 100);
  }
  EXPECT_EQ(centro[1.0], 80);  // a medio camino
  EXPECT_LT(centro[-1.0], centro[1.0]);
  // The gap on the left at the minimum equals the gap on the right at the maximum, so the travel
  // is symmetrical whatever the radius is.
  EXPECT_EQ(centro[-1.0] - 20, 140 - centro[3.0]);
}

// ---------------------------------------------------------------------------------------------
// Cada clase de control.

TEST(SvgControles, UnaCasillaEsUnaCajaConSuMarcaSiEstaEncendidaYElTituloALaDerecha) {
  ui::Vista raiz(ui::Marco{0, 0, 300, 100});
  auto* si = boton(raiz, 10, ui::Marco{20, 60, 200, 18}, "Invertir", ui::Boton::Tipo::casilla);
  si->ponerEstado(1);
  boton(raiz, 11, ui::Marco{20, 30, 200, 18}, "Suave", ui::Boton::Tipo::casilla);
  Dibujado d = dibujar(raiz);
  for (int tag : {10, 11}) {
    SCOPED_TRACE(tag);
    auto cajas = piezas(*d.raiz, tag, "rect");
    auto titulos = piezas(*d.raiz, tag, "text");
    ASSERT_EQ(cajas.size(), 1u);
    ASSERT_EQ(titulos.size(), 1u);
    // The box is square and at most 16 wide although the frame is 200 by 18: it does not stretch
    // with the control, and the rest is left for the title.
    EXPECT_EQ(cajas[0]->num("width"), cajas[0]->num("height"));
    EXPECT_LE(cajas[0]->num("width"), 16);
    EXPECT_GE(cajas[0]->num("x"), 20);
    EXPECT_GT(titulos[0]->num("x"), cajas[0]->num("x") + cajas[0]->num("width"));
  }
  // The tick is the only path of a checkbox, so its presence or absence is what tells the two
  // states apart.
  EXPECT_EQ(piezas(*d.raiz, 10, "path").size(), 1u);
  EXPECT_THAT(piezas(*d.raiz, 11, "path"), IsEmpty());
  EXPECT_EQ(textoDe(*d.raiz, 10), "Invertir");
}

TEST(SvgControles, UnPulsadorRedondeadoEsUnaCapsulaConElTituloEnMedio) {
  ui::Vista raiz(ui::Marco{0, 0, 400, 100});
  boton(raiz, 12, ui::Marco{20, 50, 160, 32}, "Guardar");
  auto* chico = boton(raiz, 13, ui::Marco{200, 50, 160, 28}, "Elegir…");
  chico->ponerTamanoControl(ui::Boton::Tamano::pequeno);
  chico->ponerFuente(ui::fuenteSistema(11));
  Dibujado d = dibujar(raiz);
  std::map<int, double> altos;
  for (int tag : {12, 13}) {
    SCOPED_TRACE(tag);
    auto capsulas = piezas(*d.raiz, tag, "rect");
    auto titulos = piezas(*d.raiz, tag, "text");
    ASSERT_EQ(capsulas.size(), 1u);
    ASSERT_EQ(titulos.size(), 1u);
    altos[tag] = capsulas[0]->num("height");
    // A corner radius of half the height turns the short sides into semicircles, which makes the
    // capsule.
    EXPECT_EQ(capsulas[0]->num("rx"), altos[tag] / 2);
    EXPECT_EQ(titulos[0]->at("text-anchor"), "middle");
    // With a middle anchor, x is the centre of the text, so it must match the centre of the frame:
    // 20 + 160 / 2 = 100 and 200 + 160 / 2 = 280.
    EXPECT_EQ(titulos[0]->num("x"), tag == 12 ? 100 : 280);
  }
  EXPECT_LT(altos[13], altos[12]);
  EXPECT_EQ(piezas(*d.raiz, 13, "text")[0]->num("font-size"), 11);
  EXPECT_EQ(textoDe(*d.raiz, 13), "Elegir…");
}

TEST(SvgControles, UnEmergenteMuestraElItemElegidoYSuDobleFlecha) {
  ui::Vista raiz(ui::Marco{0, 0, 300, 100});
  auto* e = poner<ui::Emergente>(raiz, 14, ui::Marco{20, 40, 180, 26}, false);
  e->agregarItems({"Ninguna", "Mando", "Opción"});
  // Indices start at zero, so 2 is the third item. Choosing one other than the first shows that
  // the selection is drawn and not just the start of the list.
  e->seleccionarIndice(2);
  Dibujado d = dibujar(raiz);
  auto cajas = piezas(*d.raiz, 14, "rect");
  ASSERT_EQ(cajas.size(), 1u);
  EXPECT_GT(cajas[0]->num("rx"), 0);
  EXPECT_EQ(textoDe(*d.raiz, 14), "Opción");
  // Las flechas: dos triángulos cerrados a la derecha del título.
  auto caminos = piezas(*d.raiz, 14, "path");
  ASSERT_FALSE(caminos.empty());
  // The arrows are expected in the last path drawn. Each closed triangle ends in a Z, hence the
  // count of two.
  const std::string& flechas = caminos.back()->at("d");
  EXPECT_EQ(std::count(flechas.begin(), flechas.end(), 'Z'), 2);
  // Skips the command letter at the start and reads up to the end of the first number, which is
  // the x of the first point. This needs path data that begins with one letter followed by its
  // coordinate.
  double xFlecha = std::stod(flechas.substr(1));
  EXPECT_GT(xFlecha, piezas(*d.raiz, 14, "text")[0]->num("x") + 100);
}

// One row of the parameterised test. The name becomes part of the test name, so it must be unique
// and made of letters, digits or underscores. An empty weight means that no weight is expected in
// the document.
struct CasoEtiqueta {
  const char* nombre;
  ui::Fuente fuente;
  ui::Color color;
  std::string relleno, peso;
};

class SvgEtiquetas : public ::testing::TestWithParam<CasoEtiqueta> {};

TEST_P(SvgEtiquetas, ElTextoVaConSuColorTamanoYPeso) {
  const CasoEtiqueta& c = GetParam();
  ui::Vista raiz(ui::Marco{0, 0, 300, 100});
  auto* t = etiqueta(raiz, 20, ui::Marco{10, 10, 200, 17}, "Rueda");
  t->ponerFuente(c.fuente);
  t->ponerColorTexto(c.color);
  Dibujado d = dibujar(raiz);
  auto textos = piezas(*d.raiz, 20, "text");
  ASSERT_EQ(textos.size(), 1u);
  EXPECT_EQ(textos[0]->texto, "Rueda");
  EXPECT_EQ(textos[0]->at("fill"), c.relleno);
  EXPECT_EQ(textos[0]->num("font-size"), c.fuente.tamano);
  EXPECT_EQ(textos[0]->at("font-weight"), c.peso);
  EXPECT_EQ(piezas(*d.raiz, 20).size(), 1u);  // sin fondo ni bisel, sólo el texto
}

INSTANTIATE_TEST_SUITE_P(Svg, SvgEtiquetas,
                         ::testing::Values(CasoEtiqueta{"tituloDeGrupo", ui::fuenteNegrita(13),
                                                        ui::colorNegro, "#000000", "bold"},
                                           CasoEtiqueta{"aviso", ui::fuenteSistema(11),
                                                        ui::colorRojo, "#ff0000", ""},
                                           CasoEtiqueta{"estado", ui::fuenteSistema(11),
                                                        ui::colorGrisOscuro, "#555555", ""}),
                         [](const auto& caso) { return std::string(caso.param.nombre); });

TEST(SvgControles, UnaEtiquetaVaciaNoDibujaNada) {
  ui::Vista raiz(ui::Marco{0, 0, 300, 100});
  etiqueta(raiz, 21, ui::Marco{10, 10, 200, 17}, "");
  Dibujado d = dibujar(raiz);
  EXPECT_THAT(piezas(*d.raiz, 21), IsEmpty());
}

TEST(SvgControles, UnTextoLargoSePartePorPalabrasYLoQueNoCabeSeCorta) {
  ui::Vista raiz(ui::Marco{0, 0, 500, 100});
  const std::string aviso =
      "El agente no está en marcha: los cambios se guardan y se aplicarán cuando arranque.";
  // The same text goes into two frames: one 40 high, with room for two lines, and one 17 high and
  // much narrower, with room for one.
  etiqueta(raiz, 22, ui::Marco{10, 10, 320, 40}, aviso);
  etiqueta(raiz, 23, ui::Marco{10, 60, 120, 17}, aviso);
  Dibujado d = dibujar(raiz);
  auto lineas = piezas(*d.raiz, 22, "text");
  ASSERT_EQ(lineas.size(), 2u);
  // The break consumes the space between two words, so putting one back must give the original
  // text, with nothing lost or repeated.
  EXPECT_EQ(lineas[0]->texto + " " + lineas[1]->texto, aviso);
  EXPECT_LT(lineas[0]->num("y"), lineas[1]->num("y"));
  EXPECT_LE(lineas[1]->num("y"), 90);  // el fondo del marco: 100 - 10
  // En un marco de una línea no se parte: sigue entero aunque se salga.
  ASSERT_EQ(piezas(*d.raiz, 23, "text").size(), 1u);
  EXPECT_EQ(textoDe(*d.raiz, 23), aviso);
}

TEST(SvgControles, LasLineasQueNoCabenNoSeDibujan) {
  ui::Vista raiz(ui::Marco{0, 0, 500, 100});
  // The newlines force three lines whatever the width, but a height of 34 holds two. The second
  // one ends in an ellipsis to show that text is missing, and the third leaves no trace.
  etiqueta(raiz, 24, ui::Marco{10, 10, 300, 34}, "uno\ndos\ntres");
  Dibujado d = dibujar(raiz);
  auto lineas = piezas(*d.raiz, 24, "text");
  ASSERT_EQ(lineas.size(), 2u);
  EXPECT_EQ(lineas[0]->texto, "uno");
  EXPECT_EQ(lineas[1]->texto, "dos\u2026");
}

TEST(SvgControles, CadaPiezaLlevaLaEtiquetaDeSuControlYSoloSiNoEsCero) {
  ui::Vista raiz(ui::Marco{0, 0, 300, 100});
  boton(raiz, 30, ui::Marco{10, 10, 120, 18}, "Con", ui::Boton::Tipo::casilla)->ponerEstado(1);
  boton(raiz, 0, ui::Marco{10, 40, 120, 18}, "Sin", ui::Boton::Tipo::casilla)->ponerEstado(1);
  Dibujado d = dibujar(raiz);
  std::vector<std::string> grupos;
  for (const Nodo* n : todos(*d.raiz)) {
    if (n->nombre != "g") continue;
    grupos.push_back(n->tiene("data-etiqueta") ? n->at("data-etiqueta") : "sin");
    for (const Nodo* p : todos(*n)) {
      // Presence and value are compared separately, so a missing tag is not confused with an empty
      // one. For the control with tag 0, neither the group nor its pieces may carry the attribute.
      EXPECT_EQ(p->tiene("data-etiqueta"), n->tiene("data-etiqueta"));
      EXPECT_EQ(p->at("data-etiqueta"), n->at("data-etiqueta"));
    }
  }
  EXPECT_THAT(grupos, ::testing::ElementsAre("30", "sin"));
  EXPECT_EQ(piezas(*d.raiz, 30).size(), 3u);  // caja, marca y título
}

// ---------------------------------------------------------------------------------------------
// Textos.

TEST(SvgTextos, EscapaLoQueElXmlReserva) {
  ui::Vista raiz(ui::Marco{0, 0, 300, 100});
  // Holds the five characters that XML gives a special meaning: less than, greater than, ampersand
  // and both quotes.
  const std::string raro = "a < b && c > \"d\" 'e'";
  etiqueta(raiz, 1, ui::Marco{10, 70, 280, 17}, raro);
  boton(raiz, 2, ui::Marco{10, 40, 200, 32}, "<Guardar & salir>");
  auto* e = poner<ui::Emergente>(raiz, 3, ui::Marco{10, 10, 200, 26}, false);
  e->agregarItem("x&y");
  Dibujado d = dibujar(raiz);
  // First the raw document is searched for the unescaped text, then the parsed one is read.
  // Parsing undoes the escaping, so equality there shows that nothing was escaped twice or
  // dropped.
  EXPECT_EQ(d.texto.find("a < b"), std::string::npos);
  EXPECT_EQ(d.texto.find("x&y"), std::string::npos);
  EXPECT_EQ(textoDe(*d.raiz, 1), raro);
  EXPECT_EQ(textoDe(*d.raiz, 2), "<Guardar & salir>");
  EXPECT_EQ(textoDe(*d.raiz, 3), "x&y");
}

TEST(SvgTextos, ConservaElUtf8YSustituyeLoQueNoLoEs) {
  ui::Vista raiz(ui::Marco{0, 0, 300, 100});
  const std::string teclas = "⌃ ⌥ ⌘ ⇧ … «ñ»";
  etiqueta(raiz, 1, ui::Marco{10, 70, 280, 17}, teclas);
  // The literal is split because a hexadecimal escape swallows every hex digit after it, and b and
  // c are hex digits. The byte FF gives one replacement character, the control character 01
  // disappears, and the unfinished sequence E2 8C gives two, one per byte.
  etiqueta(raiz, 2, ui::Marco{10, 40, 280, 17},
           "a\xFF"
           "b\x01"
           "c\xE2\x8C");
  Dibujado d = dibujar(raiz);
  // The symbols must appear as they are in the raw text, not as numeric references, which the
  // parsed tree could not tell apart.
  EXPECT_NE(d.texto.find(teclas), std::string::npos);
  EXPECT_EQ(textoDe(*d.raiz, 1), teclas);
  // Que libxml2 lo haya leído ya dice que todo el documento es UTF-8 válido.
  EXPECT_EQ(textoDe(*d.raiz, 2),
            "a\uFFFD"
            "bc\uFFFD\uFFFD");
}

// ---------------------------------------------------------------------------------------------
// Lo oculto y lo apagado.

struct SvgOcultas : ::testing::Test {
  // Covers both ways of being hidden: 40 is hidden itself, while 41 is visible but sits in a
  // hidden group. 42 is the visible control that must stay the same in both modes.
  SvgOcultas() {
    etiqueta(raiz, 40, ui::Marco{10, 70, 200, 17}, "Aviso oculto")->ponerOculta(true);
    auto* grupo = poner<ui::Vista>(raiz, 0, ui::Marco{0, 0, 300, 60});
    grupo->ponerOculta(true);
    boton(*grupo, 41, ui::Marco{10, 10, 150, 18}, "Dentro de lo oculto", ui::Boton::Tipo::casilla);
    boton(raiz, 42, ui::Marco{10, 70, 200, 32}, "Elegir…");
  }
  // Las líneas del documento que dibujan la vista con esa etiqueta.
  static std::vector<std::string> lineasDe(const std::string& doc, int etiqueta) {
    std::vector<std::string> salida;
    std::istringstream in(doc);
    // The closing quote is part of the mark; without it, searching for tag 4 would also match 40,
    // 41 and 42.
    const std::string marca = "data-etiqueta=\"" + std::to_string(etiqueta) + "\"";
    for (std::string l; std::getline(in, l);) {
      if (l.find(marca) != std::string::npos) salida.push_back(l);
    }
    return salida;
  }
  ui::Vista raiz{ui::Marco{0, 0, 300, 100}};
};

TEST_F(SvgOcultas, LoOcultoYLoQueEstaDentroNoSeDibujan) {
  Dibujado d = dibujar(raiz);
  EXPECT_THAT(piezas(*d.raiz, 40), IsEmpty());
  EXPECT_THAT(piezas(*d.raiz, 41), IsEmpty());
  // Both hidden texts contain this word, so the search also catches text drawn without its tag,
  // which piezas would not find.
  EXPECT_EQ(d.texto.find("oculto"), std::string::npos);
  EXPECT_EQ(textoDe(*d.raiz, 42), "Elegir…");
}

TEST_F(SvgOcultas, SiSePidenSeVenDiscontinuasYDesvaidasConSuTexto) {
  Dibujado d = dibujar(raiz, true);
  for (int tag : {40, 41}) {
    SCOPED_TRACE(tag);
    auto contornos = piezas(*d.raiz, tag, "rect");
    ASSERT_EQ(contornos.size(), 1u);
    EXPECT_TRUE(contornos[0]->tiene("stroke-dasharray"));
    EXPECT_LT(opacidad(contornos[0]), 1);
  }
  EXPECT_EQ(textoDe(*d.raiz, 40), "Aviso oculto");
  EXPECT_EQ(textoDe(*d.raiz, 41), "Dentro de lo oculto");
  // Lo visible no cambia.
  EXPECT_EQ(lineasDe(d.texto, 42), lineasDe(sim::dibujarSvg(raiz), 42));
  for (const Nodo* p : piezas(*d.raiz, 42)) {
    EXPECT_FALSE(p->tiene("stroke-dasharray"));
    EXPECT_EQ(opacidad(p), 1);
  }
}

TEST(SvgApagados, UnControlApagadoSeDibujaEnGris) {
  ui::Vista raiz(ui::Marco{0, 0, 400, 200});
  std::vector<ui::Control*> controles{
      boton(raiz, 1, ui::Marco{10, 150, 150, 18}, "Casilla", ui::Boton::Tipo::casilla),
      boton(raiz, 2, ui::Marco{10, 110, 150, 32}, "Pulsador"),
      poner<ui::Deslizador>(raiz, 3, ui::Marco{10, 80, 150, 20}),
      poner<ui::Emergente>(raiz, 4, ui::Marco{10, 40, 150, 26}, false),
      etiqueta(raiz, 5, ui::Marco{10, 10, 150, 17}, "Etiqueta"),
  };
  // The cast is valid because position 3 was created just above as an Emergente; reordering the
  // list would break it. Tags run one ahead of positions.
  static_cast<ui::Emergente*>(controles[3])->agregarItem("Uno");
  for (bool apagado : {false, true}) {
    for (ui::Control* c : controles) c->ponerHabilitado(!apagado);
    Dibujado d = dibujar(raiz);
    for (int tag = 1; tag <= 5; ++tag) {
      SCOPED_TRACE(std::to_string(tag) + (apagado ? " apagado" : " encendido"));
      auto ps = piezas(*d.raiz, tag);
      // Without this check, a control that drew nothing would pass, because the loop over its
      // pieces would have nothing to compare.
      ASSERT_FALSE(ps.empty());
      // The product over all ancestors must be 0.4, so the fading has to be applied once: on both
      // the group and the piece it would give 0.4 * 0.4 = 0.16.
      for (const Nodo* p : ps) EXPECT_DOUBLE_EQ(opacidad(p), apagado ? 0.4 : 1.0);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// El documento.

// Algo parecido al panel: de todo, con textos difíciles, oculto y apagado.
std::unique_ptr<ui::Vista> panelDePrueba() {
  auto raiz = std::make_unique<ui::Vista>(ui::Marco{0, 0, 595, 300});
  etiqueta(*raiz, 1, ui::Marco{20, 270, 200, 17}, "Rueda")->ponerFuente(ui::fuenteNegrita(13));
  boton(*raiz, 2, ui::Marco{20, 240, 300, 18}, "Invertir <&> \"'", ui::Boton::Tipo::casilla);
  auto* s = poner<ui::Deslizador>(*raiz, 3, ui::Marco{20, 210, 200, 20});
  s->ponerValor(0.7);
  auto* e = poner<ui::Emergente>(*raiz, 4, ui::Marco{20, 170, 200, 26}, false);
  e->agregarItems({"⌃ Control", "⌥ Opción"});
  e->agregarSeparador();
  e->agregarItem("⌘ Comando");
  auto* d = poner<ui::Emergente>(*raiz, 5, ui::Marco{240, 170, 200, 26}, true);
  d->agregarItems({"Acciones", "Otra"});
  // The control character 02 is not allowed in XML 1.0 even when escaped. As this label is hidden,
  // it puts the document to the test just when hidden views are requested.
  etiqueta(*raiz, 6, ui::Marco{20, 130, 400, 30}, "Aviso\x02 rojo")->ponerOculta(true);
  boton(*raiz, 7, ui::Marco{20, 90, 160, 32}, "Desinstalar…")->ponerHabilitado(false);
  // Taller than wide, unlike the other sliders, so the vertical form is drawn too.
  auto* vertical = poner<ui::Deslizador>(*raiz, 8, ui::Marco{500, 20, 20, 200});
  vertical->ponerValor(1);
  // With its bezel on, an empty label has a frame to draw but no text.
  etiqueta(*raiz, 9, ui::Marco{20, 10, 500, 17}, "")->ponerBisel(true);
  return raiz;
}

TEST(SvgDocumento, UnPanelEnteroEsUnSvgBienFormado) {
  auto raiz = panelDePrueba();
  for (bool ocultas : {false, true}) {
    SCOPED_TRACE(ocultas ? "con ocultas" : "sin ocultas");
    std::unique_ptr<Nodo> n;
    // The pointer is declared outside and assigned inside the macro, so the tree survives for the
    // checks that follow.
    ASSERT_NO_THROW(n = leerXml(sim::dibujarSvg(*raiz, ocultas)));
    EXPECT_EQ(n->nombre, "svg");
    EXPECT_EQ(n->espacio, "http://www.w3.org/2000/svg");
    EXPECT_EQ(n->at("viewBox"), "0 0 595 300");
    EXPECT_THAT(n->at("font-family"), ::testing::EndsWith("sans-serif"));
  }
}

// Lo que la lectura ha de rechazar, para que «bien formado» diga algo.
const char* const malFormados[] = {
    "<a><b></a></b>",   "<a x=1/>",     "<a>&foo;</a>", "<a>x < y</a>", "<a/><b/>",
    "<a x='1' x='2'/>", "<a>a\xC3</a>", "<a>\xFF</a>",  "<a>\x01</a>",
};

TEST(SvgDocumento, LaLecturaRechazaLoMalFormadoYResuelveLasEntidades) {
  // Each sample breaks one rule: crossed tags, an unquoted value, an undefined entity, a bare less
  // than sign, two roots, a repeated attribute, a truncated UTF-8 sequence, an invalid byte and a
  // control character. The sample is printed on failure to show which one got through.
  for (const char* m : malFormados) EXPECT_THROW(leerXml(m), Malformado) << m;
  std::unique_ptr<Nodo> n;
  ASSERT_NO_THROW(n = leerXml("<?xml version=\"1.0\"?>\n<a x=\"&lt;\"><b/>t&amp;</a>\n"));
  EXPECT_EQ(n->at("x"), "<");
  EXPECT_EQ(n->texto, "t&");
  ASSERT_EQ(n->hijos.size(), 1u);
  // The link to the parent is what opacidad climbs, so it must point to the very node that owns
  // the child.
  EXPECT_EQ(n->hijos[0]->padre, n.get());
}

TEST(SvgDocumento, GuardarEscribeElMismoDocumentoYFallaDondeNoPuede) {
  auto raiz = panelDePrueba();
  pruebas::CarpetaTemporal carpeta;
  auto ruta = carpeta.ruta() / "sub" / "panel.svg";
  // The test does not create the folder sub, so saving has to do it. This is fatal on failure
  // because the last check needs the file to exist: it uses its path as if it were a folder, which
  // must make saving return false.
  ASSERT_TRUE(sim::guardarSvg(*raiz, ruta, true));
  EXPECT_EQ(pruebas::leerBytes(ruta), sim::dibujarSvg(*raiz, true));
  // Bajo un archivo no puede haber nada.
  EXPECT_FALSE(sim::guardarSvg(*raiz, ruta / "otro.svg"));
}

}  // namespace
