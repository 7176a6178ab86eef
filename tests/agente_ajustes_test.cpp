// La carga de ajustes: cada clave con su valor por defecto, su recorte y sus reglas de tipo.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "agent/ajustes.h"
#include "soporte/ayudas.h"

namespace {

using agente::Ajustes;
using plataforma::Valor;
using pruebas::ConMundo;

using Campo = std::function<double(const Ajustes&)>;

// Checks how preferences stored on disk end up in agente::aj, the settings the agent works with. A
// table drives one parameterised test: a case stores at most one key, starts an agent in a fresh
// world and compares one field, read as a double. The tests after it cover app paths, keys removed
// between loads, the summary line, the writers and the number of file reads. Preferences saved
// before iniciarAgente are seen by the first load; later ones need a published sufijoRecargar and
// then asentar. agente::aj is read inside mundo.en with the agent's pid, because its globals
// belong to that process.
struct CasoClave {
  const char* nombre;
  const char* clave;
  // With nullopt nothing is saved, so the row checks the default.
  std::optional<Valor> guardado;
  Campo campo;
  double esperado;
};

// These accessors widen ints, flags and reals to double, so that one column type and one
// comparison serve the whole table.
double modo(const Ajustes& a) {
  return a.modoRueda;
}
double lineas(const Ajustes& a) {
  return a.lineasPorPaso;
}
double pixeles(const Ajustes& a) {
  return a.pixelesPorPaso;
}
double duracion(const Ajustes& a) {
  return a.duracionSuaveMs;
}
double velocidad(const Ajustes& a) {
  return a.velocidad;
}
double invV(const Ajustes& a) {
  return a.invertirVertical;
}
double invH(const Ajustes& a) {
  return a.invertirHorizontal;
}
double controlar(const Ajustes& a) {
  return a.controlarPuntero;
}
double sinAcel(const Ajustes& a) {
  return a.sinAceleracion;
}
double curva(const Ajustes& a) {
  return a.curvaPropia;
}
double sens(const Ajustes& a) {
  return a.curvaSensibilidad;
}
double acel(const Ajustes& a) {
  return a.curvaAceleracion;
}
double umbral(const Ajustes& a) {
  return a.curvaUmbral;
}
double expo(const Ajustes& a) {
  return a.curvaExponente;
}
double tope(const Ajustes& a) {
  return a.curvaTope;
}
// The index is captured by value because the returned function outlives this call inside the
// table. Buttons are indexed by their own number, 1 to 4, with no shift.
Campo accion(int n) {
  return [n](const Ajustes& a) { return a.botones[n].accion; };
}
Campo tecla(int n) {
  return [n](const Ajustes& a) { return a.botones[n].tecla; };
}
// A double holds the full unsigned 32-bit range exactly, so the 4294967295 expected by modsEnorme
// compares without rounding.
Campo mods(int n) {
  return [n](const Ajustes& a) { return double(a.botones[n].mods); };
}

Valor ent(std::int64_t n) {
  return Valor::entero(n);
}
Valor real(double x) {
  return Valor::real(x);
}
Valor cad(const char* s) {
  return Valor::cadena(s);
}
Valor si() {
  return Valor::booleano(true);
}
const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

// Clamping comes before truncation: 1e12 in Boton1Mods is first cut to 4294967295 and only then
// made an integer, while 5.7 is already within the action limits and becomes 5. Infinity clamps
// like any large number, so LineasPorPaso gives 12, but NaN counts as not being a number and gives
// the default. Flags follow other rules: the integer 2 is true, yet the real 1.0 and the string
// "1" leave the flag at its default of false.
std::vector<CasoClave> casos() {
  return {
      // Valores por defecto con la clave ausente.
      {"modoAusente", "ModoRueda", std::nullopt, modo, 2},
      {"lineasAusente", "LineasPorPaso", std::nullopt, lineas, 3},
      {"pixelesAusente", "PixelesPorPaso", std::nullopt, pixeles, 60},
      {"duracionAusente", "DuracionSuaveMs", std::nullopt, duracion, 160},
      {"velocidadAusente", "Velocidad", std::nullopt, velocidad, 1.5},
      {"sensAusente", "CurvaSensibilidad", std::nullopt, sens, 1.0},
      {"acelAusente", "CurvaAceleracion", std::nullopt, acel, 0.4},
      {"umbralAusente", "CurvaUmbral", std::nullopt, umbral, 2.0},
      {"expoAusente", "CurvaExponente", std::nullopt, expo, 1.5},
      {"topeAusente", "CurvaTope", std::nullopt, tope, 6.0},
      {"teclaAusente", "Boton1Tecla", std::nullopt, tecla(1), -1},
      {"modsAusente", "Boton4Mods", std::nullopt, mods(4), 0},
      // Recortes a los límites.
      {"lineas20", "LineasPorPaso", ent(20), lineas, 12},
      {"pixeles5", "PixelesPorPaso", ent(5), pixeles, 10},
      {"velocidad0", "Velocidad", real(0), velocidad, 0.2},
      {"duracion1000", "DuracionSuaveMs", real(1000), duracion, 500},
      {"sensAlta", "CurvaSensibilidad", real(9), sens, 4.0},
      {"acelNegativa", "CurvaAceleracion", real(-1), acel, 0.0},
      {"umbralAlto", "CurvaUmbral", ent(11), umbral, 10.0},
      {"expoBajo", "CurvaExponente", real(0.5), expo, 1.0},
      {"topeBajo", "CurvaTope", real(0), tope, 1.0},
      {"accionAlta", "Boton2Accion", ent(13), accion(2), 12},
      {"teclaAlta", "Boton3Tecla", ent(500), tecla(3), 127},
      {"teclaBaja", "Boton3Tecla", ent(-9), tecla(3), -1},
      {"modsEnorme", "Boton1Mods", real(1e12), mods(1), 4294967295.0},
      {"infinito", "LineasPorPaso", real(inf), lineas, 12},
      // Truncado hacia cero tras el recorte.
      {"modo1coma9", "ModoRueda", real(1.9), modo, 1},
      {"modoNegativo", "ModoRueda", ent(-3), modo, 0},
      {"modo7", "ModoRueda", ent(7), modo, 2},
      {"accionMedia", "Boton4Accion", real(-0.5), accion(4), 0},
      {"accion5coma7", "Boton1Accion", real(5.7), accion(1), 5},
      {"mods", "Boton3Mods", ent(0x120000), mods(3), 0x120000},
      // Lo que no es número vale el defecto.
      {"velocidadCadena", "Velocidad", cad("2.5"), velocidad, 1.5},
      {"lineasBooleano", "LineasPorPaso", si(), lineas, 3},
      {"modoArreglo", "ModoRueda", Valor::arreglo({ent(1)}), modo, 2},
      {"velocidadNaN", "Velocidad", real(nan), velocidad, 1.5},
      {"modoNaN", "ModoRueda", real(nan), modo, 2},
      {"modsNaN", "Boton2Mods", real(nan), mods(2), 0},
      // Booleanos con las reglas del sistema.
      {"invVerdadero", "InvertirVertical", si(), invV, 1},
      {"invEntero", "InvertirHorizontal", ent(2), invH, 1},
      {"invEnteroCero", "InvertirHorizontal", ent(0), invH, 0},
      {"invRealNoVale", "InvertirVertical", real(1.0), invV, 0},
      {"invYes", "ControlarPuntero", cad("YES"), controlar, 1},
      {"invTrue", "SinAceleracion", cad("true"), sinAcel, 1},
      {"cadenaUnoNoVale", "CurvaPropia", cad("1"), curva, 0},
      {"cadenaNoFalso", "CurvaPropia", cad("no"), curva, 0},
  };
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CasoClave. Without it a failure would show the raw bytes of the struct.
void PrintTo(const CasoClave& c, std::ostream* os) {
  *os << c.nombre;
}

class ClavesAjustes : public ::testing::TestWithParam<CasoClave> {};

// The comparison is exact on purpose: defaults and limits such as 0.4 or 0.2 must arrive as the
// same double, and a field narrowed to float would fail here.
TEST_P(ClavesAjustes, CadaClaveConSuDefectoRecorteYTipo) {
  const CasoClave& caso = GetParam();
  ConMundo c;
  if (caso.guardado) c.guardar({{caso.clave, caso.guardado}});
  int pid = c.iniciarAgente();
  c.mundo.en(pid, [&] { EXPECT_EQ(caso.campo(*agente::aj), caso.esperado) << caso.clave; });
}

// The case name becomes part of the test name, so it must be unique in the table and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Tabla, ClavesAjustes, ::testing::ValuesIn(casos()),
                         [](const auto& caso) { return std::string(caso.param.nombre); });

TEST(Ajustes, SinPreferenciasCadaBotonTieneSusDefectos) {
  ConMundo c;
  int pid = c.iniciarAgente();
  c.mundo.en(pid, [] {
    const Ajustes& a = *agente::aj;
    for (int n = 1; n <= 4; ++n) {
      EXPECT_EQ(a.botones[n].accion, 0);
      EXPECT_EQ(a.botones[n].tecla, -1);
      EXPECT_EQ(a.botones[n].mods, 0u);
      EXPECT_EQ(a.botones[n].app[0], 0);
    }
    // The five flags are checked together; a failure says that one of them is on, not which.
    EXPECT_FALSE(a.invertirVertical || a.invertirHorizontal || a.controlarPuntero ||
                 a.sinAceleracion || a.curvaPropia);
  });
}

// A path that does not fit is dropped whole instead of being cut, since a shortened path would
// name something else: 1100 characters plus the terminator exceed the 1024 bytes.
TEST(Ajustes, LaRutaDeUnaAppSoloSaleDeUnaCadena) {
  ConMundo c;
  c.guardar({{"Boton2App", cad("/Applications/Calculadora.app")},
             {"Boton3App", cad(std::string(1100, 'a').c_str())}});
  int pid = c.iniciarAgente();
  c.mundo.en(pid, [] {
    EXPECT_STREQ(agente::aj->botones[2].app, "/Applications/Calculadora.app");
    EXPECT_STREQ(agente::aj->botones[3].app, "");  // no cabe en 1024 bytes
  });
  // Un número en la clave vacía la ruta aunque una carga anterior la hubiera llenado.
  c.guardar({{"Boton2App", ent(7)}});
  c.publicar(vadrilo::sufijoRecargar);
  c.mundo.asentar();
  // The number 7 is not a string, so the reload must clear the buffer and not leave the
  // Calculadora path from the first load.
  c.mundo.en(pid, [] { EXPECT_STREQ(agente::aj->botones[2].app, ""); });
}

TEST(Ajustes, UnaClaveQuitadaVuelveASuDefectoEnLaSiguienteCarga) {
  ConMundo c;
  c.guardar({{"PixelesPorPaso", ent(120)}, {"InvertirVertical", si()}, {"Boton1Accion", ent(12)}});
  int pid = c.iniciarAgente();
  // Confirms that the stored values were in force first; otherwise the checks for defaults below
  // would pass even if nothing had ever been loaded.
  c.mundo.en(pid, [] {
    EXPECT_EQ(agente::aj->pixelesPorPaso, 120);
    EXPECT_TRUE(agente::aj->invertirVertical);
  });
  // Here nullopt removes the key from the file, which is not the same as storing an empty value.
  c.guardar({{"PixelesPorPaso", std::nullopt},
             {"InvertirVertical", std::nullopt},
             {"Boton1Accion", std::nullopt}});
  c.publicar(vadrilo::sufijoRecargar);
  c.mundo.asentar();
  c.mundo.en(pid, [] {
    EXPECT_EQ(agente::aj->pixelesPorPaso, 60);
    EXPECT_FALSE(agente::aj->invertirVertical);
    EXPECT_EQ(agente::aj->botones[1].accion, 0);
  });
}

// The values are picked to show limits and rounding in the printed text. 4.25 lies exactly halfway
// and prints as 4.2, 80.4 as 80 and 250.6 as 251. 1.255 prints as 1.25 because the nearest double
// is slightly below it, and the threshold of 20 has already been clamped to 10.0.
TEST(Ajustes, LaLineaDeResumenMuestraLosValoresEnVigor) {
  ConMundo c;
  c.guardar({{"ModoRueda", ent(1)},
             {"InvertirHorizontal", si()},
             {"LineasPorPaso", real(4.25)},
             {"PixelesPorPaso", real(80.4)},
             {"DuracionSuaveMs", real(250.6)},
             {"Boton1Accion", ent(1)},
             {"Boton2Accion", ent(6)},
             {"Boton3Accion", ent(4)},
             {"Boton4Accion", ent(5)},
             {"CurvaPropia", si()},
             {"CurvaSensibilidad", real(1.255)},
             {"CurvaUmbral", real(20)}});
  int pid = c.iniciarAgente();
  // Con la curva encendida, la línea de la aceleración va antes que la del resumen.
  EXPECT_EQ(c.mensajes(pid).front(), "Vadrilo: aceleración del ratón = -1.00 (bien)");
  // Position 1 depends on CurvaPropia being on, which puts the acceleration line at position 0.
  // The four actions appear in button order, 1/6/4/5.
  EXPECT_EQ(c.mensajes(pid).at(1),
            "Vadrilo: ajustes: modo 1, invertir 0/1, líneas 4.2, suave 80 px 251 ms, botones "
            "1/6/4/5, curva 1 (1.25 0.40 10.0 1.50 6.0)");
}

TEST(Ajustes, LosEscritoresSoloTocanLaCopiaDelProcesoHastaSincronizar) {
  ConMundo c;
  int pid = c.iniciarAgente();
  c.mundo.en(pid, [] {
    agente::ponerBool("ControlarPuntero", true);
    agente::ponerNumero("Velocidad", 2.5);
    // The writing process sees its own changes at once, before anything reaches the disk.
    EXPECT_TRUE(agente::leerBool("ControlarPuntero", false));
    EXPECT_EQ(agente::leerReal("Velocidad", 1.5, 0.2, 6), 2.5);
  });
  // The panel synchronises and still finds nothing: a reader's synchronisation cannot bring in
  // what the writer has not yet written out.
  c.mundo.en(c.panel, [] {
    plataforma::sincronizarApp(vadrilo::dominioApp);
    EXPECT_FALSE(plataforma::copiarValorApp("Velocidad", vadrilo::dominioApp));
  });
  // The order matters from here on: the agent writes its changes first, and then the panel
  // synchronises again to pick them up.
  c.mundo.en(pid, [] { plataforma::sincronizarApp(vadrilo::dominioApp); });
  c.mundo.en(c.panel, [] {
    plataforma::sincronizarApp(vadrilo::dominioApp);
    // Un número de tipo doble y el booleano propio del sistema, no un número.
    EXPECT_EQ(plataforma::copiarValorApp("Velocidad", vadrilo::dominioApp), Valor::real(2.5));
    EXPECT_EQ(plataforma::copiarValorApp("ControlarPuntero", vadrilo::dominioApp), si());
  });
}

}  // namespace

