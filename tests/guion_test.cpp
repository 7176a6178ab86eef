// El lector de guiones de la sesión: cada número va comprobado contra lo que cabe donde va, el
// tiempo virtual tiene un tope y no vuelve atrás, y los nombres valen como nombres de archivo.
// Todo se decide al leer, antes de que la sesión empiece.
#include "sesion/guion.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "sesion/sesion.h"
#include "soporte/salida_en_memoria.h"

namespace {

using ::testing::ElementsAre;

// Feeds small script texts to the session's script reader and checks the variant it returns: an
// error with its line and message, or a script whose orders carry the time at which they end. Bad
// scripts come from tables of text, line and exact message; scripts at the edge of what is allowed
// need only be read. The last part goes beyond reading: it runs scripts in the world and compares
// the preference lines of their timelines. All times are virtual and add up from one line of a
// script to the next, so some cases depend on the line before.
struct CasoError {
  std::string guion;
  int linea;
  std::string mensaje;
};

// Builds a name of an exact length in bytes, since «a» takes a single byte in UTF-8. The limits
// around it follow from the four bytes of «.app»: 251 + 4 = 255 still fits in a file name, while
// 252 + 4 = 256 does not.
std::string nombreDe(std::size_t bytes) {
  return std::string(bytes, 'a');
}

// Hands out one table, built on the first call and kept until the program ends, so the reference
// stays valid. Messages are compared whole, which means that a change of wording, quotes or range
// in the reader has to be made here too.
const std::vector<CasoError>& casosError() {
  static const std::vector<CasoError> casos = {
      // Enteros: finitos, enteros y dentro de lo que cabe en su destino.
      {"mover 1e10 0", 1, "mover: DX va de -1000000 a 1000000, no «1e10»"},
      {"mover 0 -1000001", 1, "mover: DY va de -1000000 a 1000000, no «-1000001»"},
      {"mover nan 0", 1, "mover: se esperaba un número finito para DX, no «nan»"},
      {"mover 1.5 0", 1, "mover: se esperaba un entero para DX, no «1.5»"},
      {"arrastrar 0 0 1e7", 1, "arrastrar: DY va de -1000000 a 1000000, no «1e7»"},
      {"arrastrar 32 1 1", 1, "arrastrar: el botón va de 0 a 31, no «32»"},
      {"boton -1 clic", 1, "boton: el botón va de 0 a 31, no «-1»"},
      {"rueda 9223372036854775808", 1,
       "rueda: la rueda vertical va de -9223372036854775808 a 9223372036854775807, no "
       "«9223372036854775808»"},
      {"rueda 1 -9223372036854775809", 1,
       "rueda: la rueda horizontal va de -9223372036854775808 a 9223372036854775807, no "
       "«-9223372036854775809»"},
      {"rueda 1e19", 1,
       "rueda: la rueda vertical va de -9223372036854775808 a 9223372036854775807, no «1e19»"},
      {"rueda -inf", 1, "rueda: se esperaba un número finito para la rueda vertical, no «-inf»"},
      {"atajo 1 a nan", 1, "atajo: se esperaba un número finito para el código de tecla, no «nan»"},
      {"atajo 1 a 65536", 1, "atajo: el código de tecla va de 0 a 65535, no «65536»"},
      {"atajo 5 a 1", 1, "atajo: la fila de botón va de 1 a 4, no «5»"},
      {"menu accion0 1", 1, "menu: la fila de botón va de 1 a 4, no «0»"},
      {"menu accion1 13", 1, "menu: el código de acción va de 0 a 12, no «13»"},
      {"menu modo 2147483648", 1, "menu: el modo va de -2147483648 a 2147483647, no «2147483648»"},
      {"hoja 1e300", 1, "hoja: el botón de la hoja va de -2147483648 a 2147483647, no «1e300»"},
      {"elegir-app 0 Calculadora", 1, "elegir-app: la fila de botón va de 1 a 4, no «0»"},
      {"preferencia n entero 9223372036854775808", 1,
       "preferencia: el entero va de -9223372036854775808 a 9223372036854775807, no "
       "«9223372036854775808»"},
      {"preferencia n entero 1e-320", 1,
       "preferencia: se esperaba un entero para el entero, no «1e-320»"},
      // Reales: finitos, y representables.
      {"preferencia x real inf", 1,
       "preferencia: se esperaba un número finito para el real, no «inf»"},
      {"deslizador lineas 3 nan", 1,
       "deslizador: se esperaba un número finito para el deslizador, no «nan»"},
      {"deslizador lineas 1e400", 1,
       "deslizador: se esperaba un número representable para el deslizador, no «1e400»"},
      // El tiempo: finito, no negativo, sin pasar de 30 días y sin volver atrás.
      {"esperar nan", 1, "esperar: se esperaba un número finito para los segundos, no «nan»"},
      {"esperar inf", 1, "esperar: se esperaba un número finito para los segundos, no «inf»"},
      {"esperar -1", 1, "esperar: los segundos no pueden ser negativos"},
      {"hasta 1e300", 1, "hasta: el guion no puede pasar de 2592000 s (30 días) de tiempo virtual"},
      {"esperar 2592000.001", 1,
       "esperar: el guion no puede pasar de 2592000 s (30 días) de tiempo virtual"},
      {"esperar 2000000\nesperar 600000", 2,
       "esperar: el guion no puede pasar de 2592000 s (30 días) de tiempo virtual"},
      {"esperar 5\nhasta 4.5", 2, "hasta: el guion ya va por 5 s, no puede volver a 4.5 s"},
      {"esperar 5\nhasta 4.999", 2, "hasta: el guion ya va por 5 s, no puede volver a 4.999 s"},
      // Las pantallas: finitas, con ancho y alto positivos, dentro de ±100000.
      {"pantalla 0 0 0 0", 1,
       "pantalla: el ancho ha de ser mayor que 0 y como mucho 100000, no «0»"},
      {"pantalla 0 0 10 -1", 1,
       "pantalla: el alto ha de ser mayor que 0 y como mucho 100000, no «-1»"},
      {"pantalla nan 0 10 10", 1, "pantalla: se esperaba un número finito para X, no «nan»"},
      {"pantalla 0 -1e6 10 10", 1, "pantalla: Y va de -100000 a 100000, no «-1e6»"},
      {"pantalla 0 0 100001 10", 1,
       "pantalla: el ancho ha de ser mayor que 0 y como mucho 100000, no «100001»"},
      // Los nombres de aplicación son nombres de archivo: NOMBRE.app en 255 bytes, ni . ni ..
      {"elegir-app 1 " + nombreDe(252), 1,
       "elegir-app: el nombre de la aplicación, con «.app», no cabe en los 255 bytes de un nombre "
       "de archivo"},
      {"elegir-app 2 Safari luego 3", 1, "elegir-app: tras la aplicación va «tras SEGUNDOS»"},
      {"elegir-app 2 Safari tras", 1, "elegir-app: tras la aplicación va «tras SEGUNDOS»"},
      {"elegir-app 2 Safari tras -1", 1, "elegir-app: los segundos no pueden ser negativos"},
      {"elegir-app 2 Safari tras 3000000", 1,
       "elegir-app: el guion no puede pasar de 2592000 s (30 días) de tiempo virtual"},
      {"elegir-app 2 .", 1,
       "elegir-app: «.» no es un nombre de aplicación (para una ruta, escríbela entera)"},
      {"elegir-app 2 ..", 1,
       "elegir-app: «..» no es un nombre de aplicación (para una ruta, escríbela entera)"},
      {std::string("elegir-app 1 Calcu\0ladora", 25), 1, "la línea lleva un byte nulo"},
      {std::string("abrir-panel\n\0esperar 1", 22), 2, "la línea lleva un byte nulo"},
      // Lo de siempre sigue igual.
      {"abrir-panel\nesperar dos", 2, "esperar: se esperaba un número para los segundos, no «dos»"},
      {"saltar 3", 1, "orden desconocida «saltar»"},
      // Las órdenes de la persona, el sistema alrededor y los procesos.
      {"clic invertirDiagonal", 1, "clic: el panel no tiene ningún control «invertirDiagonal»"},
      {"ver", 1, "ver: se esperaba «ver CAMPO»"},
      {"foco", 1, "foco: se esperaba «foco CAMPO|ninguno»"},
      {"teclear k 70000", 1, "teclear: el código de tecla va de 0 a 65535, no «70000»"},
      {"teclear k 40 hiper", 1,
       "teclear: modificador desconocido «hiper» (mayus, control, opcion, comando, bloqmayus)"},
      {"hoja tecla", 1, "hoja: se esperaba un número para el botón de la hoja, no «tecla»"},
      {"agente dormir", 1, "agente: se esperaba parar, matar o arrancar"},
      {"aviso", 1, "aviso: se esperaba «aviso NOMBRE [OBJETO]»"},
      {"tap apagar", 1, "tap: se esperaba desactivar-tiempo o desactivar-usuario"},
      {"hid error", 1, "hid: falta el código del error"},
      {"hid error 0", 1, "hid: un error no es 0 (0 es «bien»)"},
      {"hid error 1e20", 1, "hid: el código va de -2147483648 a 2147483647, no «1e20»"},
      {"hid roto", 1, "hid: se esperaba bien, sin-abrir o error"},
      {"dock quizas", 1, "dock: se esperaba con-funcion o sin-funcion"},
      {"fallar eventos -1", 1, "fallar: cuántas creaciones va de 0 a 2147483647, no «-1»"},
      {"fallar lista-procesos tal", 1, "fallar: se esperaba si o no"},
      {"fallar dock si", 1,
       "fallar: se esperaba eventos, lista-procesos, launchctl, lanzar o papelera"},
      {"evento volar", 1,
       "evento: tipo de evento desconocido «volar» (banderas, derecho-abajo, derecho-arrastrado, "
       "derecho-arriba, izquierdo-abajo, izquierdo-arrastrado, izquierdo-arriba, movido, "
       "otro-abajo, otro-arrastrado, otro-arriba, rueda, tecla-abajo, tecla-arriba, o su número)"},
      {"evento rueda 128=1", 1, "evento: el número de campo va de 0 a 127, no «128»"},
      {"evento rueda banderas=0xZZ", 1,
       "evento: se esperaban unas banderas en hexadecimal, no «0xZZ»"},
      {"evento movido en 3", 1, "evento: «en» lleva X e Y"},
      {"evento movido deprisa", 1,
       "evento: se esperaba CAMPO=VALOR, banderas=B, en X Y o marcado, no «deprisa»"},
      {"relojes launchd", 1, "relojes: se esperaba agente o panel"},
      {"salir-preferencias ya", 1, "salir-preferencias: se esperaba «salir-preferencias»"},
      // Los archivos y los dominios: nunca fuera de la carpeta del usuario.
      {"valor ../x clave 1", 1,
       "valor: dominio no válido «../x» (vadrilo, global, atajos, inicio o un nombre como "
       "com.ejemplo.algo)"},
      {"valor vadrilo Clave {\"a\": ", 1, "valor: el valor no es JSON: «{\"a\":»"},
      {"valor vadrilo Clave null", 1, "valor: el valor JSON no puede ser null"},
      {"archivo texto /etc/passwd hola", 1,
       "archivo: la ruta va en la carpeta del usuario, como ~/Library/Preferences/algo.plist"},
      {"archivo texto ~/../../etc/x hola", 1,
       "archivo: la ruta no puede salir de la carpeta del usuario con «..»"},
      {"archivo hex ~/a.plist 6g", 1,
       "archivo: se esperaban bytes en hexadecimal, por pares, no «6g»"},
      {"archivo mover ~/a x", 1, "archivo: se esperaba texto, hex o borrar"},
      {"carpeta ~/Library abierta", 1, "carpeta: se esperaba solo-lectura o escribible"},
      {"carpeta /tmp solo-lectura", 1,
       "carpeta: la ruta va en la carpeta del usuario, como ~/Library/Preferences/algo.plist"},
  };
  return casos;
}

// Goes through the table with the reader alone: no world is created, so an error found here is
// known before a session could have begun.
TEST(LectorGuion, CadaLineaMalaParaConSuErrorAntesDeEmpezar) {
  for (const auto& c : casosError()) {
    // Adds the script text to the failures of this round; without it a failure inside the loop
    // would not tell which case it came from.
    SCOPED_TRACE(c.guion);
    auto r = sesion::analizar(c.guion);
    // Points into r, so r has to stay a named variable that lives as long as e is used. It is null
    // when the reader accepted the script.
    const auto* e = std::get_if<sesion::ErrorGuion>(&r);
    // Has to be an ASSERT, because the next lines go through the pointer. The price is that the
    // first bad script that gets accepted ends the test, and the cases after it are not tried.
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->linea, c.linea);
    EXPECT_EQ(e->mensaje, c.mensaje);
  }
}

