// El modelo de controles y lo que hace con ellos el usuario simulado: foco, teclas, casillas,
// deslizadores, menús emergentes, lo que no responde, llamadas diferidas y temporizadores.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "mundo/mundo.h"
#include "mundo/usuario.h"
#include "plataforma/bucle.h"
#include "plataforma/ui.h"

namespace {

namespace ui = plataforma::ui;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

// Una vista que acepta el foco y anota lo que la ventana le pide.
class Respondedor : public ui::Vista {
 public:
  // The log is kept by reference, so the vector passed in has to outlive the view. With suelta set
  // to false the view answers no when asked to give up the focus.
  Respondedor(std::string nombre, std::vector<std::string>& bitacora, bool suelta = true)
      : ui::Vista(ui::Marco{0, 0, 10, 10}),
        nombre_(std::move(nombre)),
        bitacora_(bitacora),
        suelta_(suelta) {}
  bool aceptaPrimerRespondedor() const override { return true; }
  // Asks the window who holds the focus while the request is still running. The suffix appears
  // only if the window already reports nobody, so the log also tells whether the focus was cleared
  // before or after the question.
  bool dejarDeSerPrimerRespondedor() override {
    ui::Ventana* w = ventana();
    bool yaSinFoco = w != nullptr && w->primerRespondedor() == nullptr;
    bitacora_.push_back("suelta " + nombre_ + (yaSinFoco ? " (ya sin foco)" : ""));
    return suelta_;
  }
  // The note is written before deciding, so the log shows who was offered the key even when nobody
  // claims it. An empty atajo never matches, not even an event with empty characters.
  bool equivalenteDeTecla(const ui::EventoTecla& e) override {
    bitacora_.push_back("equivalente " + nombre_);
    return !atajo.empty() && e.caracteresSinModificadores == atajo;
  }
  void pulsacionTecla(const ui::EventoTecla&) override { bitacora_.push_back("tecla " + nombre_); }
  std::u16string atajo;  // el equivalente que reclama; vacío, ninguno

 private:
  std::string nombre_;
  std::vector<std::string>& bitacora_;
  bool suelta_;
};

// Una vista que no quiere el foco, pero también oye los equivalentes.
class Oyente : public ui::Vista {
 public:
  Oyente(std::string nombre, std::vector<std::string>& bitacora)
      : ui::Vista(ui::Marco{0, 0, 10, 10}), nombre_(std::move(nombre)), bitacora_(bitacora) {}
  // Answering false leaves the key unclaimed, so the offer can go on to others.
  bool equivalenteDeTecla(const ui::EventoTecla&) override {
    bitacora_.push_back("equivalente " + nombre_);
    return false;
  }

