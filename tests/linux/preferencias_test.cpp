// Las preferencias en Linux: la carpeta de XDG (o ~/.config) con los archivos de siempre, el
// host actual en ByHost con el identificador de la máquina, y dos procesos que escriben a la vez
// sin perder sus claves. El almacén es de todo el proceso y se hace al primer uso: cada caso
// escribe desde un hijo con su entorno.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <ostream>
#include <string>

#include "ayudas.h"
#include "plataforma/archivos.h"
#include "plataforma/preferencias.h"

namespace {

namespace fs = std::filesystem;
using plataforma::Host;
using plataforma::Valor;

constexpr const char* app = "org.prueba.Linux";

// El identificador que debe salir en ByHost: lo que dice /etc/machine-id, o el fijo.
std::string idEsperado() {
  std::string id = pruebas::leerArchivo("/etc/machine-id").substr(0, 12);
  if (id.size() != 12) return "000000000000";
  for (char& c : id) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return id;
}

std::optional<Valor> valorEn(const fs::path& archivo, const std::string& clave) {
  auto d = plataforma::leerDiccionarioDeArchivo(archivo);
  if (!d) return std::nullopt;
  auto it = d->find(clave);
  if (it == d->end()) return std::nullopt;
  return it->second;
}

unsigned modo(const fs::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  return st.st_mode & 07777;
}

struct CasoCarpeta {
  const char* nombre;
  const char* xdg;  // nulo: sin XDG_CONFIG_HOME; "@/..." se hace absoluto en la carpeta temporal
  const char* carpeta;        // donde quedan, dentro de la carpeta temporal
  const char* creadaPrivada;  // la primera parte que no existía y se creó con 0700
};

void PrintTo(const CasoCarpeta& c, std::ostream* os) {
  *os << c.nombre;
}

class Carpeta : public ::testing::TestWithParam<CasoCarpeta> {};

TEST_P(Carpeta, LosDominiosVanASusArchivosEnLaCarpetaDeConfiguracion) {
  const CasoCarpeta& c = GetParam();
  pruebas::CarpetaTemporal t;
  fs::create_directories(t / "casa");
  pruebas::Resultado r = pruebas::enHijo([&](int) {
    ::setenv("HOME", (t / "casa").c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");
    if (c.xdg != nullptr) {
      std::string xdg = c.xdg;
      if (xdg.starts_with("@/")) xdg = (t.ruta() / xdg.substr(2)).string();
      ::setenv("XDG_CONFIG_HOME", xdg.c_str(), 1);
    }
    // Una relativa lo sería desde aquí: que no se cree nada en la carpeta de trabajo.
    if (::chdir(t.ruta().c_str()) != 0) ::_exit(3);
    plataforma::ponerValorApp("Cualquiera", Valor::entero(7), app);
    plataforma::ponerValor("Actual", Valor::cadena("este"), app, Host::actual);
    plataforma::ponerValorApp("Global", Valor::booleano(true), plataforma::cualquierAplicacion);
    bool bien = plataforma::sincronizarApp(app) &&
                plataforma::sincronizarApp(plataforma::cualquierAplicacion);
    ::_exit(bien ? 0 : 1);
  });
  ASSERT_TRUE(r.salio);
  ASSERT_EQ(r.codigo, 0);
  const fs::path carpeta = t / c.carpeta;
  EXPECT_EQ(valorEn(carpeta / (std::string(app) + ".plist"), "Cualquiera"), Valor::entero(7));
  EXPECT_EQ(
      valorEn(carpeta / "ByHost" / (std::string(app) + "." + idEsperado() + ".plist"), "Actual"),
      Valor::cadena("este"));
  EXPECT_EQ(valorEn(carpeta / ".GlobalPreferences.plist", "Global"), Valor::booleano(true));
  EXPECT_EQ(modo(carpeta), 0700u);
  EXPECT_EQ(modo(t / c.creadaPrivada), 0700u);
  EXPECT_FALSE(fs::exists(t / "relativa"));
}

INSTANTIATE_TEST_SUITE_P(
    PreferenciasLinux, Carpeta,
    ::testing::Values(CasoCarpeta{"ConXdg", "@/conf", "conf/vadrilo", "conf"},
                      CasoCarpeta{"SinXdg", nullptr, "casa/.config/vadrilo", "casa/.config"},
                      CasoCarpeta{"XdgVacia", "", "casa/.config/vadrilo", "casa/.config"},
                      CasoCarpeta{"XdgRelativaNoVale", "relativa", "casa/.config/vadrilo",
                                  "casa/.config"}),
    [](const auto& caso) { return std::string(caso.param.nombre); });

// Dos procesos que escriben claves distintas, cada uno sincronizando tras cada una, a la vez:
// al final están todas (el cerrojo y la mezcla de las claves sucias del almacén común).
TEST(PreferenciasLinux, DosProcesosAlaVezConservanSusClaves) {
  pruebas::CarpetaTemporal t;
  constexpr int porProceso = 40;
  int salida[2];
  ASSERT_EQ(::pipe(salida), 0);
  pid_t pids[2];
  for (int quien = 0; quien < 2; ++quien) {
    pids[quien] = ::fork();
    ASSERT_GE(pids[quien], 0);
    if (pids[quien] == 0) {
      ::close(salida[1]);
      ::setenv("XDG_CONFIG_HOME", t.ruta().c_str(), 1);
      char nada;
      // Los dos empiezan a la vez: cuando se cierra el tubo.
      if (::read(salida[0], &nada, 1) != 0) ::_exit(2);
      bool bien = true;
      for (int i = 0; i < porProceso; ++i) {
        std::string clave = std::string(quien == 0 ? "A" : "B") + std::to_string(i);
        plataforma::ponerValorApp(clave, Valor::entero(i), app);
        bien = plataforma::sincronizarApp(app) && bien;
      }
      ::_exit(bien ? 0 : 1);
    }
  }
  ::close(salida[0]);
  ::close(salida[1]);
  for (pid_t pid : pids) {
    int estado = 0;
    ASSERT_TRUE(pruebas::esperarFin(pid, estado, pruebas::plazoDe()));
    EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0);
  }
  auto d = plataforma::leerDiccionarioDeArchivo(t / "vadrilo" / (std::string(app) + ".plist"));
  ASSERT_TRUE(d);
  EXPECT_EQ(d->size(), 2u * porProceso);
  for (int i = 0; i < porProceso; ++i) {
    EXPECT_EQ(d->count("A" + std::to_string(i)), 1u) << i;
    EXPECT_EQ(d->count("B" + std::to_string(i)), 1u) << i;
  }
}

}  // namespace