// Los extremos que sí valen, y la hora a la que acaba cada orden.
TEST(LectorGuion, LosExtremosQueCabenSeLeen) {
  // Each text joins several limits that must be accepted, the counterparts of cases in the error
  // table: 65535 passes where 65536 fails, and «...» is a name where «.» and «..» are not. The
  // tiny 1e-320 is valid for a slider because a double can hold it as a subnormal, while 1e400 has
  // no finite double. The 300-byte name goes through because it is part of a full path. In the
  // last text 0.1 + 0.2 gives 0.30000000000000004, so a strict «not before now» comparison would
  // refuse «hasta 0.3».
  const std::string aceptados[] = {
      "pantalla -100000 100000 100000 0.5\nrueda 9223372036854775807 -9223372036854775808",
      "mover 1000000 -1000000\narrastrar 31 -1000000 1e6",
      "boton 31 clic\natajo 4 a 65535\natajo 1 b 0 comando",
      "rueda 1e3 2\nmenu modo -2147483648\nhoja 2147483647",
      "preferencia n entero -9223372036854775808\npreferencia x real -1e300",
      "deslizador lineas 1e-320 1e300",
      "elegir-app 1 " + nombreDe(251) + "\nelegir-app 2 ...\nelegir-app 3 /tmp/" + nombreDe(300),
      "esperar 2592000",
      "hasta 0\nhasta 2592000",
      "esperar 0.1\nesperar 0.2\nhasta 0.3",  // la suma no es 0.3 exacto
  };
  for (const auto& g : aceptados) {
    SCOPED_TRACE(g);
    auto r = sesion::analizar(g);
    // The text after the check is evaluated just on failure. That matters here: when the script
    // was read well, r holds no error and std::get would throw.
    EXPECT_TRUE(std::holds_alternative<sesion::Guion>(r))
        << std::get<sesion::ErrorGuion>(r).linea << ": " << std::get<sesion::ErrorGuion>(r).mensaje;
  }
}

