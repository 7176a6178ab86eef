// La vista del panel: los 63 controles en su orden, con su clase, marco, texto y acción; los
// menús de acciones y el de modo; el grabador y "Elegir…" compartiendo marco.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "mundo/anfitrion.h"
#include "mundo/usuario.h"
#include "pane/controles.h"
#include "soporte/ayudas_panel.h"

namespace {

using namespace plataforma::ui;
using panel::VadriloPane;
using pruebas::ConPanel;

// Compares the panel's view, control by control, with a list written by hand, then probes fonts,
// slider ranges, menus, shared frames, the drawing and the identifiers. The main test builds a
// bare panel and matches its subviews by position against controlesEsperados, so order matters as
// much as content. claseDe and textoDe reduce each real view to the terms of that list. Texts are
// captured before the saved values are loaded, because loading fills in the labels that start out
// empty. The other tests load a complete panel inside a simulated world, some with preferences
// stored beforehand.
enum class K { etiqueta, casilla, deslizador, emergente, pulsador, grabador };

// One row of the expected list. An empty texto stands both for a label that is created blank and
// for a slider or menu, since textoDe returns "" for those. A null accion means no action is
// expected, except on recorders, where the test looks at the target instead.
struct Esperado {
  K clase;
  Marco marco;
  const char* texto;
  Selector accion;
};

// Every checkbox, slider and popup in the list expects this same selector, so a control wired to
// another method shows up as a mismatch.
Selector cambio() {
  return selector(&VadriloPane::cambio);
}

// Builds the list in subview order: 21 fixed entries, 5 curve rows of 3, the "Botones" heading, 4
// button rows of 5 and 6 at the foot, which makes 21 + 15 + 1 + 20 + 6 = 63. Inserting a control
// shifts all later positions, including the fixed indices used in FuentesColoresYAjustesDelPie.
std::vector<Esperado> controlesEsperados() {
  std::vector<Esperado> r = {
      {K::etiqueta, {20, 760, 300, 20}, "Rueda", nullptr},
      {K::casilla,
       {36, 732, 520, 20},
       "Invertir el sentido vertical (como en los Mac actuales)",
       cambio()},
      {K::casilla, {36, 708, 520, 20}, "Invertir el sentido horizontal", cambio()},
      {K::etiqueta, {36, 676, 110, 20}, "Desplazamiento:", nullptr},
      {K::emergente, {150, 672, 200, 26}, "", cambio()},
      {K::etiqueta, {56, 642, 130, 20}, "Líneas por paso:", nullptr},
      {K::deslizador, {190, 642, 280, 22}, "", cambio()},
      {K::etiqueta, {480, 642, 90, 20}, "", nullptr},
      {K::etiqueta, {56, 614, 130, 20}, "Suave, distancia:", nullptr},
      {K::deslizador, {190, 614, 280, 22}, "", cambio()},
      {K::etiqueta, {480, 614, 90, 20}, "", nullptr},
      {K::etiqueta, {56, 586, 130, 20}, "Suave, duración:", nullptr},
      {K::deslizador, {190, 586, 280, 22}, "", cambio()},
      {K::etiqueta, {480, 586, 90, 20}, "", nullptr},
      {K::etiqueta, {20, 546, 300, 20}, "Puntero", nullptr},
      {K::casilla,
       {36, 518, 540, 20},
       "Ajustar el puntero desde aquí (si no, manda el panel Teclado y ratón)",
       cambio()},
      {K::etiqueta, {56, 488, 130, 20}, "Velocidad:", nullptr},
      {K::deslizador, {190, 488, 280, 22}, "", cambio()},
      {K::etiqueta, {480, 488, 100, 20}, "", nullptr},
      {K::casilla, {186, 462, 360, 20}, "Sin aceleración (movimiento lineal)", cambio()},
      {K::casilla,
       {36, 432, 540, 20},
       "Curva propia (sustituye a la velocidad y la aceleración del sistema)",
       cambio()},
  };
  const char* curva[] = {"Sensibilidad:", "Aceleración:", "Umbral:", "Exponente:", "Tope:"};
  for (int k = 0; k < 5; ++k) {
    // Rows go down in steps of 26: k = 0 gives 406 and k = 4 gives 302, which leaves the "Botones"
    // heading below them at 262.
    double y = 406 - 26 * k;
    r.push_back({K::etiqueta, {56, y, 130, 20}, curva[k], nullptr});
    r.push_back({K::deslizador, {190, y, 280, 22}, "", cambio()});
    r.push_back({K::etiqueta, {480, y, 110, 20}, "", nullptr});
  }
  r.push_back({K::etiqueta, {20, 262, 300, 20}, "Botones", nullptr});
  const char* filas[] = {"Derecho:", "Central (rueda):", "Botón 4:", "Botón 5:"};
  for (int n = 1; n <= 4; ++n) {
    // Row 1 has its label at 232 and its controls at 228; row 4 has them at 136 and 132. The 4
    // points of difference centre a 28-high button on a 20-high label: 228 + 14 = 232 + 10 = 242.
    double yl = 232 - 32 * (n - 1), yp = yl - 4;
    r.push_back({K::etiqueta, {36, yl, 110, 20}, filas[n - 1], nullptr});
    r.push_back({K::emergente, {150, yp, 230, 26}, "", cambio()});
    // Recorder and "Elegir…" take the same frame but remain two subviews, so both count towards
    // the 63 and their relative order is checked.
    r.push_back({K::grabador, {386, yp, 120, 28}, "Grabar atajo", nullptr});
    r.push_back({K::pulsador, {386, yp, 120, 28}, "Elegir…", selector(&VadriloPane::elegir)});
    r.push_back({K::etiqueta, {508, yl, 85, 20}, "", nullptr});
  }
  r.push_back({K::etiqueta,
               {20, 84, 420, 30},
               "Sin ratón: ⌃ Ctrl + ⌥ Opción + ⌘ Cmd + ⇧ Mayúsculas a la vez quitan la curva y el "
               "control del puntero.",
               nullptr});
  r.push_back({K::pulsador,
               {440, 84, 145, 30},
               "Restablecer puntero",
               selector(&VadriloPane::restablecer)});
  r.push_back({K::etiqueta, {20, 40, 420, 34}, "", nullptr});
  r.push_back({K::pulsador, {440, 40, 145, 30}, "Guardar", selector(&VadriloPane::guardarCambios)});
  r.push_back({K::etiqueta, {20, 8, 450, 20}, "", nullptr});
  r.push_back(
      {K::pulsador, {475, 4, 110, 26}, "Desinstalar…", selector(&VadriloPane::desinstalar)});
  return r;
}

// Turns a view into the test's own kind. Labels, sliders and popups are told apart by clase();
// whatever is left must be a button, because the final cast is unchecked.
K claseDe(const Vista& v) {
  switch (v.clase()) {
    case Vista::Clase::etiqueta:
      return K::etiqueta;
    case Vista::Clase::deslizador:
      return K::deslizador;
    case Vista::Clase::emergente:
      return K::emergente;
    default:
      break;
  }
  // Has to come before the Boton cast: a recorder is also a button, and would otherwise be
  // reported as a checkbox or a push button.
  if (dynamic_cast<const panel::VDRGrabador*>(&v) != nullptr) return K::grabador;
  const auto& b = static_cast<const Boton&>(v);
  return b.tipo() == Boton::Tipo::casilla ? K::casilla : K::pulsador;
}

// Only labels and buttons give a text. Sliders and menus yield "", so a menu's selected title is
// not compared here.
std::string textoDe(const Vista& v) {
  if (v.clase() == Vista::Clase::etiqueta) return static_cast<const CampoTexto&>(v).texto();
  if (v.clase() == Vista::Clase::boton) return static_cast<const Boton&>(v).titulo();
  return "";
}

// El estado antes de cargar los valores: un panel que mira al llegar a mainViewDidLoad.
class PanelQueMira : public VadriloPane {
 public:
  // Records the state first and calls the base method last; the other way round, textos would hold
  // loaded values and the blank labels would no longer match.
  void mainViewDidLoad() override {
    avisoOculto = aviso->oculta();
    guardarHabilitado = guardarBtn->habilitado();
    for (const auto& v : mainView()->subvistas()) textos.push_back(textoDe(*v));
    VadriloPane::mainViewDidLoad();
  }
  // Both start as the opposite of what the test expects (hidden notice, disabled button), so the
  // checks fail if mainViewDidLoad never runs.
  bool avisoOculto = false, guardarHabilitado = true;
  std::vector<std::string> textos;  // tal como se crearon, antes de cargar los valores
};

TEST(PanelVista, LosControlesEnSuOrdenConClaseMarcoTextoYAccion) {
  // Un panel recién hecho, sin cargar sus valores: los títulos tal como se crearon.
  sim::Mundo mundo;
  int anfitrion = mundo.crearProceso("System Preferences");
  // The panel is created, inspected and destroyed inside the host process's context. An ASSERT
  // that fails here leaves only this lambda.
  mundo.en(anfitrion, [&] {
    PanelQueMira p;
    p.loadMainView();
    EXPECT_TRUE(p.avisoOculto);
    EXPECT_FALSE(p.guardarHabilitado);
    EXPECT_EQ(p.mainView()->marco(), (Marco{0, 0, 595, 800}));
    auto esperados = controlesEsperados();
    const auto& hechos = p.mainView()->subvistas();
    // Both sizes are asserted before the loop because it uses one index for hechos, esperados and
    // textos.
    ASSERT_EQ(hechos.size(), 63u);
    ASSERT_EQ(esperados.size(), 63u);
    for (std::size_t i = 0; i < hechos.size(); ++i) {
      const Vista& v = *hechos[i];
      const Esperado& e = esperados[i];
      // Failure messages count from 1, so "control 15" is index 14, the "Puntero" heading.
      SCOPED_TRACE("control " + std::to_string(i + 1));
      EXPECT_EQ(claseDe(v), e.clase);
      EXPECT_EQ(v.marco(), e.marco);
      EXPECT_EQ(p.textos[i], e.texto);
      // Labels go through this cast too: every subview has to be a Control, and a label's action
      // is expected to be null.
      const auto& c = static_cast<const Control&>(v);
      if (e.clase == K::grabador) {
        EXPECT_EQ(c.objetivo(), &v);  // se manda empezar a sí mismo
      } else {
        EXPECT_EQ(c.accion(), e.accion);
        if (e.accion != nullptr) {
          EXPECT_EQ(c.objetivo(), &p);
        }
      }
      if (e.clase == K::deslizador) {
        EXPECT_TRUE(static_cast<const Deslizador&>(v).continuo());
      }
      if (e.clase == K::etiqueta) {
        const auto& t = static_cast<const CampoTexto&>(v);
        EXPECT_FALSE(t.conBisel() || t.editable() || t.seleccionable() || t.dibujaFondo());
      }
    }
  });
}

TEST(PanelVista, FuentesColoresYAjustesDelPie) {
  ConPanel c;
  VadriloPane& p = c.cargar();
  const auto& v = p.mainView()->subvistas();
  // Positions of the three section headings: "Rueda" (0), "Puntero" (14) and "Botones" (36).
  for (int i : {0, 14, 36})
    EXPECT_EQ(static_cast<const Control&>(*v[i]).fuente(), fuenteNegrita(13));
  // The small print at the foot: the "Sin ratón" note (57), the last label (61) and "Desinstalar…"
  // (62).
  for (int i : {57, 61, 62})
    EXPECT_EQ(static_cast<const Control&>(*v[i]).fuente(), fuenteSistema(11));
  for (int n = 1; n <= 4; ++n) EXPECT_EQ(p.detalle[n]->fuente(), fuenteSistema(11));
  EXPECT_EQ(p.aviso->colorTexto(), colorRojo);
  EXPECT_EQ(p.estado->colorTexto(), colorGrisOscuro);
  const auto& desinstalar = static_cast<const Boton&>(*v[62]);
  EXPECT_EQ(desinstalar.tamanoControl(), Boton::Tamano::pequeno);
  for (const Boton* b :
       std::initializer_list<const Boton*>{p.restablecerBtn, p.guardarBtn, &desinstalar}) {
    EXPECT_EQ(b->bisel(), Boton::Bisel::redondeado);
  }
  // Los intervalos de los deslizadores son los recortes del agente.
  struct {
    const Deslizador* d;
    double min, max;
  } rangos[] = {{p.lineas, 1, 12},     {p.pixeles, 10, 200}, {p.duracion, 60, 500},
                {p.velocidad, 0.2, 6}, {p.cSens, 0.2, 4},    {p.cAcel, 0, 2},
                {p.cUmbral, 0, 10},    {p.cExp, 1, 3},       {p.cTope, 1, 10}};
  // The doubles are compared exactly, so a limit such as 0.2 must be the very same double as the
  // literal, not just close to it.
  for (const auto& r : rangos) {
    EXPECT_EQ(r.d->minimo(), r.min);
    EXPECT_EQ(r.d->maximo(), r.max);
  }
}

TEST(PanelVista, CadaMenuDeAccionesTiene13ItemsY4SeparadoresEnSuOrden) {
  ConPanel c;
  VadriloPane& p = c.cargar();
  // Pairs of tag and title, where -1 marks a separator. Tags do not follow positions: "Doble clic"
  // has tag 12 but sits at index 5, and that pushes tag 4 to index 7. Code that needs an action's
  // number must therefore use the tag, not the index.
  const std::vector<std::pair<int, std::string>> orden = {{0, "Normal"},
                                                          {-1, ""},
                                                          {1, "Clic izquierdo"},
                                                          {2, "Clic derecho"},
                                                          {3, "Clic central"},
                                                          {12, "Doble clic"},
                                                          {-1, ""},
                                                          {4, "Atrás (Cmd-←)"},
                                                          {5, "Adelante (Cmd-→)"},
                                                          {-1, ""},
                                                          {6, "Exposé: todas las ventanas"},
                                                          {7, "Exposé: ventanas de la aplicación"},
                                                          {8, "Mostrar el escritorio"},
                                                          {9, "Dashboard"},
                                                          {-1, ""},
                                                          {10, "Atajo de teclado"},
                                                          {11, "Abrir una aplicación"}};
  for (int n = 1; n <= 4; ++n) {
    Emergente& m = *p.accion[n];
    EXPECT_EQ(m.etiqueta(), n);
    EXPECT_FALSE(m.desplegable());
    // 13 items plus 4 separators. Asserted, since the loop below indexes items() using the length
    // of orden.
    ASSERT_EQ(m.items().size(), 17u);
    for (std::size_t i = 0; i < orden.size(); ++i) {
      const auto& item = m.items()[i];
      EXPECT_EQ(item.separador, orden[i].first < 0) << i;
      if (!item.separador) {
        EXPECT_EQ(item.etiqueta, orden[i].first);
        EXPECT_EQ(item.titulo, orden[i].second);
      }
    }
    // Selects every code from 0 to 12 by tag and reads it back, so a stored code can be turned
    // into a selection and a selection into a code.
    for (int codigo = 0; codigo <= 12; ++codigo) {
      ASSERT_TRUE(m.seleccionarEtiqueta(codigo));
      EXPECT_EQ(m.etiquetaSeleccionada(), codigo);
    }
    // Menu, recorder and "Elegir…" of a row all carry the row number as their tag, which tells the
    // rows apart although they share selectors.
    EXPECT_EQ(p.grabador[n]->etiqueta(), n);
    EXPECT_EQ(p.elegirApp[n]->etiqueta(), n);
  }
  // Slot 0 stays empty so that the arrays can be indexed directly by row number, 1 to 4.
  EXPECT_EQ(p.accion[0], nullptr);  // nada para el índice 0
  EXPECT_EQ(p.grabador[0], nullptr);
}

TEST(PanelVista, ElMenuDeModoNoLlevaEtiquetasYSuIndiceEsElModo) {
  ConPanel c;
  VadriloPane& p = c.cargar();
  ASSERT_EQ(p.modo->items().size(), 3u);
  const char* titulos[] = {"Del sistema", "Por líneas", "Suave"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(p.modo->items()[i].titulo, titulos[i]);
    // With every tag at 0, a tag cannot tell the modes apart; only the index can. This is the
    // reverse of the action menus.
    EXPECT_EQ(p.modo->items()[i].etiqueta, 0);
  }
  // With nothing saved, the default is index 2, "Suave".
  EXPECT_EQ(p.modo->indiceSeleccionado(), 2);
}

TEST(PanelVista, GrabadorYElegirCompartenMarcoYComoMuchoSeVeUno) {
  ConPanel c;
  // Stored before cargar() so that the panel finds them when it loads. Code 10 ("Atajo de
  // teclado") should reveal the recorder in row 1, and code 11 ("Abrir una aplicación") the button
  // in row 2.
  c.guardar({{"Boton1Accion", plataforma::Valor::entero(10)},
             {"Boton2Accion", plataforma::Valor::entero(11)}});
  VadriloPane& p = c.cargar();
  for (int n = 1; n <= 4; ++n) {
    EXPECT_EQ(p.grabador[n]->marco(), p.elegirApp[n]->marco());
    // Adds up the visible controls of the row: row 1 gives 1 + 0, row 3 gives 0 + 0, and 2 would
    // mean one drawn over the other.
    EXPECT_LE(int(!p.grabador[n]->oculta()) + int(!p.elegirApp[n]->oculta()), 1);
  }
  EXPECT_FALSE(p.grabador[1]->oculta());
  EXPECT_FALSE(p.elegirApp[2]->oculta());
  EXPECT_TRUE(p.grabador[3]->oculta() && p.elegirApp[3]->oculta());
}

}  // namespace

