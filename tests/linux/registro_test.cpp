// El registro en Linux: cada línea va a syslog y, sólo con el error estándar en una terminal,
// también allí como "identidad[pid]: mensaje". Se mira con una terminal de verdad (un pty) y
// con un tubo.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <string>

#include "ayudas.h"
#include "plataforma/registro.h"

namespace {

using plataforma::Nivel;
using ::testing::ElementsAre;

void escribirLineas(bool abrir) {
  if (abrir) {
    plataforma::abrirRegistro("Prueba", plataforma::opcionPid, plataforma::facilidadUsuario);
  }
  plataforma::registrar(Nivel::nota, "Vadrilo: líneas %.1f", 5.0);
  plataforma::registrar(Nivel::advertencia, "%s", std::string(600, 'x').c_str());
}

// El hijo escribe en una terminal; se lee lo que sale por ella hasta que la cierra.
std::string enTerminal(bool abrir, pid_t& pid) {
  int maestro = -1;
  pid = ::forkpty(&maestro, nullptr, nullptr, nullptr);
  if (pid == 0) {
    escribirLineas(abrir);
    ::_exit(0);
  }
  std::string leido;
  pruebas::leerHasta(maestro, "", leido, pruebas::plazoDe());
  int estado;
  pruebas::esperarFin(pid, estado, pruebas::plazoDe());
  ::close(maestro);
  return leido;
}

TEST(RegistroLinux, EnUnaTerminalCadaLineaSaleConSuIdentidadYSuPid) {
  pid_t pid = 0;
  std::string leido = enTerminal(true, pid);
  const std::string delante = "Prueba[" + std::to_string(pid) + "]: ";
  // La segunda, más larga que el búfer corto de registrar, entera.
  EXPECT_THAT(pruebas::lineas(leido),
              ElementsAre(delante + "Vadrilo: líneas 5.0", delante + std::string(600, 'x')));
}

TEST(RegistroLinux, SinAbrirElRegistroLaIdentidadEsElNombreDelPrograma) {
  pid_t pid = 0;
  std::string leido = enTerminal(false, pid);
  const std::string delante =
      std::string(program_invocation_short_name) + "[" + std::to_string(pid) + "]: ";
  EXPECT_THAT(pruebas::lineas(leido),
              ElementsAre(delante + "Vadrilo: líneas 5.0", delante + std::string(600, 'x')));
}

// Un servicio de systemd lleva su error estándar al diario, que ya tiene la línea por syslog.
TEST(RegistroLinux, ConElErrorEstandarFueraDeUnaTerminalNoSaleNada) {
  int tubo[2];
  ASSERT_EQ(::pipe(tubo), 0);
  pruebas::Resultado r = pruebas::enHijo([&](int) {
    ::dup2(tubo[1], STDERR_FILENO);
    ::close(tubo[0]);
    escribirLineas(true);
  });
  ::close(tubo[1]);
  ASSERT_TRUE(r.salio);
  std::string leido;
  pruebas::leerHasta(tubo[0], "", leido, pruebas::plazoDe());
  ::close(tubo[0]);
  EXPECT_EQ(leido, "");
}

}  // namespace