// The end time is a running total that the reader stores in each order. Orders that don't wait
// keep the time they were given: after «esperar 1.5», «rueda 1» also ends at 1.5. «tras 2» counts
// as waiting, so choosing the application moves 5.25 to 7.25, and cancelling afterwards adds
// nothing.
TEST(LectorGuion, CadaOrdenSabeLaHoraALaQueAcaba) {
  // «hasta 5.2499» asks for 0.0001 s before the 5.25 already reached; it is accepted and the time
  // stays at 5.25 instead of going back. The error table holds the other side, where going from 5
  // to 4.999, that is 0.001 s back, is refused.
  auto r = sesion::analizar(
      "abrir-panel\nesperar 1.5\nrueda 1\nhasta 5\nhasta 5\nesperar 0.25\nhasta 5.2499\n"
      "elegir-app 1 Safari tras 2\nelegir-app 1 cancelar");
  ASSERT_TRUE(std::holds_alternative<sesion::Guion>(r));
  std::vector<double> fines;
  for (const auto& o : std::get<sesion::Guion>(r).ordenes) fines.push_back(o.fin);
  // The comparison of doubles is exact, without a margin. It can be, because the expected times
  // (1.5, 5, 5.25, 7.25) have an exact binary form; new cases with times such as 0.1 would need a
  // matcher with tolerance.
  EXPECT_THAT(fines, ElementsAre(0, 1.5, 1.5, 5, 5, 5.25, 5.25, 7.25, 7.25));
}