namespace {

TEST(PanelVista, ElAnfitrionPideLaVistaUnaSolaVez) {
  sim::Mundo mundo;
  // Here the host gets a factory instead of an installed package. Being declared after mundo, it
  // is destroyed before the world it refers to.
  sim::Anfitrion anfitrion(mundo, [] { return std::make_unique<panel::VadriloPane>(); });
  anfitrion.seleccionar();
  anfitrion.seleccionar();
  EXPECT_EQ(anfitrion.vistasPedidas(), 1);
  ASSERT_NE(anfitrion.panel()->mainView(), nullptr);
  EXPECT_EQ(anfitrion.panel()->mainView()->subvistas().size(), 63u);
  // Compared with an optional holding true, so neither an empty answer nor false passes.
  EXPECT_EQ(anfitrion.dejar(), std::optional<bool>(true));
}

}  // namespace

#include "mundo/svg.h"

namespace {

// El dibujo de la vista por defecto, para que una persona lo mire: queda junto a las pruebas.
TEST(PanelVista, ElDibujoDeLaVistaPorDefecto) {
  ConPanel c;
  VadriloPane& p = c.cargar();
  std::string svg = sim::dibujarSvg(*p.mainView());
  for (const char* texto : {"Rueda", "Puntero", "Botones", "Suave", "Normal", "160 ms",
                            "Restablecer puntero", "Guardar", "Desinstalar…", "× 6.0 máx."}) {
    EXPECT_NE(svg.find(texto), std::string::npos) << texto;
  }
  // Lo oculto no se dibuja: ni el aviso ni los botones de fila de las acciones sin ellos.
  EXPECT_EQ(svg.find("Grabar atajo"), std::string::npos);
  // With the default actions no row needs its button, so neither title may appear in the drawing,
  // even though all eight buttons exist as subviews.
  EXPECT_EQ(svg.find("Elegir…"), std::string::npos);
  EXPECT_TRUE(sim::guardarSvg(*p.mainView(), "panel-por-defecto.svg"));
  EXPECT_TRUE(sim::guardarSvg(*p.mainView(), "panel-por-defecto-con-ocultos.svg", true));
}

// Cada control que el panel dice tener por su identificador está en la vista, con la clase que
// dice y en el campo de ese nombre; ningún otro control lleva identificador.
TEST(VistaIdentificadores, CadaControlConNombreEsElDeSuCampo) {
  ConPanel c;
  VadriloPane& p = c.cargar();
  Vista& raiz = *p.mainView();
  std::size_t conNombre = 0;
  // Adds 1 for each view with a non-empty identifier. An equal count, together with the loop
  // finding every entry of the table, rules out extra named controls as long as the table's names
  // are distinct.
  for (Vista* v : sim::enOrden(raiz)) conNombre += !v->identificador().empty();
  EXPECT_EQ(conNombre, std::size(vadrilo::controlesConNombre));
  for (const auto& control : vadrilo::controlesConNombre) {
    SCOPED_TRACE(control.identificador);
    Vista* v = sim::buscarPorIdentificador(raiz, control.identificador);
    ASSERT_NE(v, nullptr);
    // Null for anything that is not a button, so only the checkbox and push button cases assert it
    // before using it.
    auto* boton = dynamic_cast<Boton*>(v);
    switch (control.tipo) {
      case vadrilo::TipoControl::casilla:
        ASSERT_NE(boton, nullptr);
        EXPECT_EQ(boton->tipo(), Boton::Tipo::casilla);
        break;
      case vadrilo::TipoControl::pulsador:
        ASSERT_NE(boton, nullptr);
        EXPECT_EQ(boton->tipo(), Boton::Tipo::pulsador);
        // A recorder would pass as a Boton, so a plain push button must also be shown not to be
        // one.
        EXPECT_EQ(dynamic_cast<panel::VDRGrabador*>(v), nullptr);
        break;
      case vadrilo::TipoControl::grabador:
        EXPECT_NE(dynamic_cast<panel::VDRGrabador*>(v), nullptr);
        break;
      case vadrilo::TipoControl::deslizador:
        EXPECT_EQ(v->clase(), Vista::Clase::deslizador);
        break;
      case vadrilo::TipoControl::menu:
        EXPECT_EQ(v->clase(), Vista::Clase::emergente);
        break;
      case vadrilo::TipoControl::texto:
        EXPECT_EQ(v->clase(), Vista::Clase::etiqueta);
        break;
    }
  }
  // The class check cannot notice two controls of the same kind with swapped names, so a sample is
  // tied to its fields. The digit is the array index: "accion3" is accion[3].
  const std::pair<const char*, Vista*> algunos[] = {
      {"invertirV", p.invertirV}, {"cTope", p.cTope},
      {"estado", p.estado},       {"aviso", p.aviso},
      {"accion3", p.accion[3]},   {"grabador4", p.grabador[4]},
      {"detalle1", p.detalle[1]}, {"elegirApp2", p.elegirApp[2]}};
  for (const auto& [nombre, campo] : algunos) {
    // Compares pointers: the view found must be the very object the field holds, not one like it.
    EXPECT_EQ(sim::buscarPorIdentificador(raiz, nombre), campo) << nombre;
  }
}

}  // namespace
