// La aceleración del sistema, la prueba de 15 segundos con vuelta atrás, la confirmación del
// panel y el acorde de emergencia, en el reloj virtual.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "agent/ajustes.h"
#include "plataforma/eventos.h"
#include "plataforma/preferencias.h"
#include "soporte/avisos.h"
#include "soporte/ayudas.h"
#include "soporte/ayudas_archivos.h"

namespace {

using namespace plataforma;
using pruebas::Clave;
using pruebas::ConMundo;
using pruebas::publicados;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Four bits set, 0x20000 through 0x100000. The table of chord cases builds on this: 0x1C0000 is
// the same mask without 0x20000, and adding 0x10000 gives 0x1F0000, which still contains all four.
constexpr BanderasEvento acorde = 0x1E0000;

Clave si(const char* k) {
  return {k, Valor::booleano(true)};
}
Clave no(const char* k) {
  return {k, Valor::booleano(false)};
}
Clave real(const char* k, double x) {
  return {k, Valor::real(x)};
}

// Returns the accelerations in the order the simulated system recorded them, so callers can
// compare whole sequences and catch a missing, extra or misplaced write. The key check is an
// EXPECT, so a wrong key fails the test but its value is still collected.
std::vector<double> valores(const sim::Mundo& m) {
  std::vector<double> r;
  for (const auto& a : m.aceleraciones()) {
    EXPECT_EQ(a.clave, "HIDMouseAcceleration");
    r.push_back(a.valor);
  }
  return r;
}

// La aceleración que se da al sistema según los ajustes al arrancar.
struct CasoAceleracion {
  const char* nombre;
  std::vector<Clave> claves;
  // Full sequence expected after startup. An empty list means the agent must not touch the system
  // at all, which is different from writing a default.
  std::vector<double> puestas;
};

// GoogleTest finds this overload by argument lookup and prints the case name in failures instead
// of a dump of the struct's bytes.
void PrintTo(const CasoAceleracion& c, std::ostream* os) {
  *os << c.nombre;
}

// The parameterized cases are registered under "Tabla/Aceleracion", so they live beside the plain
// TEST(Aceleracion, ...) ones without the two kinds of suite clashing.
class Aceleracion : public ::testing::TestWithParam<CasoAceleracion> {};

TEST_P(Aceleracion, AlArrancarSePoneLaQueToca) {
  ConMundo c;
  c.guardar(GetParam().claves);
  c.iniciarAgente();
  EXPECT_EQ(valores(c.mundo), GetParam().puestas);
  EXPECT_TRUE(publicados(c.mundo, vadrilo::sufijoPrueba).empty());  // el arranque no prueba
}

// A saved speed counts only with ControlarPuntero: 3 alone writes nothing, 3 with control writes
// 3. SinAceleracion or CurvaPropia turns the write into -1 whatever the speed says, and the curve
// needs no control for that.
INSTANTIATE_TEST_SUITE_P(
    Tabla, Aceleracion,
    ::testing::Values(
        CasoAceleracion{"nada", {}, {}},
        CasoAceleracion{"soloVelocidadSinControl", {real("Velocidad", 3)}, {}},
        CasoAceleracion{"control", {si("ControlarPuntero"), real("Velocidad", 3)}, {3}},
        CasoAceleracion{"controlSinAceleracion",
                        {si("ControlarPuntero"), si("SinAceleracion"), real("Velocidad", 3)},
                        {-1}},
        CasoAceleracion{
            "laCurvaGana", {si("CurvaPropia"), si("ControlarPuntero"), real("Velocidad", 2)}, {-1}},
        CasoAceleracion{"curvaSola", {si("CurvaPropia")}, {-1}}),
    [](const auto& caso) { return std::string(caso.param.nombre); });

TEST(Aceleracion, ArrancarConControlAnotaLaAceleracionYLuegoElResumen) {
  ConMundo c;
  c.guardar({si("ControlarPuntero"), real("Velocidad", 3)});
  int pid = c.iniciarAgente();
  auto m = c.mensajes(pid);
  ASSERT_GE(m.size(), 2u);
  EXPECT_EQ(m[0], "Vadrilo: aceleración del ratón = 3.00 (bien)");
  // rfind with position 0 can only match at the start, so this is a prefix test; the rest of the
  // summary line is left free to change.
  EXPECT_EQ(m[1].rfind("Vadrilo: ajustes: ", 0), 0u);
}

// The value is written on each load even when it has not changed: one startup plus two reloads
// give 2.5 three times. Skipping equal values would break both this sequence and the message
// count.
TEST(Aceleracion, CadaRecargaConControlLaVuelveAPoner) {
  ConMundo c;
  c.guardar({si("ControlarPuntero"), real("Velocidad", 2.5)});
  int pid = c.iniciarAgente();
  c.publicar(vadrilo::sufijoRecargar);
  c.publicar(vadrilo::sufijoRecargar);
  c.mundo.asentar();
  EXPECT_THAT(valores(c.mundo), ElementsAre(2.5, 2.5, 2.5));
  EXPECT_EQ(c.mensajes(pid).size(), 7u);  // 3 × (aceleración + resumen) + tap
}

struct CasoDevolucion {
  const char* nombre;
  std::optional<Valor> escala;  // "com.apple.mouse.scaling" en las preferencias globales
  // Value the agent must write when control is turned off, after reading the user's preference.
  double devuelta;
};

void PrintTo(const CasoDevolucion& c, std::ostream* os) {
  *os << c.nombre;
}

class Devolucion : public ::testing::TestWithParam<CasoDevolucion> {};

TEST_P(Devolucion, AlApagarElControlSeDevuelveLaDelUsuarioUnaVez) {
  ConMundo c;
  if (GetParam().escala) {
    // Written from the panel's process into the global domain and synchronized before the agent
    // starts, so that the agent finds it when it later has to give the acceleration back.
    c.mundo.en(c.panel, [&] {
      ponerValorApp("com.apple.mouse.scaling", *GetParam().escala, cualquierAplicacion);
      sincronizarApp(cualquierAplicacion);
    });
  }
  c.guardar({si("ControlarPuntero"), real("Velocidad", 4)});
  c.iniciarAgente();
  // The key is stored explicitly as false. The change has no effect until the reload below makes
  // the agent load it.
  c.guardar({no("ControlarPuntero")});
  c.publicar(vadrilo::sufijoRecargar);
  c.publicar(vadrilo::sufijoRecargar);  // la segunda ya no toca el sistema
  c.mundo.asentar();
  // Exactly two entries: the 4 set at startup and one return. A third would mean that the second
  // reload had given the acceleration back again.
  EXPECT_THAT(valores(c.mundo), ElementsAre(4, GetParam().devuelta));
}

// Two different fallbacks are fixed here. A missing, boolean or non-finite preference gives 1,
// while a text in which no number can be read gives 0. Leading spaces in a text are accepted, so "
// 0.6875" gives 0.6875.
INSTANTIATE_TEST_SUITE_P(
    Tabla, Devolucion,
    ::testing::Values(CasoDevolucion{"numero", Valor::real(0.5), 0.5},
                      CasoDevolucion{"entero", Valor::entero(2), 2},
                      CasoDevolucion{"textoConNumero", Valor::cadena(" 0.6875"), 0.6875},
                      CasoDevolucion{"textoSinNumero", Valor::cadena("rápido"), 0},
                      CasoDevolucion{"ausente", std::nullopt, 1},
                      CasoDevolucion{"booleano", Valor::booleano(true), 1},
                      // Ni un NaN ni un infinito llegan al sistema: valen como si faltaran.
                      CasoDevolucion{"realNaN", Valor::real(std::nan("")), 1},
                      CasoDevolucion{"realInfinito", Valor::real(HUGE_VAL), 1},
                      CasoDevolucion{"realMenosInfinito", Valor::real(-HUGE_VAL), 1},
                      // La lectura decimal de un texto no ve número en "nan" ni en "inf".
                      CasoDevolucion{"textoNan", Valor::cadena("nan"), 0},
                      CasoDevolucion{"textoInf", Valor::cadena("inf"), 0}),
    [](const auto& caso) { return std::string(caso.param.nombre); });

// The return counts as done once attempted, even if the HID system could not be opened.
TEST(Aceleracion, SiNoSeAbreElHidSeAdvierteYNoSeReintentaLaDevolucion) {
  ConMundo c;
  c.mundo.ponerHid(false);
  c.guardar({si("ControlarPuntero")});
  int pid = c.iniciarAgente();
  c.guardar({no("ControlarPuntero")});
  c.publicar(vadrilo::sufijoRecargar);
  c.mundo.asentar();
  // Opening works again before the third load, so a retry would leave a value in the list. The
  // list staying empty is what proves there was none.
  c.mundo.ponerHid(true);
  c.publicar(vadrilo::sufijoRecargar);
  c.mundo.asentar();
  EXPECT_THAT(valores(c.mundo), IsEmpty());
  auto lineas = c.mundo.registro(pid);
  int advertencias = 0;
  for (const auto& l : lineas) {
    if (l.mensaje == "Vadrilo: no se pudo abrir IOHIDSystem") {
      EXPECT_EQ(l.nivel, Nivel::advertencia);
      ++advertencias;
    }
  }
  EXPECT_EQ(advertencias, 2);  // al arrancar y en la devolución; la tercera carga no lo intenta
}

TEST(Aceleracion, SiElSistemaLaRechazaSeAnotaError) {
  ConMundo c;
  // Here the system opens but refuses the value, unlike ponerHid(false), where it cannot be opened
  // at all. The log still shows the value that was attempted, -1.00, with the result in brackets.
  c.mundo.ponerHid(true, 5);
  c.guardar({si("CurvaPropia")});
  int pid = c.iniciarAgente();
  EXPECT_EQ(c.mensajes(pid)[0], "Vadrilo: aceleración del ratón = -1.00 (error)");
}

// Ending the process is not the same as turning control off: the 3 stays in place after the
// signal, and the 60 seconds leave room for any late write to show up.
TEST(Aceleracion, UnAgenteTerminadoNoDevuelveLaAceleracion) {
  ConMundo c;
  c.guardar({si("ControlarPuntero"), real("Velocidad", 3)});
  int pid = c.iniciarAgente();
  c.mundo.senal(pid, 15);
  c.mundo.avanzar(60);
  EXPECT_THAT(valores(c.mundo), ElementsAre(3));
}

// La prueba de 15 segundos.
struct Prueba : ::testing::Test {
  // The settings are saved before the agent starts, so they become the confirmed state that later
  // changes are compared with and undone to. With no arguments that state is the agent's own
  // defaults.
  void arrancar(std::vector<Clave> claves = {}) {
    c.guardar(claves);
    pid = c.iniciarAgente();
    c.escuchar(vadrilo::sufijoDeshecho);
  }
  // Un cambio del panel en el instante t: guarda y pide recargar.
  void cambiar(double t, std::vector<Clave> claves) {
    c.mundo.avanzarHasta(t);
    c.guardar(claves);
    c.publicar(vadrilo::sufijoRecargar);
    c.mundo.asentar();
  }
  ConMundo c;
  int pid = 0;
};

// The change at 1 opens a trial that ends at 1 + 15 = 16. Checking at 15.999 and again at 16 pins
// the deadline from both sides, and the notice that opens it carries the duration as the text
// "15".
TEST_F(Prueba, UnCambioDelPunteroSinConfirmarSeDeshaceALos15Segundos) {
  arrancar({real("Velocidad", 1.5), {"ModoRueda", Valor::entero(1)}});
  cambiar(1, {real("Velocidad", 4)});
  EXPECT_THAT(publicados(c.mundo, vadrilo::sufijoPrueba),
              ElementsAre(std::pair{1.0, std::optional<std::string>("15")}));
  c.mundo.avanzarHasta(15.999);
  EXPECT_THAT(c.recibidos, IsEmpty());
  c.mundo.avanzarHasta(16);
  ASSERT_EQ(c.recibidos.size(), 1u);
  EXPECT_EQ(c.recibidos[0].tiempo, 16);
  EXPECT_EQ(c.recibidos[0].objeto, std::nullopt);
  auto disco = pruebas::preferenciasEnDisco(c.mundo);
  EXPECT_EQ(disco.at("Velocidad"), Valor::real(1.5));
  EXPECT_EQ(disco.at("ModoRueda"), Valor::entero(1));  // lo que no es del puntero no se toca
  EXPECT_EQ(c.mensajes(pid).back(), "Vadrilo: puntero restablecido (la prueba no se confirmó)");
  // The agent's settings are read inside its own process, to check that memory was restored as
  // well as the disk.
  c.mundo.en(pid, [] { EXPECT_EQ(agente::aj->velocidad, 1.5); });
  // Y ya no hay prueba: nada más pasa.
  c.mundo.avanzar(60);
  EXPECT_EQ(c.recibidos.size(), 1u);
}

TEST_F(Prueba, LasNueveClavesVuelvenYEstanEnDiscoAntesDelAviso) {
  arrancar();
  cambiar(1, {si("ControlarPuntero"),
              si("SinAceleracion"),
              si("CurvaPropia"),
              real("Velocidad", 2),
              real("CurvaSensibilidad", 2),
              real("CurvaAceleracion", 1),
              real("CurvaUmbral", 3),
              real("CurvaExponente", 2),
              real("CurvaTope", 8),
              {"LineasPorPaso", Valor::real(7)}});
  // El panel lee el disco en cuanto le llega ".deshecho".
  Diccionario leido;
  // The reading happens inside the callback, at the moment of the notice. Reading after the clock
  // stops would also pass if the agent announced first and saved later. The callback captures
  // nothing, so the dictionary travels as the observer pointer.
  c.mundo.en(c.panel, [&] {
    centroDistribuido().observar(
        &leido,
        [](CentroAvisos&, void* o, std::string_view, const std::string*) {
          sincronizarApp(vadrilo::dominioApp);
          auto& d = *static_cast<Diccionario*>(o);
          for (const auto& k : clavesDe(vadrilo::dominioApp, Host::cualquiera)) {
            d.emplace(k, *copiarValorApp(k, vadrilo::dominioApp));
          }
        },
        agente::nombreAviso(vadrilo::sufijoDeshecho));
  });
  c.mundo.avanzarHasta(16);
  EXPECT_EQ(leido.at("ControlarPuntero"), Valor::booleano(false));
  EXPECT_EQ(leido.at("SinAceleracion"), Valor::booleano(false));
  EXPECT_EQ(leido.at("CurvaPropia"), Valor::booleano(false));
  EXPECT_EQ(leido.at("Velocidad"), Valor::real(1.5));
  EXPECT_EQ(leido.at("CurvaSensibilidad"), Valor::real(1.0));
  EXPECT_EQ(leido.at("CurvaAceleracion"), Valor::real(0.4));
  EXPECT_EQ(leido.at("CurvaUmbral"), Valor::real(2.0));
  EXPECT_EQ(leido.at("CurvaExponente"), Valor::real(1.5));
  EXPECT_EQ(leido.at("CurvaTope"), Valor::real(6.0));
  EXPECT_EQ(leido.at("LineasPorPaso"), Valor::real(7));
}

// The trial writes the default speed, 1.5, and undoing it writes the user's 0.5. The last three
// messages fix the order: the acceleration is given back, the reloaded settings are summarized,
// and only then is the reset announced.
TEST_F(Prueba, AlDeshacerElControlSeDevuelveLaAceleracionEnOrden) {
  c.mundo.en(c.panel, [&] {
    ponerValorApp("com.apple.mouse.scaling", Valor::cadena("0.5"), cualquierAplicacion);
    sincronizarApp(cualquierAplicacion);
  });
  arrancar();
  cambiar(1, {si("ControlarPuntero")});
  c.mundo.avanzarHasta(16);
  EXPECT_THAT(valores(c.mundo), ElementsAre(1.5, 0.5));
  auto m = c.mensajes(pid);
  ASSERT_GE(m.size(), 3u);
  EXPECT_EQ(m[m.size() - 3], "Vadrilo: aceleración del ratón = 0.50 (bien)");
  EXPECT_EQ(m[m.size() - 2].rfind("Vadrilo: ajustes: ", 0), 0u);
  EXPECT_EQ(m[m.size() - 1], "Vadrilo: puntero restablecido (la prueba no se confirmó)");
}

// The first deadline would be 16; the reload at 10 moves it to 10 + 15 = 25 and publishes the
// trial notice again. Undoing then keeps ModoRueda at 0, since only pointer keys go back.
TEST_F(Prueba, CualquierRecargaReiniciaLos15Segundos) {
  arrancar();
  cambiar(1, {real("CurvaTope", 3)});
  cambiar(10, {{"ModoRueda", Valor::entero(0)}});  // no es del puntero, pero la prueba sigue
  EXPECT_EQ(publicados(c.mundo, vadrilo::sufijoPrueba).size(), 2u);
  c.mundo.avanzarHasta(24.999);
  EXPECT_THAT(c.recibidos, IsEmpty());
  c.mundo.avanzarHasta(25);
  EXPECT_EQ(c.recibidos.size(), 1u);
  EXPECT_EQ(pruebas::preferenciasEnDisco(c.mundo).at("ModoRueda"), Valor::entero(0));
}

// The comparison is with the last confirmed state, not with the previous load. Going from 2.5 back
// to 2 at second 5 therefore cancels the trial, with no second notice and nothing to undo at 16.
TEST_F(Prueba, VolverALoConfirmadoAntesDeTiempoTerminaLaPruebaSinDeshacer) {
  arrancar({real("Velocidad", 2)});
  cambiar(1, {real("Velocidad", 2.5)});
  cambiar(5, {real("Velocidad", 2)});
  c.mundo.avanzar(60);
  EXPECT_THAT(c.recibidos, IsEmpty());
  EXPECT_EQ(publicados(c.mundo, vadrilo::sufijoPrueba).size(), 1u);
}

TEST_F(Prueba, ConfirmarSinCambiosSoloRecargaYLoAnota) {
  arrancar();
  auto antes = c.mensajes(pid).size();
  c.publicar(vadrilo::sufijoConfirmar);
  c.mundo.asentar();
  auto m = c.mensajes(pid);
  // Two new lines: the summary from the load that confirming triggers, then the confirmation
  // itself.
  ASSERT_EQ(m.size(), antes + 2);
  EXPECT_EQ(m[antes].rfind("Vadrilo: ajustes: ", 0), 0u);
  EXPECT_EQ(m[antes + 1], "Vadrilo: ajustes del puntero confirmados");
  EXPECT_TRUE(publicados(c.mundo, vadrilo::sufijoPrueba).empty());
  EXPECT_THAT(valores(c.mundo), IsEmpty());
}

TEST_F(Prueba, ConfirmarUnCambioLoDejaYAcabaLaPrueba) {
  arrancar();
  c.mundo.avanzarHasta(1);
  c.guardar({real("Velocidad", 5)});
  c.publicar(vadrilo::sufijoConfirmar);  // sin ".recargar": la confirmación carga antes
  c.mundo.asentar();
  // The load made by the confirmation finds the new speed and opens a trial, which the
  // confirmation then closes. That is why one notice appears although nothing is undone later.
  EXPECT_EQ(publicados(c.mundo, vadrilo::sufijoPrueba).size(), 1u);
  c.mundo.avanzar(60);
  EXPECT_THAT(c.recibidos, IsEmpty());
  c.mundo.en(pid, [] { EXPECT_EQ(agente::aj->velocidad, 5); });
  // Lo confirmado ahora es lo nuevo: otra recarga no abre prueba.
  cambiar(70, {});
  EXPECT_EQ(publicados(c.mundo, vadrilo::sufijoPrueba).size(), 1u);
}

// El acorde de emergencia.
struct CasoAcorde {
  const char* nombre;
  std::vector<Clave> claves;
  BanderasEvento banderas;
  bool dispara;
};

void PrintTo(const CasoAcorde& c, std::ostream* os) {
  *os << c.nombre;
}

class Acorde : public ::testing::TestWithParam<CasoAcorde> {};

// The flags are injected at second 1 and the clock runs to 2, far short of 15 seconds, so an undo
// notice here can only come from the chord and not from an expired trial.
TEST_P(Acorde, SoloLosCuatroModificadoresConControlOCurva) {
  const CasoAcorde& caso = GetParam();
  ConMundo c;
  c.guardar(caso.claves);
  int pid = c.iniciarAgente();
  c.escuchar(vadrilo::sufijoDeshecho);
  c.mundo.inyectar(1, tipoBanderasCambiadas, {}, caso.banderas);
  c.mundo.avanzar(2);
  EXPECT_EQ(c.recibidos.size(), caso.dispara ? 1u : 0u);
  ASSERT_EQ(c.mundo.entregados().size(), 1u);  // el evento pasa siempre, sin cambios
  EXPECT_EQ(c.mundo.entregados()[0].banderas, caso.banderas);
  if (caso.dispara) {
    EXPECT_EQ(c.mensajes(pid).back(), "Vadrilo: puntero restablecido (teclas de emergencia)");
    c.mundo.en(pid, [] {
      EXPECT_FALSE(agente::aj->controlarPuntero);
      EXPECT_FALSE(agente::aj->curvaPropia);
    });
  }
}

// Extra flags do not prevent the match, but one missing flag does. SinAceleracion alone is not
// enough, because the chord acts only when there is control or a curve to turn off.
INSTANTIATE_TEST_SUITE_P(
    Tabla, Acorde,
    ::testing::Values(CasoAcorde{"cuatroConControl", {si("ControlarPuntero")}, acorde, true},
                      CasoAcorde{"cuatroConCurva", {si("CurvaPropia")}, acorde, true},
                      CasoAcorde{"conBloqMayus", {si("CurvaPropia")}, acorde | 0x10000, true},
                      CasoAcorde{"tres", {si("CurvaPropia")}, 0x1C0000, false},
                      CasoAcorde{"sinControlNiCurva", {si("SinAceleracion")}, acorde, false}),
    [](const auto& caso) { return std::string(caso.param.nombre); });

// The chord does not roll back the trial as the timeout does. It turns off the curve, leaves the
// other new values and takes them as confirmed, so the deadline at 16 passes with no second
// notice. The one notice arrives at 5, without waiting.
TEST_F(Prueba, ElAcordeDuranteUnaPruebaApagaLaCurvaYConfirmaLoDemas) {
  arrancar();
  cambiar(1, {si("CurvaPropia"), real("CurvaSensibilidad", 2), real("Velocidad", 3)});
  c.mundo.inyectar(5, tipoBanderasCambiadas, {}, acorde);
  c.mundo.inyectar(5.5, tipoBanderasCambiadas, {}, acorde);  // ya sin curva: nada
  c.mundo.avanzarHasta(6);
  ASSERT_EQ(c.recibidos.size(), 1u);
  EXPECT_EQ(c.recibidos[0].tiempo, 5);
  auto disco = pruebas::preferenciasEnDisco(c.mundo);
  EXPECT_EQ(disco.at("CurvaPropia"), Valor::booleano(false));
  EXPECT_EQ(disco.at("CurvaSensibilidad"), Valor::real(2));
  EXPECT_EQ(disco.at("Velocidad"), Valor::real(3));
  EXPECT_EQ(c.mensajes(pid).back(), "Vadrilo: puntero restablecido (teclas de emergencia)");
  // La sensibilidad nueva quedó confirmada: a los 15 s no se deshace nada.
  c.mundo.avanzar(60);
  EXPECT_EQ(c.recibidos.size(), 1u);
  c.mundo.en(pid, [] { EXPECT_EQ(agente::aj->curvaSensibilidad, 2); });
  // Velocidad 3 never reaches the system because control is off. The final 1 is the fallback for a
  // user with no saved scaling preference.
  EXPECT_THAT(valores(c.mundo), ElementsAre(-1, 1));  // la curva, y la devolución al apagarla
}

}  // namespace