// Sin tipo, preferencia sólo vale para las claves que son ajustes, con el valor del tipo que
// tienen.
TEST(LectorGuion, PreferenciaSinTipoSoloParaLosAjustesYConSuTipo) {
  // The type the reader chose shows in its complaint: the same kind of mistake is reported as a
  // real for Velocidad, as an integer for ModoRueda and as a bool for InvertirVertical, so the
  // type comes from the key and not from the look of the value. A bool therefore refuses «1» even
  // though it is a valid number.
  const CasoError casos[] = {
      {"preferencia Nada 3", 1,
       "preferencia: «Nada» no es ningún ajuste: escribe su tipo (bool, entero, real, texto)"},
      {"preferencia Boton5Accion 3", 1,
       "preferencia: «Boton5Accion» no es ningún ajuste: escribe su tipo (bool, entero, real, "
       "texto)"},
      {"preferencia Velocidad rapido", 1,
       "preferencia: se esperaba un número para el real, no «rapido»"},
      {"preferencia ModoRueda 1.5", 1,
       "preferencia: se esperaba un entero para el entero, no «1.5»"},
      {"preferencia InvertirVertical 1", 1, "preferencia: un bool es si o no"},
      // El nombre de un tipo es el tipo, no el valor.
      {"preferencia Boton1Texto texto", 1, "preferencia: falta el valor de la preferencia"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.guion);
    auto r = sesion::analizar(c.guion);
    const auto* e = std::get_if<sesion::ErrorGuion>(&r);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->linea, c.linea);
    EXPECT_EQ(e->mensaje, c.mensaje);
  }
}