namespace {

// Reads and writes are counted per process, so the files that guardar touches on the panel's side
// do not disturb the agent's figures.
TEST(Ajustes, RecargarSinCambiosNoLeeNiEscribeArchivos) {
  pruebas::ConMundo c;
  c.guardar({{"ModoRueda", plataforma::Valor::entero(1)}});
  int pid = c.iniciarAgente();
  auto antes = c.mundo.cuentasPreferencias(pid);
  EXPECT_EQ(antes.lecturas, 1u);  // la primera carga lee el archivo una vez
  // Three notices in a row, so that even one needless read per reload would show in the count.
  for (int i = 0; i < 3; ++i) c.publicar(vadrilo::sufijoRecargar);
  c.mundo.asentar();
  auto despues = c.mundo.cuentasPreferencias(pid);
  EXPECT_EQ(despues.lecturas, antes.lecturas);
  EXPECT_EQ(despues.escrituras, 0u);
  // Un cambio del panel sí se lee, una sola vez.
  c.guardar({{"ModoRueda", plataforma::Valor::entero(0)}});
  c.publicar(vadrilo::sufijoRecargar);
  c.mundo.asentar();
  // Exactly one read more than before: the changed file is read again, and a single time.
  EXPECT_EQ(c.mundo.cuentasPreferencias(pid).lecturas, antes.lecturas + 1);
  // 0 differs from both the earlier 1 and the default 2, so this value can come only from the new
  // file.
  c.mundo.en(pid, [] { EXPECT_EQ(agente::aj->modoRueda, 0); });
}

}  // namespace