 private:
  std::string nombre_;
  std::vector<std::string>& bitacora_;
};

// Un botón que acepta el foco (como el que graba un atajo) y anota si lo tenía al hacer clic.
class BotonConFoco : public ui::Boton {
 public:
  using ui::Boton::Boton;
  bool aceptaPrimerRespondedor() const override { return true; }
  // The focus is sampled before the base class handles the click; sampled afterwards, it could
  // reflect something the action itself had changed.
  void clic() override {
    ui::Ventana* w = ventana();
    conFocoAlClic.push_back(w != nullptr && w->primerRespondedor() == this);
    ui::Boton::clic();
  }
  std::vector<bool> conFocoAlClic;
};

// Target for the actions of the controls under test. The senders are kept as raw pointers without
// ownership, for comparing identities. The two lists can differ in length: a button adds a sender
// but no value, a slider adds both.
class Receptor : public ui::Objeto {
 public:
  void recibir(ui::Objeto* remitente) {
    remitentes.push_back(remitente);
    if (auto* d = dynamic_cast<ui::Deslizador*>(remitente)) valores.push_back(d->valor());
  }
  std::vector<ui::Objeto*> remitentes;
  std::vector<double> valores;  // el del deslizador remitente, al recibir
};

// Gives back the same pointer with its concrete type, so it can wrap a call to agregar or
// make_unique's get without losing access to the methods of the subclass.
template <class C>
C* conectar(C* control, Receptor& r) {
  control->ponerObjetivo(&r);
  control->ponerAccion(ui::selector(&Receptor::recibir));
  return control;
}

ui::Marco marco(double x = 0, double y = 0) {
  return ui::Marco{x, y, 100, 20};
}

// ---------------------------------------------------------------------------------------------
// Primer respondedor y teclas.

struct UiRespondedor : ::testing::Test {
  // Declared before the view tree because the views hold a reference to it: members are destroyed
  // in reverse order, so the log goes last. For the same reason the window, which receives the
  // address of contenido, comes after it.
  std::vector<std::string> bitacora;
  ui::Vista contenido{ui::Marco{0, 0, 300, 200}};
  ui::Ventana ventana{&contenido};
};

// Two handovers leave two notes. The first call finds no previous holder to ask, and repeating b
// asks nobody.
TEST_F(UiRespondedor, AlCambiarDeFocoElAnteriorLoSueltaYaFueraDeLaVentana) {
  auto* a = contenido.agregar(std::make_unique<Respondedor>("a", bitacora));
  auto* b = contenido.agregar(std::make_unique<Respondedor>("b", bitacora));
  ASSERT_TRUE(ventana.hacerPrimerRespondedor(a));
  EXPECT_THAT(bitacora, IsEmpty());
  EXPECT_TRUE(ventana.hacerPrimerRespondedor(b));
  EXPECT_EQ(ventana.primerRespondedor(), b);
  // Dárselo al que ya lo tiene no le pregunta nada.
  EXPECT_TRUE(ventana.hacerPrimerRespondedor(b));
  // Passing null removes the focus without a new holder, and b is still asked first, which gives
  // the second note.
  EXPECT_TRUE(ventana.hacerPrimerRespondedor(nullptr));
  EXPECT_EQ(ventana.primerRespondedor(), nullptr);
  EXPECT_THAT(bitacora, ElementsAre("suelta a (ya sin foco)", "suelta b (ya sin foco)"));
}

// Both attempts fail, the one with another view and the one with null, and a is asked each time.
TEST_F(UiRespondedor, ElQueSeNiegaASoltarloSeLoQueda) {
  auto* a = contenido.agregar(std::make_unique<Respondedor>("a", bitacora, false));
  auto* b = contenido.agregar(std::make_unique<Respondedor>("b", bitacora));
  ASSERT_TRUE(ventana.hacerPrimerRespondedor(a));
  EXPECT_FALSE(ventana.hacerPrimerRespondedor(b));
  EXPECT_FALSE(ventana.hacerPrimerRespondedor(nullptr));
  EXPECT_EQ(ventana.primerRespondedor(), a);
  // The notes say the window had already cleared the focus when it asked, so after a refusal it
  // has to put a back; the check above on the first responder covers that step.
  EXPECT_THAT(bitacora, ElementsAre("suelta a (ya sin foco)", "suelta a (ya sin foco)"));
}

// The empty log fixes the order of the checks: the candidate is rejected before the current holder
// is asked to let go. Asking first would make a lose or defend the focus for nothing.
TEST_F(UiRespondedor, UnaVistaQueNoLoAceptaNoLoRecibeYNadieLoSuelta) {
  auto* a = contenido.agregar(std::make_unique<Respondedor>("a", bitacora));
  auto* etiqueta = contenido.agregar(std::make_unique<ui::CampoTexto>(marco()));
  ASSERT_TRUE(ventana.hacerPrimerRespondedor(a));
  EXPECT_FALSE(ventana.hacerPrimerRespondedor(etiqueta));
  EXPECT_EQ(ventana.primerRespondedor(), a);
  EXPECT_THAT(bitacora, IsEmpty());
}

// Builds a tree with a focused view at the top, a visible group holding two listeners, and a
// hidden group holding a third. Only the view called atajo claims a key, the s.
struct UiTeclas : UiRespondedor {
  UiTeclas() {
    foco = contenido.agregar(std::make_unique<Respondedor>("foco", bitacora));
    auto* grupo = contenido.agregar(std::make_unique<ui::Vista>(ui::Marco{0, 0, 100, 100}));
    dentro = grupo->agregar(std::make_unique<Oyente>("dentro", bitacora));
    atajo = grupo->agregar(std::make_unique<Respondedor>("atajo", bitacora));
    atajo->atajo = std::u16string(1, u's');  // un literal aquí despierta un aviso falso de GCC 12
    auto* escondido = contenido.agregar(std::make_unique<ui::Vista>(ui::Marco{0, 0, 100, 100}));
    // The parent is hidden and its child is not, so the walk has to skip the whole branch rather
    // than look at each view's own flag.
    escondido->ponerOculta(true);
    escondido->agregar(std::make_unique<Oyente>("escondido", bitacora));
    // Nobody held the focus before, so this leaves no note and the tests begin with an empty log.
    ventana.hacerPrimerRespondedor(foco);
  }
  Respondedor* foco;
  Oyente* dentro;
  Respondedor* atajo;
};

// Nobody claims the x, so the three visible views are asked and then the focused one receives the
// key: 3 + 1 = 4 notes. The key must come last, but the order among the views is left open.
TEST_F(UiTeclas, ElEquivalenteSeOfreceATodoLoVisibleAntesQueAlFoco) {
  sim::teclear(ventana, sim::tecla(u"x", 7));
  // Has to stop the test on failure, because calling back or pop_back on an empty vector is
  // undefined.
  ASSERT_EQ(bitacora.size(), 4u);
  EXPECT_EQ(bitacora.back(), "tecla foco");
  bitacora.pop_back();
  EXPECT_THAT(bitacora,
              UnorderedElementsAre("equivalente foco", "equivalente dentro", "equivalente atajo"));
}

// Uses the s on purpose: atajo would claim it as an equivalent, but with tipo 11 no view is
// offered it and the only note is the one from the focused view.
TEST_F(UiTeclas, UnaTeclaSoltadaNoEsEquivalenteYVaAlFoco) {
  ui::EventoTecla suelta = sim::tecla(u"s", 1);
  suelta.tipo = 11;
  sim::teclear(ventana, suelta);
  EXPECT_THAT(bitacora, ElementsAre("tecla foco"));
}

// One row per outcome of a key: who claims it, if anyone, and therefore how far along the chain it
// travels.
struct CasoMenus {
  const char* nombre;
  std::u16string caracteres;
  std::uint32_t tipo;
  std::vector<std::string> despues;  // lo anotado tras los equivalentes de las vistas
};

// UiTeclas already derives from the gtest Test class, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class UiMenus : public UiTeclas, public ::testing::WithParamInterface<CasoMenus> {};

// Los menús de la aplicación toman la "q"; una vista reclama la "s".
TEST_P(UiMenus, LosMenusVanTrasLasVistasYAntesQueElFoco) {
  // Leaves its note before answering, so the word appears whenever the menus are consulted, also
  // when they decline. With x they decline and the focused view gets the key next.
  ventana.ponerMenus([this](const ui::EventoTecla& e) {
    bitacora.push_back("menús");
    return e.caracteresSinModificadores == u"q";
  });
  ui::EventoTecla e = sim::tecla(GetParam().caracteres, 0, plataforma::banderaComando);
  e.tipo = GetParam().tipo;
  sim::teclear(ventana, e);
  // How many views are asked depends on where the walk finds a claimant, so those notes are
  // dropped. For the s nothing remains, which shows that neither the menus nor the focused view
  // got it.
  std::erase_if(bitacora, [](const std::string& l) { return l.starts_with("equivalente"); });
  EXPECT_EQ(bitacora, GetParam().despues);
}

// The last row uses q, which the menus would take, to show that with tipo 11 they are not even
// consulted.
INSTANTIATE_TEST_SUITE_P(
    Ui, UiMenus,
    ::testing::Values(CasoMenus{"reclamadaPorUnaVista", u"s", ui::teclaAbajo, {}},
                      CasoMenus{"reclamadaPorLosMenus", u"q", ui::teclaAbajo, {"menús"}},
                      CasoMenus{"deNadie", u"x", ui::teclaAbajo, {"menús", "tecla foco"}},
                      CasoMenus{"soltada", u"q", 11, {"tecla foco"}}),
    [](const auto& caso) { return std::string(caso.param.nombre); });

// ---------------------------------------------------------------------------------------------
// Botones.

TEST(UsuarioBoton, UnaCasillaCambiaDeEstadoYMandaLaAccionConElControlDeRemitente) {
  // The state goes 0, 1, 0 over two clicks and each change sends one action with the checkbox as
  // sender.
  Receptor r;
  ui::Boton casilla(marco());
  casilla.ponerTipo(ui::Boton::Tipo::casilla);
  conectar(&casilla, r);
  sim::clic(casilla);
  EXPECT_EQ(casilla.estado(), 1);
  sim::clic(casilla);
  EXPECT_EQ(casilla.estado(), 0);
  EXPECT_THAT(r.remitentes, ElementsAre(&casilla, &casilla));

  // A button whose type is not set sends the action too, but its state stays at 0.
  ui::Boton pulsador(marco());
  conectar(&pulsador, r);
  sim::clic(pulsador);
  EXPECT_EQ(pulsador.estado(), 0);
  EXPECT_EQ(r.remitentes.back(), &pulsador);
}

struct CasoEspacio {
  const char* nombre;
  std::u16string caracteres;
  std::uint32_t tipo;
  bool habilitado;
  // Compared with both the final state and the number of actions, so it can only be 0 or 1: a
  // second click would turn the checkbox back to 0.
  int clics;
};

class UsuarioEspacio : public ::testing::TestWithParam<CasoEspacio> {};

TEST_P(UsuarioEspacio, LaBarraEspaciadoraEnElBotonConElFocoEsUnClic) {
  const CasoEspacio& caso = GetParam();
  Receptor r;
  ui::Vista contenido(ui::Marco{0, 0, 300, 200});
  ui::Ventana ventana(&contenido);
  auto* b = conectar(contenido.agregar(std::make_unique<BotonConFoco>(marco())), r);
  b->ponerTipo(ui::Boton::Tipo::casilla);
  b->ponerHabilitado(caso.habilitado);
  // Also holds for the disabled row, because BotonConFoco accepts the focus unconditionally. The
  // zero clicks expected there therefore come from the handling of the key and not from a missing
  // focus.
  ASSERT_TRUE(ventana.hacerPrimerRespondedor(b));
  ui::EventoTecla e = sim::tecla(caso.caracteres, 49);
  e.tipo = caso.tipo;
  sim::teclear(ventana, e);
  EXPECT_EQ(b->estado(), caso.clics);
  EXPECT_EQ(r.remitentes.size(), static_cast<std::size_t>(caso.clics));
}

INSTANTIATE_TEST_SUITE_P(Usuario, UsuarioEspacio,
                         ::testing::Values(CasoEspacio{"espacio", u" ", ui::teclaAbajo, true, 1},
                                           CasoEspacio{"otraTecla", u"a", ui::teclaAbajo, true, 0},
                                           CasoEspacio{"espacioAlSoltar", u" ", 11, true, 0},
                                           CasoEspacio{"apagado", u" ", ui::teclaAbajo, false, 0}),
                         [](const auto& caso) { return std::string(caso.param.nombre); });

struct UsuarioFoco : UiRespondedor {
  Receptor r;
};

// The button records true only if it was already the first responder when the click reached it.
// One note from a and one action show that the handover and the delivery happen once.
TEST_F(UsuarioFoco, ElClicDaElFocoAntesDeEntregarse) {
  auto* a = contenido.agregar(std::make_unique<Respondedor>("a", bitacora));
  auto* b = conectar(contenido.agregar(std::make_unique<BotonConFoco>(marco())), r);
  ventana.hacerPrimerRespondedor(a);
  sim::clic(*b);
  EXPECT_THAT(bitacora, ElementsAre("suelta a (ya sin foco)"));
  EXPECT_THAT(b->conFocoAlClic, ElementsAre(true));
  EXPECT_EQ(r.remitentes.size(), 1u);
}

// Since a refuses, the click stops before reaching the button: clic is not called, the checkbox
// stays at 0 and no action goes out.
TEST_F(UsuarioFoco, SiElFocoNoSeSueltaElClicSePierde) {
  auto* a = contenido.agregar(std::make_unique<Respondedor>("a", bitacora, false));
  auto* b = conectar(contenido.agregar(std::make_unique<BotonConFoco>(marco())), r);
  b->ponerTipo(ui::Boton::Tipo::casilla);
  ventana.hacerPrimerRespondedor(a);
  sim::clic(*b);
  EXPECT_EQ(ventana.primerRespondedor(), a);
  EXPECT_EQ(b->estado(), 0);
  EXPECT_THAT(b->conFocoAlClic, IsEmpty());
  EXPECT_THAT(r.remitentes, IsEmpty());
}

// A plain button does not take the focus, so a is not even asked, yet the click is delivered.
// Failing to obtain the focus loses a click only when the control wanted it.
TEST_F(UsuarioFoco, UnControlQueNoAceptaElFocoNoSeLoQuitaANadie) {
  auto* a = contenido.agregar(std::make_unique<Respondedor>("a", bitacora));
  auto* b = conectar(contenido.agregar(std::make_unique<ui::Boton>(marco())), r);
  ventana.hacerPrimerRespondedor(a);
  sim::clic(*b);
  EXPECT_EQ(ventana.primerRespondedor(), a);
  EXPECT_THAT(bitacora, IsEmpty());
  EXPECT_EQ(r.remitentes.size(), 1u);
}

// ---------------------------------------------------------------------------------------------
// Lo oculto y lo apagado no responden: ni cambian, ni mandan la acción, ni toman el foco.

enum class Bloqueo { ninguno, oculto, padreOculto, apagado };

struct CasoBloqueo {
  const char* nombre;
  Bloqueo bloqueo;
};

// Una casilla que acepta el foco, un deslizador continuo y un menú, dentro de un grupo.
class UsuarioBloqueo : public ::testing::TestWithParam<CasoBloqueo> {
 protected:
  // The initializers of the members have already run when this body starts, so grupo points to a
  // view that is in the tree.
  UsuarioBloqueo() {
    casilla = conectar(grupo->agregar(std::make_unique<BotonConFoco>(marco())), r);
    casilla->ponerTipo(ui::Boton::Tipo::casilla);
    deslizador = conectar(grupo->agregar(std::make_unique<ui::Deslizador>(marco())), r);
    deslizador->ponerContinuo(true);
    menu = conectar(grupo->agregar(std::make_unique<ui::Emergente>(marco(), false)), r);
    menu->agregarItems({"A", "B"});
    // Applies to the item added last, so tag 2 belongs to B at index 1. Choosing by index 1 and by
    // tag 2 lead to the same item.
    menu->ponerEtiquetaUltimo(2);
  }
  // The first two kinds act on each control, whereas padreOculto hides only the group and leaves
  // the controls' own flags alone. With ninguno nothing is touched, and that row is the control
  // case.
  void bloquear(Bloqueo b) {
    for (ui::Control* c : std::vector<ui::Control*>{casilla, deslizador, menu}) {
      if (b == Bloqueo::oculto) c->ponerOculta(true);
      if (b == Bloqueo::apagado) c->ponerHabilitado(false);
    }
    if (b == Bloqueo::padreOculto) grupo->ponerOculta(true);
  }
  Receptor r;
  ui::Vista contenido{ui::Marco{0, 0, 300, 200}};
  ui::Ventana ventana{&contenido};
  // Needs contenido to be built already, so it must stay declared after it. The content view owns
  // the group; this is only a pointer to it.
  ui::Vista* grupo = contenido.agregar(std::make_unique<ui::Vista>(ui::Marco{0, 0, 300, 200}));
  BotonConFoco* casilla;
  ui::Deslizador* deslizador;
  ui::Emergente* menu;
};

// All five gestures run in every row, so a single table checks both that they work and that each
// blocked case leaves the initial state: 0 for the checkbox, 0.0 for the slider and index 0 for
// the menu.
TEST_P(UsuarioBloqueo, LoOcultoYLoApagadoNoRespondenAlUsuario) {
  bloquear(GetParam().bloqueo);
  sim::clic(*casilla);
  sim::clic(*deslizador);
  sim::arrastrar(*deslizador, {0.5});
  bool eligio = sim::elegir(*menu, 1);
  bool eligioEtiqueta = sim::elegirEtiqueta(*menu, 2);

  bool responde = GetParam().bloqueo == Bloqueo::ninguno;
  EXPECT_EQ(casilla->estado(), responde ? 1 : 0);
  // The slider and the menu are used after the checkbox, so this also checks that they do not take
  // the focus from it.
  EXPECT_EQ(ventana.primerRespondedor(), responde ? casilla : nullptr);
  EXPECT_EQ(deslizador->valor(), responde ? 0.5 : 0.0);
  EXPECT_EQ(menu->indiceSeleccionado(), responde ? 1 : 0);
  EXPECT_EQ(eligio, responde);
  EXPECT_EQ(eligioEtiqueta, responde);
  // Five actions when it responds: the checkbox click, the slider click, the single step of the
  // continuous drag and the two menu choices. The last one counts although B was already selected.
  EXPECT_EQ(r.remitentes.size(), responde ? 5u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Usuario, UsuarioBloqueo,
                         ::testing::Values(CasoBloqueo{"visibleYEncendido", Bloqueo::ninguno},
                                           CasoBloqueo{"oculto", Bloqueo::oculto},
                                           CasoBloqueo{"padreOculto", Bloqueo::padreOculto},
                                           CasoBloqueo{"apagado", Bloqueo::apagado}),
                         [](const auto& caso) { return std::string(caso.param.nombre); });

// ---------------------------------------------------------------------------------------------
// Deslizadores.

struct CasoRecorte {
  double minimo, maximo, puesto, esperado;
};

// The rows cover a value inside the range, above it, below it, a range with a negative minimum and
// one reduced to a single point. The comparison is exact because the result is either the value
// given or one of the limits.
TEST(UiDeslizador, FijarElValorEnCodigoLoRecortaSinMandarLaAccion) {
  const CasoRecorte casos[] = {
      {0, 1, 0.25, 0.25}, {0, 1, 2, 1}, {0, 1, -3, 0}, {-5, 5, -7, -5}, {2, 2, 9, 2},
  };
  for (const CasoRecorte& c : casos) {
    Receptor r;
    ui::Deslizador d(marco());
    conectar(&d, r);
    // The limits go before the value, which is clipped against them. A new slider ranges from 0 to
    // 1, so the row with 2 and 2 passes through a minimum above the maximum until the next call.
    d.ponerMinimo(c.minimo);
    d.ponerMaximo(c.maximo);
    d.ponerValor(c.puesto);
    EXPECT_EQ(d.valor(), c.esperado) << c.minimo << ".." << c.maximo << " <- " << c.puesto;
    EXPECT_THAT(r.remitentes, IsEmpty());
  }
}

// The value follows the limit that moves: 8 falls to 5 with the new maximum, then rises to 6 with
// the new minimum. That last step leaves the minimum above the maximum of 5, and the minimum
// prevails.
TEST(UiDeslizador, CambiarLosLimitesArrastraElValor) {
  ui::Deslizador d(marco());
  d.ponerMaximo(10);
  d.ponerValor(8);
  d.ponerMaximo(5);
  EXPECT_EQ(d.valor(), 5);
  d.ponerMinimo(6);
  EXPECT_EQ(d.valor(), 6);
}

struct CasoArrastre {
  const char* nombre;
  bool continuo;
  std::vector<double> valores;
  // Values after clipping, which may differ from those dragged. It must not be empty, since the
  // test takes its last element as the final value of the slider.
  std::vector<double> vistos;  // lo que ve la acción cada vez que llega
};

class UsuarioArrastre : public ::testing::TestWithParam<CasoArrastre> {};

TEST_P(UsuarioArrastre, LaAccionLlegaTrasCadaPasoSoloSiEsContinuo) {
  const CasoArrastre& caso = GetParam();
  Receptor r;
  ui::Deslizador d(marco());
  conectar(&d, r);
  // Set before dragging so that the rows without steps have a recognisable value to report,
  // different from both limits.
  d.ponerValor(0.4);
  d.ponerContinuo(caso.continuo);
  sim::arrastrar(d, caso.valores);
  EXPECT_THAT(r.valores, ElementsAreArray(caso.vistos));
  EXPECT_EQ(d.valor(), caso.vistos.back());
  EXPECT_THAT(r.remitentes, ::testing::Each(&d));
}

// With the default range of 0 to 1, dragging to 5 is seen as 1 and to -1 as 0. Continuous sliders
// report each step, the others only the final value. A drag without steps still sends one action,
// with the 0.4 it had.
INSTANTIATE_TEST_SUITE_P(
    Usuario, UsuarioArrastre,
    ::testing::Values(CasoArrastre{"continuo", true, {0.2, 5, -1, 0.7}, {0.2, 1, 0, 0.7}},
                      CasoArrastre{"alSoltar", false, {0.2, 5, 0.9}, {0.9}},
                      CasoArrastre{"alSoltarFuera", false, {0.2, -4}, {0}},
                      CasoArrastre{"continuoSinMoverse", true, {}, {0.4}},
                      CasoArrastre{"alSoltarSinMoverse", false, {}, {0.4}}),
    [](const auto& caso) { return std::string(caso.param.nombre); });

// Both modes must give exactly one action: a continuous slider must not send one for the press and
// another for the release.
TEST(UsuarioDeslizador, UnClicMandaUnaVezElMismoValor) {
  for (bool continuo : {true, false}) {
    Receptor r;
    ui::Deslizador d(marco());
    conectar(&d, r);
    d.ponerContinuo(continuo);
    d.ponerValor(0.3);
    sim::clic(d);
    EXPECT_THAT(r.valores, ElementsAre(0.3)) << "continuo " << continuo;
  }
}

// ---------------------------------------------------------------------------------------------
// Menús emergentes.

// A, B, separador, C (etiqueta 7), D (etiqueta 7 también).
std::unique_ptr<ui::Emergente> menuDePrueba(Receptor& r) {
  auto e = std::make_unique<ui::Emergente>(marco(), false);
  conectar(e.get(), r);
  e->agregarItems({"A", "B"});
  e->agregarSeparador();
  e->agregarItem("C");
  // Tags the item just added, so it has to come right after its agregarItem. The indices end up as
  // A 0, B 1, separator 2, C 3 and D 4.
  e->ponerEtiquetaUltimo(7);
  e->agregarItem("D");
  e->ponerEtiquetaUltimo(7);
  return e;
}

TEST(UiEmergente, ItemsSeparadoresYEtiquetas) {
  Receptor r;
  auto e = menuDePrueba(r);
  ASSERT_EQ(e->items().size(), 5u);
  EXPECT_TRUE(e->items()[2].separador);
  EXPECT_EQ(e->indiceSeleccionado(), 0);  // el primer item que recibió
  // C and D share the tag and the first one wins, hence index 3. The unknown tag 99 further down
  // returns false and leaves that selection as it was.
  EXPECT_TRUE(e->seleccionarEtiqueta(7));
  EXPECT_EQ(e->indiceSeleccionado(), 3);
  EXPECT_EQ(e->itemSeleccionado()->titulo, "C");
  EXPECT_FALSE(e->seleccionarEtiqueta(99));
  EXPECT_EQ(e->indiceSeleccionado(), 3);
  // Selecting the separator from code clears the selection instead of keeping the previous one:
  // the index becomes -1, the item null and the tag 0.
  e->seleccionarIndice(2);
  EXPECT_EQ(e->indiceSeleccionado(), -1);
  EXPECT_EQ(e->itemSeleccionado(), nullptr);
  EXPECT_EQ(e->etiquetaSeleccionada(), 0);
  EXPECT_THAT(r.remitentes, IsEmpty());
}

// The separator takes index 0 without becoming selected, so the first real item is selected at
// index 1. The automatic selection depends on there being none yet, not on the position.
TEST(UiEmergente, UnSeparadorNoSeTomaComoPrimeraSeleccion) {
  ui::Emergente e(marco(), false);
  e.agregarSeparador();
  EXPECT_EQ(e.indiceSeleccionado(), -1);
  e.agregarItem("Uno");
  EXPECT_EQ(e.indiceSeleccionado(), 1);
}

TEST(UsuarioEmergente, ElegirUnSeparadorOFueraDelMenuNoHaceNada) {
  // The separator, one below the first index, one past the last of the five items, and one far
  // beyond.
  for (int indice : {2, -1, 5, 99}) {
    Receptor r;
    auto e = menuDePrueba(r);
    // Moves away from index 0, which is selected by default, so that a reset would be noticed.
    // Unlike seleccionarIndice, a failed choice by the user keeps the selection.
    e->seleccionarIndice(1);
    EXPECT_FALSE(sim::elegir(*e, indice)) << indice;
    EXPECT_EQ(e->indiceSeleccionado(), 1) << indice;
    EXPECT_THAT(r.remitentes, IsEmpty()) << indice;
  }
}

// Three choices succeed and each sends the action, including A, which was selected from the start,
// and the repeated tag 7. The missing tag 55 adds nothing.
TEST(UsuarioEmergente, ElegirMandaLaAccionAunqueYaEstuvieraElegido) {
  Receptor r;
  auto e = menuDePrueba(r);
  EXPECT_TRUE(sim::elegir(*e, 0));
  EXPECT_TRUE(sim::elegirEtiqueta(*e, 7));
  EXPECT_EQ(e->indiceSeleccionado(), 3);  // el primero con esa etiqueta
  EXPECT_TRUE(sim::elegirEtiqueta(*e, 7));
  EXPECT_FALSE(sim::elegirEtiqueta(*e, 55));
  EXPECT_EQ(e->indiceSeleccionado(), 3);
  EXPECT_EQ(r.remitentes.size(), 3u);
  EXPECT_THAT(r.remitentes, ::testing::Each(e.get()));
}

// Choosing needs elegir or elegirEtiqueta; a bare click names no item, so it neither moves the
// selection nor sends the action.
TEST(UsuarioEmergente, UnClicNoEligeNada) {
  Receptor r;
  auto e = menuDePrueba(r);
  e->seleccionarIndice(1);
  sim::clic(*e);
  EXPECT_EQ(e->indiceSeleccionado(), 1);
  EXPECT_THAT(r.remitentes, IsEmpty());
}

// ---------------------------------------------------------------------------------------------
// Encontrar controles.

TEST(UsuarioBusqueda, EnOrdenEsEnProfundidadEnOrdenDeCreacionYSinLaRaiz) {
  ui::Vista raiz(ui::Marco{0, 0, 300, 200});
  auto* a = raiz.agregar(std::make_unique<ui::Vista>(marco()));
  auto* a1 = a->agregar(std::make_unique<ui::Vista>(marco()));
  auto* a2 = a->agregar(std::make_unique<ui::Vista>(marco()));
  auto* a21 = a2->agregar(std::make_unique<ui::Vista>(marco()));
  auto* b = raiz.agregar(std::make_unique<ui::Vista>(marco()));
  // The branch of a is finished, down to a21, before its sibling b. A leaf gives an empty list
  // because the starting view is left out.
  EXPECT_THAT(sim::enOrden(raiz), ElementsAre(a, a1, a2, a21, b));
  EXPECT_THAT(sim::enOrden(*a21), IsEmpty());
}

TEST(UsuarioBusqueda, BuscarPorEtiquetaDistingueLaClaseYTomaLaPrimera) {
  using C = ui::Vista::Clase;
  ui::Vista raiz(ui::Marco{0, 0, 300, 200});
  auto* grupo = raiz.agregar(std::make_unique<ui::Vista>(marco()));
  auto* texto = grupo->agregar(std::make_unique<ui::CampoTexto>(marco()));
  auto* boton = grupo->agregar(std::make_unique<ui::Boton>(marco()));
  auto* otroBoton = raiz.agregar(std::make_unique<ui::Boton>(marco()));
  // The same tag on three views makes the class and the order decide: the text field and the
  // button differ in class, and the two buttons in their place in the walk.
  for (ui::Vista* v : std::vector<ui::Vista*>{texto, boton, otroBoton}) v->ponerEtiqueta(5);
  raiz.ponerEtiqueta(9);
  EXPECT_EQ(sim::buscarPorEtiqueta(raiz, C::etiqueta, 5), texto);
  EXPECT_EQ(sim::buscarPorEtiqueta(raiz, C::boton, 5), boton);
  EXPECT_EQ(sim::buscarPorEtiqueta(raiz, C::deslizador, 5), nullptr);
  EXPECT_EQ(sim::buscarPorEtiqueta(raiz, C::boton, 6), nullptr);
  // Here the starting view does take part in the search, unlike in enOrden.
  EXPECT_EQ(sim::buscarPorEtiqueta(raiz, C::vista, 9), &raiz);
}

// ---------------------------------------------------------------------------------------------
// Llamadas diferidas y temporizadores, con el reloj virtual del mundo.

struct Nombrado : ui::Objeto {
  explicit Nombrado(std::string n) : nombre(std::move(n)) {}
  std::string nombre;
};

// Anota "qué:argumento@segundos desde el principio".
class Agenda : public ui::Objeto {
 public:
  Agenda(std::string nombre, std::vector<std::string>& bitacora, double t0)
      : nombre_(std::move(nombre)), bitacora_(bitacora), t0_(t0) {}
  void uno(ui::Objeto* arg) { anotar("uno", arg); }
  void dos(ui::Objeto* arg) { anotar("dos", arg); }

 private:
  void anotar(const char* que, ui::Objeto* arg) {
    auto* n = dynamic_cast<Nombrado*>(arg);
    char cuando[32];
    std::snprintf(cuando, sizeof cuando, "@%.2f", plataforma::ahoraAbsoluto() - t0_);
    bitacora_.push_back(nombre_ + "." + que + ":" + (n ? n->nombre : "-") + cuando);
  }
  std::string nombre_;
  std::vector<std::string>& bitacora_;
  double t0_;
};

// The order of the members matters: the process and t0 are obtained from the world, and the two
// agendas take the log and t0, so each must be declared after what it uses.
struct UiDiferidas : ::testing::Test {
  sim::Mundo mundo;
  int pid = mundo.crearProceso("Panel");
  double t0 = mundo.ahora();
  std::vector<std::string> bitacora;
  Agenda r1{"r1", bitacora, t0};
  Agenda r2{"r2", bitacora, t0};
  Nombrado x{"x"}, y{"y"};
  ui::Selector uno = ui::selector(&Agenda::uno);
  ui::Selector dos = ui::selector(&Agenda::dos);
};

TEST_F(UiDiferidas, LlamarDespuesDisparaEnSuMomentoVirtual) {
  // Requested with the later one first, so the log shows that the due time decides and not the
  // order of the requests.
  mundo.en(pid, [&] {
    ui::llamarDespues(&r1, uno, &y, 1.5);
    ui::llamarDespues(&r1, uno, &x, 0.5);
  });
  mundo.avanzar(0.49);
  EXPECT_THAT(bitacora, IsEmpty());
  // The clock is now at 0.51, but the note says 0.50: the call sees the moment at which it was
  // due, not the end of the advance.
  mundo.avanzar(0.02);
  EXPECT_THAT(bitacora, ElementsAre("r1.uno:x@0.50"));
  mundo.avanzar(5);
  EXPECT_THAT(bitacora, ElementsAre("r1.uno:x@0.50", "r1.uno:y@1.50"));
}

// Both requests with x disappear, whatever their delay. Each of the others differs from the
// cancelled one in a single key, the argument, the selector or the target, and a null argument
// counts as a different one.
TEST_F(UiDiferidas, CancelarQuitaSoloLasDelMismoObjetivoSelectorYArgumento) {
  mundo.en(pid, [&] {
    ui::llamarDespues(&r1, uno, &x, 1);
    ui::llamarDespues(&r1, uno, &x, 2);
    ui::llamarDespues(&r1, uno, &y, 1);
    ui::llamarDespues(&r1, dos, &x, 1);
    ui::llamarDespues(&r2, uno, &x, 1);
    ui::llamarDespues(&r1, uno, nullptr, 1);
    ui::cancelarLlamadas(&r1, uno, &x);
  });
  // Goes beyond the call due at 2, so its absence is due to the cancellation. The four that remain
  // are all due at 1, and their relative order is not checked.
  mundo.avanzar(3);
  EXPECT_THAT(bitacora, UnorderedElementsAre("r1.uno:y@1.00", "r1.dos:x@1.00", "r2.uno:x@1.00",
                                             "r1.uno:-@1.00"));
}

TEST_F(UiDiferidas, CancelarYVolverAPedirAplazaLaLlamada) {
  // Lo que hace un panel que espera a que el usuario deje de mover un control.
  auto aplazar = [&] {
    // The first time there is nothing pending, and cancelling must then have no effect.
    ui::cancelarLlamadas(&r1, uno, &x);
    ui::llamarDespues(&r1, uno, &x, 1);
  };
  mundo.en(pid, aplazar);
  mundo.avanzar(0.5);
  mundo.en(pid, aplazar);
  // The clock reaches 1.4, past the original due time of 1.0 but short of the renewed one, 0.5 + 1
  // = 1.5.
  mundo.avanzar(0.9);
  EXPECT_THAT(bitacora, IsEmpty());
  mundo.avanzar(5);
  EXPECT_THAT(bitacora, ElementsAre("r1.uno:x@1.50"));
}

// Para el temporizador que le llama (invalidándolo o soltándolo) al recibir tantas llamadas.
class Contador : public ui::Objeto {
 public:
  // Records the call before deciding whether to stop, so the one that stops the timer is counted.
  // The default pararEn of -1 never equals the count.
  void tic(ui::Objeto* remitente) {
    remitentes.push_back(remitente);
    instantes.push_back(plataforma::ahoraAbsoluto());
    if (static_cast<int>(remitentes.size()) != pararEn) return;
    // Como hace quien guarda su temporizador: soltarlo dentro de su propia llamada.
    if (dueno != nullptr) {
      // Destroys the sender, so remitente dangles from here on and must not be used again; the
      // copy in the list serves only for comparing.
      dueno->reset();
    } else {
      static_cast<ui::Temporizador*>(remitente)->invalidar();
    }
  }
  std::vector<ui::Objeto*> remitentes;
  std::vector<double> instantes;
  int pararEn = -1;
  std::unique_ptr<ui::Temporizador>* dueno = nullptr;  // si no, lo invalida
};

// The timer is created inside the process and handed out through a captured variable. Each test
// keeps it in a local, so it is destroyed before the fixture's contador, whose address it was
// given.
struct UiTemporizador : ::testing::Test {
  std::unique_ptr<ui::Temporizador> programar(double intervalo, bool repite) {
    std::unique_ptr<ui::Temporizador> t;
    mundo.en(pid, [&] {
      t = ui::Temporizador::programar(intervalo, &contador, ui::selector(&Contador::tic), repite);
    });
    return t;
  }
  sim::Mundo mundo;
  int pid = mundo.crearProceso("Panel");
  double t0 = mundo.ahora();
  Contador contador;
};

// In 1.1 seconds there is room for four intervals of 0.25; the fifth would be due at 1.25. After
// invalidating, five more seconds add none.
TEST_F(UiTemporizador, UnoQueRepiteDisparaCadaIntervaloHastaInvalidarlo) {
  auto t = programar(0.25, true);
  mundo.avanzar(1.1);
  EXPECT_THAT(contador.instantes, ElementsAre(t0 + 0.25, t0 + 0.5, t0 + 0.75, t0 + 1.0));
  EXPECT_THAT(contador.remitentes, ::testing::Each(t.get()));
  EXPECT_TRUE(t->valido());
  mundo.en(pid, [&] { t->invalidar(); });
  mundo.avanzar(5);
  EXPECT_EQ(contador.instantes.size(), 4u);
  EXPECT_FALSE(t->valido());
}

// It fires at 0.5 and 1.0 and is destroyed at 1.2. The destructor must withdraw the pending firing
// at 1.5, which would otherwise reach a timer that no longer exists.
TEST_F(UiTemporizador, DestruirloLoPara) {
  auto t = programar(0.5, true);
  mundo.avanzar(1.2);
  mundo.en(pid, [&] { t.reset(); });
  mundo.avanzar(5);
  EXPECT_EQ(contador.instantes.size(), 2u);
}

// It becomes invalid by itself after firing, without a call to invalidar.
TEST_F(UiTemporizador, UnoQueNoRepiteDisparaUnaVezYQuedaInvalido) {
  auto t = programar(0.5, false);
  mundo.avanzar(10);
  EXPECT_THAT(contador.instantes, ElementsAre(t0 + 0.5));
  EXPECT_FALSE(t->valido());
}

// Ten seconds would allow about a hundred firings, so stopping at three means that invalidating
// during the call also prevents the next one from being scheduled. The object is still owned by t
// and can be queried.
TEST_F(UiTemporizador, PuedeInvalidarseDesdeSuPropiaLlamada) {
  contador.pararEn = 3;
  auto t = programar(0.1, true);
  mundo.avanzar(10);
  EXPECT_EQ(contador.instantes.size(), 3u);
  EXPECT_FALSE(t->valido());
}

TEST_F(UiTemporizador, PuedeDestruirseDesdeSuPropiaLlamada) {
  contador.pararEn = 2;
  auto t = programar(0.1, true);
  // Can be set after scheduling because nothing fires until the world advances. It points to the
  // local variable, so the reset made inside the call is what leaves t null.
  contador.dueno = &t;
  mundo.avanzar(10);
  EXPECT_EQ(contador.instantes.size(), 2u);
  EXPECT_EQ(t, nullptr);
}

}  // namespace