// Las preferencias que escribe un guion, tal como salen en su línea de tiempo.
std::vector<std::string> preferenciasEscritas(const std::string& guion) {
  // Kept in a variable because the run below borrows the script from inside it.
  auto r = sesion::analizar(guion);
  // The function returns a value, so ASSERT, which needs a void function, can't be used. Instead
  // the failure is recorded here and the next line returns an empty list, so that std::get isn't
  // reached with an error inside.
  EXPECT_TRUE(std::holds_alternative<sesion::Guion>(r));
  if (!std::holds_alternative<sesion::Guion>(r)) return {};
  // Runs the whole session, writing its timeline into memory as plain text rather than JSON, and
  // then reads that text back line by line.
  std::istringstream in(pruebas::escritoPor(
      [&](std::FILE* f) { sesion::correr(std::get<sesion::Guion>(r), f, false); }));
  std::vector<std::string> lineas;
  for (std::string l; std::getline(in, l);) {
    // The plural with its space picks out the lines about written preferences. The name of the
    // order itself, «preferencia», doesn't match, which keeps the short and the long spelling of a
    // script comparable.
    if (l.find("preferencias ") != std::string::npos) lineas.push_back(l);
  }
  return lineas;
}

// Writes the same five settings twice, first letting the reader find the type and then giving it.
// The settings cover a real, integers, a bool and a text, so a wrong guess for one of those types
// shows up as a different line.
TEST(LectorGuion, PreferenciaSinTipoEscribeComoElPanel) {
  auto cortas = preferenciasEscritas(
      "preferencia LineasPorPaso 7\npreferencia ModoRueda 1\npreferencia InvertirVertical si\n"
      "preferencia Boton3Mods 1179648\npreferencia Boton4App /Applications/Mail.app\n");
  auto largas = preferenciasEscritas(
      "preferencia LineasPorPaso real 7\npreferencia ModoRueda entero 1\n"
      "preferencia InvertirVertical bool si\npreferencia Boton3Mods entero 1179648\n"
      "preferencia Boton4App texto /Applications/Mail.app\n");
  // Compares whole lines in order, so the time at which each preference is written has to match as
  // well. Two empty lists would also be equal; the two checks below rule that out by asking for
  // particular lines.
  EXPECT_EQ(cortas, largas);
  // The script says «7» and the timeline says «7.0»: the setting is a real, and the value was
  // converted to its type instead of being stored as the integer it looks like.
  EXPECT_THAT(cortas, ::testing::Contains(::testing::HasSubstr("LineasPorPaso = 7.0")));
  EXPECT_THAT(cortas, ::testing::Contains(::testing::HasSubstr("ModoRueda = 1")));
}

}  // namespace
