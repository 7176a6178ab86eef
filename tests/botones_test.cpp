// Los botones por el camino entero: cada acción en cada botón, lo que llega a las
// aplicaciones al bajar, arrastrar y soltar, los atajos del sistema, el Dock y las aplicaciones.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <random>

#include "plataforma/eventos.h"
#include "plataforma/preferencias.h"
#include "soporte/ayudas.h"
#include "soporte/ayudas_archivos.h"
#include "soporte/listas_hondas.h"

namespace {

using namespace plataforma;
using pruebas::ConMundo;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Value that the double-click events carry in their user data field; breve shows it as "m". In the
// tables below it appears with action 12, while rewritten buttons and key presses are expected
// without it.
constexpr std::int64_t marca = 0x56445237;

// Whatever is not one of the two key types counts as mouse, so breve reads a button number from it
// instead of a key code.
bool esDeRaton(TipoEvento t) {
  return t != tipoTeclaAbajo && t != tipoTeclaArriba;
}

// Un evento en pocas letras: tipo, botón (o tecla), clic, banderas y la marca.
std::string breve(const sim::EventoVisto& e) {
  std::string s = std::to_string(e.tipo);
  if (esDeRaton(e.tipo)) s += " b" + std::to_string(e.campo(campoNumeroBoton));
  if (e.tipo == tipoIzquierdoAbajo || e.tipo == tipoIzquierdoArriba) {
    // The click count is written for left presses and releases when it is not zero. That separates
    // a button rewritten as left, "1 b0", from the clicks of a double click, "1 b0 c1" and "1 b0
    // c2".
    if (e.campo(campoEstadoClic) != 0) s += " c" + std::to_string(e.campo(campoEstadoClic));
  }
  if (!esDeRaton(e.tipo)) s += " k" + std::to_string(e.campo(campoCodigoTecla));
  if (e.banderas != 0) {
    char b[32];
    // Flags go in hexadecimal without a prefix and are left out when zero: 0x120000 gives "
    // f120000".
    std::snprintf(b, sizeof b, " f%llx", static_cast<unsigned long long>(e.banderas));
    s += b;
  }
  if (e.campo(campoDatosUsuario) == marca) s += " m";
  return s;
}

// Keeps the order of delivery, so comparing with a list checks the sequence as well as the
// contents.
std::vector<std::string> breves(const sim::Mundo& m) {
  std::vector<std::string> r;
  for (const auto& e : m.entregados()) r.push_back(breve(e));
  return r;
}

// Los tipos de hardware de cada botón: el derecho tiene los suyos; los demás, los de "otro".
struct TiposBoton {
  TipoEvento bajar, arrastrar, soltar;
};
TiposBoton tiposDe(int boton) {
  if (boton == 1) return {tipoDerechoAbajo, tipoDerechoArrastrado, tipoDerechoArriba};
  return {tipoOtroAbajo, tipoOtroArrastrado, tipoOtroArriba};
}

// Bajar, dos arrastres y soltar, a partir de t.
void pulsacion(sim::Mundo& m, double t, int boton) {
  TiposBoton tb = tiposDe(boton);
  // The events are scheduled at their times, and the caller has to advance the world past t + 0.3
  // for all four to be handled. The two drags carry different movements, 2 and 3, so a test can
  // tell which one it is looking at.
  m.inyectar(t, tb.bajar, {{campoNumeroBoton, boton}});
  m.inyectar(t + 0.1, tb.arrastrar, {{campoNumeroBoton, boton}, {campoDeltaX, 2}});
  m.inyectar(t + 0.2, tb.arrastrar, {{campoNumeroBoton, boton}, {campoDeltaX, 3}});
  m.inyectar(t + 0.3, tb.soltar, {{campoNumeroBoton, boton}});
}

// The text of a pulsacion that passes through untouched: for button 1 it is "3 b1", "7 b1", "7
// b1", "4 b1", and for button 3 it is "25 b3", "27 b3", "27 b3", "26 b3".
std::vector<std::string> sinCambio(int boton) {
  TiposBoton tb = tiposDe(boton);
  std::string b = " b" + std::to_string(boton);
  return {std::to_string(tb.bajar) + b, std::to_string(tb.arrastrar) + b,
          std::to_string(tb.arrastrar) + b, std::to_string(tb.soltar) + b};
}

struct CasoAccion {
  int accion;
  int boton;
};

// GoogleTest finds this overload through the namespace of the type and prints a failing case as
// "10/2", action then button, instead of its raw bytes.
void PrintTo(const CasoAccion& c, std::ostream* os) {
  *os << c.accion << "/" << c.boton;
}

class AccionEnBoton : public ::testing::TestWithParam<CasoAccion> {
 protected:
  // A folder with Contents inside and nothing else; that is enough here for the open to report
  // code 0.
  std::filesystem::path crearApp(ConMundo& c) {
    auto app = c.mundo.raiz() / "Applications" / "Calculadora.app";
    std::filesystem::create_directories(app / "Contents");
    return app;
  }
};

// Actions that end in a notice to the Dock, with the name expected for each. They take this path
// here because the test stores no system shortcuts.
const std::map<int, const char*> avisoDe = {{6, "com.apple.expose.awake"},
                                            {7, "com.apple.expose.front.awake"},
                                            {8, "com.apple.showdesktop.awake"},
                                            {9, "com.apple.dashboard.awake"}};

TEST_P(AccionEnBoton, LoQueRecibenLasAplicaciones) {
  const auto [accion, boton] = GetParam();
  ConMundo c;
  auto app = crearApp(c);
  std::string k = "Boton" + std::to_string(boton);
  // The key, its modifiers and the application are stored whatever the action, so an action that
  // used one of them by mistake would show up in the results.
  c.guardar({{k + "Accion", Valor::entero(accion)},
             {k + "Tecla", Valor::entero(40)},
             {k + "Mods", Valor::entero(0x120000)},
             {k + "App", Valor::cadena(app.string())}});
  int pid = c.iniciarAgente();
  // A point other than the origin, so the check on action 12 can tell the real pointer position
  // from a default of (0, 0).
  c.mundo.moverCursor({50, 60});
  pulsacion(c.mundo, 1, boton);
  c.mundo.avanzar(2);

  std::vector<std::string> esperado;
  // Three outcomes for the same four input events. Actions 1 to 3 keep all four and change type
  // and button: with action 1, button 3 goes from "25 b3" to "1 b0". Actions 4, 5 and 10 give one
  // key press and release for the whole gesture, and 12 gives two click pairs. The drags add
  // nothing in these last cases.
  switch (accion) {
    case 0:
      esperado = sinCambio(boton);
      break;
    case 1:
      esperado = {"1 b0", "6 b0", "6 b0", "2 b0"};
      break;
    case 2:
      esperado = {"3 b1", "7 b1", "7 b1", "4 b1"};
      break;
    case 3:
      esperado = {"25 b2", "27 b2", "27 b2", "26 b2"};
      break;
    case 4:
      esperado = {"10 k123 f100000", "11 k123 f100000"};
      break;
    case 5:
      esperado = {"10 k124 f100000", "11 k124 f100000"};
      break;
    case 10:
      esperado = {"10 k40 f120000", "11 k40 f120000"};
      break;
    case 12:
      esperado = {"1 b0 c1 m", "2 b0 c1 m", "1 b0 c2 m", "2 b0 c2 m"};
      break;
    default:
      break;  // 6..9 y 11: nada llega a las aplicaciones
  }
  EXPECT_EQ(breves(c.mundo), esperado);
  // Lo demás del evento reescrito sigue: el movimiento de los arrastres, por ejemplo.
  if (accion >= 1 && accion <= 3) {
    // Index 2 is the second drag, after the press and the first drag, and pulsacion gave it a
    // movement of 3.
    EXPECT_EQ(c.mundo.entregados()[2].campo(campoDeltaX), 3);
  }
  if (accion == 12) {
    for (const auto& e : c.mundo.entregados()) EXPECT_EQ(e.ubicacion, (Punto{50, 60}));
  }

  std::vector<std::string> dock;
  for (const auto& a : c.mundo.avisosDock()) dock.push_back(a.nombre);
  if (avisoDe.count(accion)) {
    EXPECT_THAT(dock, ElementsAre(avisoDe.at(accion)));
  } else {
    EXPECT_THAT(dock, IsEmpty());
  }
  // One opening per gesture: the drags and the release must not open the application again.
  EXPECT_EQ(c.mundo.aplicacionesAbiertas().size(), accion == 11 ? 1u : 0u);
  if (accion == 11) {
    EXPECT_EQ(c.mundo.aplicacionesAbiertas()[0].codigo, 0);
  }
  // Two lines is what the agent logs when nothing goes wrong, so a warning would be the third.
  EXPECT_EQ(c.mensajes(pid).size(), 2u);  // ninguna advertencia
}

// Crosses the 13 actions, 0 to 12, with the 4 configurable buttons, which makes 52 cases.
std::vector<CasoAccion> todasLasAcciones() {
  std::vector<CasoAccion> r;
  for (int a = 0; a <= 12; ++a) {
    for (int b = 1; b <= 4; ++b) r.push_back({a, b});
  }
  return r;
}

INSTANTIATE_TEST_SUITE_P(Tabla, AccionEnBoton, ::testing::ValuesIn(todasLasAcciones()),
                         [](const auto& caso) {
                           // GoogleTest accepts letters, digits and underscores in these names and
                           // needs them to be unique, so the numbers are joined with words, as in
                           // "accion10boton2".
                           return "accion" + std::to_string(caso.param.accion) + "boton" +
                                  std::to_string(caso.param.boton);
                         });

TEST(Botones, LaAccionGuardadaAlBajarManda) {
  ConMundo c;
  c.guardar({{"Boton1Accion", Valor::entero(6)}});
  c.iniciarAgente();
  c.mundo.inyectar(1, tipoDerechoAbajo, {{campoNumeroBoton, 1}});
  // Lets the agent handle the press under action 6 before the setting changes; without this step
  // the reload could come first and the test would prove nothing.
  c.mundo.avanzar(1.5);
  c.guardar({{"Boton1Accion", Valor::entero(0)}});
  // Saving alone changes the stored preferences; this notification is what tells the running agent
  // to read them again.
  c.publicar(vadrilo::sufijoRecargar);
  c.mundo.inyectar(2, tipoDerechoArrastrado, {{campoNumeroBoton, 1}});
  c.mundo.inyectar(3, tipoDerechoArriba, {{campoNumeroBoton, 1}});
  c.mundo.avanzar(2);
  // If the release looked at the new action 0, "7 b1" and "4 b1" would reach the applications
  // without the "3 b1" they belong to.
  EXPECT_THAT(breves(c.mundo), IsEmpty());  // la suelta se traga con la acción 6 guardada
  ASSERT_EQ(c.mundo.avisosDock().size(), 1u);
  // Y la guardada quedó a cero: la siguiente pulsación ya va con la acción 0.
  pulsacion(c.mundo, 5, 1);
  c.mundo.avanzar(2);
  EXPECT_EQ(breves(c.mundo), sinCambio(1));
}

TEST(Botones, UnCambioAUnClicDuranteLaPulsacionNoPartePares) {
  ConMundo c;
  c.guardar({{"Boton3Accion", Valor::entero(0)}});
  c.iniciarAgente();
  c.mundo.inyectar(1, tipoOtroAbajo, {{campoNumeroBoton, 3}});
  c.mundo.avanzar(1.5);
  c.guardar({{"Boton3Accion", Valor::entero(1)}});
  c.publicar(vadrilo::sufijoRecargar);
  c.mundo.inyectar(2, tipoOtroArriba, {{campoNumeroBoton, 3}});
  c.mundo.avanzar(2);
  // The press went out as button 3, so the release must too. Using the new action 1 would give "2
  // b0": button 3 would stay down and the left button would be released without having been
  // pressed.
  EXPECT_THAT(breves(c.mundo), ElementsAre("25 b3", "26 b3"));
}

TEST(Botones, UnaSueltaSinBajadaPasa) {
  ConMundo c;
  // Action 8 is configured, but it is chosen at the press. Without a press there is nothing to
  // apply, so the drag and the release go through as they came.
  c.guardar({{"Boton2Accion", Valor::entero(8)}});
  c.iniciarAgente();
  c.mundo.inyectar(1, tipoOtroArrastrado, {{campoNumeroBoton, 2}});
  c.mundo.inyectar(1.1, tipoOtroArriba, {{campoNumeroBoton, 2}});
  c.mundo.avanzar(2);
  EXPECT_THAT(breves(c.mundo), ElementsAre("27 b2", "26 b2"));
  EXPECT_THAT(c.mundo.avisosDock(), IsEmpty());
}

TEST(Botones, ElIzquierdoYLosBotonesDelCincoEnAdelantePasan) {
  ConMundo c;
  // Action 4 sits on both ends of the configurable range, buttons 1 and 4, so an index off by one
  // would turn button 0 or 5 into key events.
  c.guardar({{"Boton1Accion", Valor::entero(4)}, {"Boton4Accion", Valor::entero(4)}});
  c.iniciarAgente();
  for (std::int64_t b : {0, 5, 9}) {
    c.mundo.inyectar(1, tipoOtroAbajo, {{campoNumeroBoton, b}});
    c.mundo.inyectar(1, tipoOtroArriba, {{campoNumeroBoton, b}});
  }
  // The left button has its own event types, so it is checked apart from the button number 0 that
  // arrives with the "other" types above.
  c.mundo.inyectar(1, tipoIzquierdoArrastrado, {{campoNumeroBoton, 0}});
  c.mundo.avanzar(1);
  EXPECT_THAT(breves(c.mundo),
              ElementsAre("25 b0", "26 b0", "25 b5", "26 b5", "25 b9", "26 b9", "6 b0"));
}

TEST(Botones, SinTeclaNiAplicacionNoSeMandaNadaYSeTragaTodo) {
  ConMundo c;
  // A key of -1 means that none was chosen, and button 2 has action 11 with no application stored.
  // Both gestures are swallowed and nothing is logged beyond the two startup lines.
  c.guardar({{"Boton1Accion", Valor::entero(10)},
             {"Boton1Tecla", Valor::entero(-1)},
             {"Boton2Accion", Valor::entero(11)}});
  int pid = c.iniciarAgente();
  pulsacion(c.mundo, 1, 1);
  pulsacion(c.mundo, 2, 2);
  c.mundo.avanzar(3);
  EXPECT_THAT(breves(c.mundo), IsEmpty());
  EXPECT_THAT(c.mundo.aplicacionesAbiertas(), IsEmpty());
  EXPECT_EQ(c.mensajes(pid).size(), 2u);
}

TEST(Botones, UnaAplicacionQueNoExisteDejaLaAdvertenciaConElCodigo) {
  ConMundo c;
  // The space and the accent in the name also check that the path reaches the log message
  // unchanged.
  std::string ruta = (c.mundo.raiz() / "Applications" / "No está.app").string();
  c.guardar({{"Boton4Accion", Valor::entero(11)}, {"Boton4App", Valor::cadena(ruta)}});
  int pid = c.iniciarAgente();
  pulsacion(c.mundo, 1, 4);
  pulsacion(c.mundo, 2, 4);
  c.mundo.avanzar(3);
  EXPECT_THAT(breves(c.mundo), IsEmpty());
  auto lineas = c.mundo.registro(pid);
  // Two startup lines plus one warning for each of the two presses; the ASSERT protects the
  // indexes used below.
  ASSERT_EQ(lineas.size(), 4u);
  EXPECT_EQ(lineas[2].mensaje, "Vadrilo: no se pudo abrir " + ruta + " (-43)");
  EXPECT_EQ(lineas[2].nivel, Nivel::advertencia);
  EXPECT_EQ(lineas[3].mensaje, lineas[2].mensaje);  // una por pulsación
}

TEST(Botones, UnDobleClicSinUnParDeEventosMandaElOtro) {
  ConMundo c;
  c.guardar({{"Boton2Accion", Valor::entero(12)}});
  c.iniciarAgente();
  c.mundo.inyectar(1, tipoOtroAbajo, {{campoNumeroBoton, 2}});
  // Stops before the press at second 1, so the failures set up next are used by the agent while it
  // handles that press.
  c.mundo.avanzarHasta(0.5);
  // El evento vacío del puntero y el primer evento del primer par fallan.
  c.mundo.fallarCreaciones(2);
  c.mundo.avanzar(1);
  // The first failure takes away the pointer position and the second one the press of the first
  // pair. Its release is dropped with it, since alone it would be a release without a press, and
  // the second pair still goes out with click count 2.
  EXPECT_THAT(breves(c.mundo), ElementsAre("1 b0 c2 m", "2 b0 c2 m"));
  EXPECT_EQ(c.mundo.entregados()[0].ubicacion, (Punto{0, 0}));  // sin evento vacío, (0, 0)
}

// Atajos del sistema: el dominio de las teclas rápidas simbólicas, como archivo real.
// Con "enabled" de cualquier tipo, o sin él.
Valor atajoCon(std::optional<Valor> activo, std::vector<Valor> parametros) {
  // Builds one entry in the layout the agent reads: "enabled" beside a "value" that holds the
  // parameters and the type.
  Diccionario valor{{"parameters", Valor::arreglo(std::move(parametros))},
                    {"type", Valor::cadena("standard")}};
  Diccionario e{{"value", Valor::diccionario(std::move(valor))}};
  // With nullopt the key is left out altogether, which is a different case from false: the table
  // expects the first to count as active and the second not to.
  if (activo) e.emplace("enabled", std::move(*activo));
  return Valor::diccionario(std::move(e));
}

Valor atajo(std::optional<bool> activo, std::vector<Valor> parametros) {
  return atajoCon(activo ? std::optional(Valor::booleano(*activo)) : std::nullopt,
                  std::move(parametros));
}

void guardarAtajos(ConMundo& c, Diccionario atajos) {
  // Written from the panel process into the domain of the system shortcuts, and then synchronised
  // so that the agent, which is another process, can read it.
  c.mundo.en(c.panel, [&] {
    ponerValorApp("AppleSymbolicHotKeys", Valor::diccionario(std::move(atajos)),
                  "com.apple.symbolichotkeys");
    sincronizarApp("com.apple.symbolichotkeys");
  });
}

Valor n(std::int64_t x) {
  return Valor::entero(x);
}

// The list of keys also decides the rest of the check: when it is empty, the test expects one
// notice to the Dock instead.
struct CasoAtajo {
  const char* nombre;
  std::optional<Valor> entrada;  // la del atajo 32; vacío: no está
  std::vector<std::string> teclas;
};

void PrintTo(const CasoAtajo& c, std::ostream* os) {
  *os << c.nombre;
}

class Atajos : public ::testing::TestWithParam<CasoAtajo> {};

TEST_P(Atajos, ElAtajoActivoSePulsaYSiNoSeAvisaAlDock) {
  const CasoAtajo& caso = GetParam();
  ConMundo c;
  // Entry 62 is a decoy, active and with key 111, so reading the wrong shortcut for action 6 would
  // show up as "k111" or as a key press where none is expected.
  Diccionario atajos{{"62", atajo(true, {n(65535), n(111), n(0)})}};
  if (caso.entrada) atajos.emplace("32", *caso.entrada);
  guardarAtajos(c, std::move(atajos));
  c.guardar({{"Boton2Accion", Valor::entero(6)}});
  c.iniciarAgente();
  pulsacion(c.mundo, 1, 2);
  c.mundo.avanzar(2);
  EXPECT_EQ(breves(c.mundo), caso.teclas);
  // The two paths exclude each other: either the shortcut is pressed or the Dock gets one notice.
  EXPECT_EQ(c.mundo.avisosDock().size(), caso.teclas.empty() ? 1u : 0u);
}

// The second parameter is the key and the third the flags: 101 with 0x80000 gives "10 k101
// f80000". Keys 0 and 127 are accepted, while 128 and 65535 are not, so the limits of the valid
// range are covered. An entry with a missing or non-numeric parameter counts as no shortcut and
// goes to the Dock.
INSTANTIATE_TEST_SUITE_P(
    Tabla, Atajos,
    ::testing::Values(
        CasoAtajo{"activo",
                  atajo(true, {n(65535), n(101), n(0x80000)}),
                  {"10 k101 f80000", "11 k101 f80000"}},
        CasoAtajo{"sinEnabledCuentaComoActivo",
                  atajo(std::nullopt, {n(65535), n(0), n(0)}),
                  {"10 k0", "11 k0"}},
        CasoAtajo{"tecla127",
                  atajo(true, {n(65535), n(127), n(0x100000)}),
                  {"10 k127 f100000", "11 k127 f100000"}},
        CasoAtajo{"tecla128", atajo(true, {n(65535), n(128), n(0)}), {}},
        CasoAtajo{"teclaNinguna", atajo(true, {n(65535), n(65535), n(0)}), {}},
        CasoAtajo{"desactivado", atajo(false, {n(65535), n(101), n(0)}), {}},
        CasoAtajo{"ausente", std::nullopt, {}},
        CasoAtajo{"parametrosNoNumeros",
                  atajo(true, {n(65535), Valor::cadena("101"), Valor::booleano(true)}),
                  {}},
        CasoAtajo{"dosParametros", atajo(true, {n(65535), n(101)}), {}},
        CasoAtajo{"entradaNoDiccionario", Valor::entero(1), {}},
        // "enabled" de otro tipo, con la lectura booleana de las preferencias: lo que no es un
        // booleano válido tampoco enciende el atajo.
        CasoAtajo{"enabledEnteroUno",
                  atajoCon(n(1), {n(65535), n(101), n(0)}),
                  {"10 k101", "11 k101"}},
        CasoAtajo{"enabledEnteroCero", atajoCon(n(0), {n(65535), n(101), n(0)}), {}},
        CasoAtajo{"enabledTextoYes",
                  atajoCon(Valor::cadena("YES"), {n(65535), n(101), n(0)}),
                  {"10 k101", "11 k101"}},
        CasoAtajo{
            "enabledTextoFalse", atajoCon(Valor::cadena("False"), {n(65535), n(101), n(0)}), {}},
        CasoAtajo{
            "enabledRealUnoNoEsBooleano", atajoCon(Valor::real(1.0), {n(65535), n(101), n(0)}), {}},
        CasoAtajo{"enabledTextoUnoNoEsBooleano",
                  atajoCon(Valor::cadena("1"), {n(65535), n(101), n(0)}),
                  {}},
        CasoAtajo{"enabledArregloNoEsBooleano",
                  atajoCon(Valor::arreglo({Valor::booleano(true)}), {n(65535), n(101), n(0)}),
                  {}}),
    [](const auto& caso) { return std::string(caso.param.nombre); });

// Un archivo de teclas rápidas de decenas de miles de niveles es ilegible: sin atajo, Dock.
TEST(Atajos, UnArchivoDeAtajosDemasiadoHondoVaPorElDock) {
  for (const auto& forma : pruebas::formasHondas) {
    SCOPED_TRACE(forma.nombre);
    ConMundo c;
    c.guardar({{"Boton2Accion", Valor::entero(6)}});
    int pid = c.iniciarAgente();
    // The file is written as raw bytes instead of through guardarAtajos, since its nesting is the
    // point of the test and no Valor is built for it.
    pruebas::escribirBytes(c.mundo.carpetaPreferencias() / "com.apple.symbolichotkeys.plist",
                           forma.hacer(pruebas::nivelesDeMas));
    pulsacion(c.mundo, 1, 2);
    c.mundo.avanzar(2);
    // The agent has to outlive the reading: a parser that recursed without limit would exhaust the
    // stack at this depth.
    EXPECT_TRUE(c.mundo.vivo(pid));
    EXPECT_THAT(breves(c.mundo), IsEmpty());
    ASSERT_EQ(c.mundo.avisosDock().size(), 1u);
    EXPECT_EQ(c.mundo.avisosDock()[0].nombre, "com.apple.expose.awake");
  }
}

TEST(Atajos, SinFuncionDelDockAdvierteCadaPulsacionYLaBuscaUnaVez) {
  ConMundo c;
  c.mundo.ponerFuncionDock(false);
  // Shortcut 62, for action 9, is stored as disabled, while shortcut 36, for action 8, is not
  // stored at all. Both give the same message, so an absent entry counts as disabled.
  guardarAtajos(c, {{"62", atajo(false, {n(65535), n(111), n(0)})}});
  c.guardar({{"Boton3Accion", Valor::entero(9)}, {"Boton4Accion", Valor::entero(8)}});
  int pid = c.iniciarAgente();
  // Taken after the agent starts, so the difference below belongs to the presses.
  auto busquedas = c.mundo.busquedasDeFunciones();
  pulsacion(c.mundo, 1, 3);
  pulsacion(c.mundo, 2, 3);
  pulsacion(c.mundo, 3, 4);
  c.mundo.avanzar(4);
  EXPECT_THAT(
      c.mensajes(pid),
      ElementsAre(::testing::_, ::testing::_,
                  "Vadrilo: el atajo 62 está desactivado y no hay CoreDockSendNotification",
                  "Vadrilo: el atajo 62 está desactivado y no hay CoreDockSendNotification",
                  "Vadrilo: el atajo 36 está desactivado y no hay CoreDockSendNotification"));
  // Three presses and two different actions add one search: the agent also remembers that the
  // function was not found.
  EXPECT_EQ(c.mundo.busquedasDeFunciones(), busquedas + 1);
  EXPECT_THAT(breves(c.mundo), IsEmpty());
}

TEST(Atajos, ConLaFuncionSeLlamaConElNombreYSeBuscaUnaVezEnLaVidaDelAgente) {
  ConMundo c;
  c.guardar({{"Boton1Accion", Valor::entero(9)}, {"Boton2Accion", Valor::entero(7)}});
  int primero = c.iniciarAgente();
  pulsacion(c.mundo, 1, 1);
  pulsacion(c.mundo, 2, 2);
  pulsacion(c.mundo, 3, 1);
  c.mundo.avanzar(4);
  std::vector<std::string> nombres;
  for (const auto& a : c.mundo.avisosDock()) nombres.push_back(a.nombre);
  EXPECT_THAT(nombres, ElementsAre("com.apple.dashboard.awake", "com.apple.expose.front.awake",
                                   "com.apple.dashboard.awake"));
  // One search serves three presses and two different notices, so what is kept is the function and
  // not the result for one name.
  EXPECT_EQ(c.mundo.busquedasDeFunciones(), 1u);
  // Otro agente, otra vida: vuelve a buscarla.
  c.mundo.senal(primero, 15);
  // The new process starts without what the previous one had found, so its first notice searches
  // again and the total rises to 2.
  c.iniciarAgente();
  pulsacion(c.mundo, 10, 1);
  c.mundo.avanzar(12);
  EXPECT_EQ(c.mundo.busquedasDeFunciones(), 2u);
}

// Propiedad: toda bajada que llega a las aplicaciones tiene después su suelta del mismo tipo y
// botón, aunque las acciones cambien entre medias.
struct Canal {
  // Keeps buttons and keys apart, because button 1 and key 1 share the same number. The defaulted
  // comparison below gives the order that std::map needs.
  bool raton;
  std::int64_t boton;  // o la tecla
  auto operator<=>(const Canal&) const = default;
};

// Gives the channel of an event and +1 for a press or -1 for a release, so a plain sum tells how
// many are open: "1 b0" adds one to button 0 and "2 b0" takes it away. Drags open and close
// nothing and give nullopt.
std::optional<std::pair<Canal, int>> sentido(const sim::EventoVisto& e) {
  switch (e.tipo) {
    case tipoIzquierdoAbajo:
    case tipoDerechoAbajo:
    case tipoOtroAbajo:
      return std::pair{Canal{true, e.campo(campoNumeroBoton)}, +1};
    case tipoIzquierdoArriba:
    case tipoDerechoArriba:
    case tipoOtroArriba:
      return std::pair{Canal{true, e.campo(campoNumeroBoton)}, -1};
    case tipoTeclaAbajo:
      return std::pair{Canal{false, e.campo(campoCodigoTecla)}, +1};
    case tipoTeclaArriba:
      return std::pair{Canal{false, e.campo(campoCodigoTecla)}, -1};
    default:
      return std::nullopt;
  }
}

// Expects a mouse press; a type that is neither left nor right is taken as "other".
TipoEvento tipoSuelta(TipoEvento bajada) {
  return bajada == tipoIzquierdoAbajo ? tipoIzquierdoArriba
         : bajada == tipoDerechoAbajo ? tipoDerechoArriba
                                      : tipoOtroArriba;
}

TEST(BotonesPropiedad, CadaBajadaQueLlegaTieneSuSuelta) {
  // The seed goes into the trace with the number of the run, so a failing sequence can be
  // generated again.
  unsigned s = pruebas::semilla();
  std::mt19937 azar(s);
  for (int prueba = 0; prueba < 25; ++prueba) {
    SCOPED_TRACE("semilla " + std::to_string(s) + ", prueba " + std::to_string(prueba));
    ConMundo c;
    c.iniciarAgente();
    // Five places so that buttons 1 to 4 index it directly; place 0 stays unused.
    bool pulsado[5] = {};
    double t = 1;
    for (int paso = 0; paso < 60; ++paso, t += 0.05) {
      if (azar() % 4 == 0) {  // cambio de acciones entre medias
        int b = 1 + azar() % 4;
        // The remainders keep the values in range: actions 0 to 12 and keys 0 to 127.
        c.guardar({{"Boton" + std::to_string(b) + "Accion", Valor::entero(azar() % 13)},
                   {"Boton" + std::to_string(b) + "Tecla", Valor::entero(azar() % 128)}});
        c.publicar(vadrilo::sufijoRecargar);
      }
      int b = 1 + azar() % 4;
      TiposBoton tb = tiposDe(b);
      // The input itself is well formed: a free button is pressed, and a held one is dragged or
      // released with equal chance. A release without its press in the output therefore comes from
      // the agent.
      TipoEvento tipo = !pulsado[b] ? tb.bajar : (azar() % 2 ? tb.arrastrar : tb.soltar);
      if (tipo == tb.bajar) pulsado[b] = true;
      if (tipo == tb.soltar) pulsado[b] = false;
      c.mundo.inyectar(t, tipo, {{campoNumeroBoton, b}});
      // Advancing step by step makes the reloads happen between the events of a gesture, which is
      // the situation under test.
      c.mundo.avanzarHasta(t);
    }
    for (int b = 1; b <= 4; ++b) {
      // Buttons still held at the end are released; otherwise their channels would stay open and
      // the final check for zero would fail without a fault in the agent.
      if (pulsado[b]) c.mundo.inyectar(t, tiposDe(b).soltar, {{campoNumeroBoton, b}});
    }
    c.mundo.avanzar(1);
    std::map<Canal, int> abiertas;
    std::map<Canal, std::vector<TipoEvento>> bajadas;
    for (const auto& e : c.mundo.entregados()) {
      auto sc = sentido(e);
      if (!sc) continue;
      auto [canal, d] = *sc;
      // A count and not a flag, because two held buttons with action 1 are both seen as button 0
      // and their gestures can overlap. It must not go below zero along the way, which a check at
      // the end alone would miss.
      abiertas[canal] += d;
      EXPECT_GE(abiertas[canal], 0) << "una suelta sin su bajada en " << breve(e);
      if (canal.raton && d > 0) bajadas[canal].push_back(e.tipo);
      if (canal.raton && d < 0 && !bajadas[canal].empty()) {
        // La suelta es del mismo tipo que alguna bajada abierta de ese botón.
        auto& v = bajadas[canal];
        // The number of the button is not enough: a press of type 25 needs a release of type 26,
        // even if another release carries the same number.
        auto it =
            std::find_if(v.begin(), v.end(), [&](TipoEvento b) { return tipoSuelta(b) == e.tipo; });
        EXPECT_NE(it, v.end()) << breve(e);
        // Removes the press that was matched, so one press cannot justify two releases.
        if (it != v.end()) v.erase(it);
      }
    }
    // Zero in each channel means that no button or key was left held down for the applications.
    for (const auto& [canal, abiertasCanal] : abiertas) EXPECT_EQ(abiertasCanal, 0);
  }
}

}  // namespace
