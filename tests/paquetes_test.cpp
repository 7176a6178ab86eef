// Los entregables de verdad, cargados de sus paquetes instalados: el anfitrión abre el módulo del
// panel y crea su clase principal, launchd entra en el main del módulo del agente. Un paquete
// movido, quitado o roto da lo que daría el sistema, con su motivo en el diario.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "mundo/anfitrion.h"
#include "mundo/mundo.h"
#include "mundo/usuario.h"
#include "plataforma/archivos.h"
#include "plataforma/ui.h"
#include "soporte/ayudas_archivos.h"

namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
namespace ui = plataforma::ui;

const fs::path construido = VADRILO_PAQUETE;
const char* const agenteEnPaquete =
    "Contents/Resources/VadriloAgent.app/Contents/MacOS/VadriloAgent";

struct Instalado {
  // El paquete que deja la compilación, copiado a la carpeta del usuario; antes de que nada lo
  // cargue, estropear puede cambiarlo.
  explicit Instalado(const std::function<void(const fs::path&)>& estropear = {})
      : ruta(mundo.instalarPanelDesde(construido)) {
    if (estropear) estropear(ruta);
    anfitrion = std::make_unique<sim::Anfitrion>(mundo, ruta.string());
  }
  ~Instalado() { anfitrion.reset(); }

  // Lo anotado de una clase, en orden.
  std::vector<std::string> diario(const std::string& clase) const {
    std::vector<std::string> r;
    for (const auto& a : mundo.diario()) {
      if (a.clase == clase) r.push_back(a.texto);
    }
    return r;
  }
  std::string texto(const char* identificador) {
    auto* p = anfitrion->panel();
    if (p == nullptr) return "(sin panel)";
    auto* t =
        dynamic_cast<ui::CampoTexto*>(sim::buscarPorIdentificador(*p->mainView(), identificador));
    return t != nullptr ? t->texto() : "(sin control)";
  }

  sim::Mundo mundo;
  fs::path ruta;
  std::unique_ptr<sim::Anfitrion> anfitrion;
};

TEST(Paquetes, ElPanelYElAgenteSalenDelPaqueteInstalado) {
  Instalado s;
  s.anfitrion->seleccionar();
  ASSERT_NE(s.anfitrion->panel(), nullptr);
  EXPECT_EQ(s.anfitrion->falloDeCarga(), "");
  EXPECT_NE(sim::buscarPorIdentificador(*s.anfitrion->panel()->mainView(), "invertirV"), nullptr);
  // El panel instaló el agente y launchd lo arrancó desde el módulo del paquete.
  ASSERT_EQ(s.mundo.pids("VadriloAgent").size(), 1u);
  s.mundo.avanzar(3);
  EXPECT_EQ(s.texto("estado"), "Agente Vadrilo 0.4 funcionando.");
  std::vector<std::string> registro;
  for (const auto& l : s.mundo.registro(s.mundo.pids("VadriloAgent")[0])) {
    registro.push_back(l.mensaje);
  }
  EXPECT_THAT(registro, Contains(HasSubstr("Vadrilo: ajustes: modo 2")));
}

// El agente de un paquete roto no arranca, y launchd dice por qué.
struct AgenteRoto {
  const char* nombre;
  std::function<void(const fs::path&)> estropear;
  const char* motivo;
};

class AgenteDePaqueteRoto : public ::testing::TestWithParam<AgenteRoto> {};

TEST_P(AgenteDePaqueteRoto, NoArrancaYElDiarioDiceElMotivo) {
  Instalado s(GetParam().estropear);
  s.anfitrion->seleccionar();
  EXPECT_THAT(s.mundo.pids("VadriloAgent"), IsEmpty());
  EXPECT_THAT(s.diario("launchd"),
              Contains(HasSubstr(std::string("org.vadrilo.Vadrilo.agent no arranca: ") +
                                 GetParam().motivo)));
  s.mundo.avanzar(5);
  EXPECT_EQ(s.texto("estado"), "El agente no está en marcha: cierra la sesión y vuelve a entrar.");
}

INSTANTIATE_TEST_SUITE_P(
    Casos, AgenteDePaqueteRoto,
    ::testing::Values(
        AgenteRoto{"sinEjecutable", [](const fs::path& p) { fs::remove(p / agenteEnPaquete); },
                   "no hay programa en ~/Library/PreferencePanes/Vadrilo.prefPane/Contents/"
                   "Resources/VadriloAgent.app/Contents/MacOS/VadriloAgent"},
        AgenteRoto{"noEsUnModulo",
                   [](const fs::path& p) {
                     pruebas::escribirBytes(p / agenteEnPaquete, "#!/bin/sh\necho hola\n");
                   },
                   "no se puede cargar ~/Library/PreferencePanes/Vadrilo.prefPane/Contents/"
                   "Resources/VadriloAgent.app/Contents/MacOS/VadriloAgent: "},
        AgenteRoto{"sinMain",
                   [](const fs::path& p) {
                     fs::copy_file(p / "Contents/MacOS/VadriloPane", p / agenteEnPaquete,
                                   fs::copy_options::overwrite_existing);
                   },
                   "~/Library/PreferencePanes/Vadrilo.prefPane/Contents/Resources/"
                   "VadriloAgent.app/Contents/MacOS/VadriloAgent no tiene main"}),
    [](const auto& caso) { return std::string(caso.param.nombre); });

// Un panel roto no se carga: no hay panel, el diario dice por qué y nada del panel corre.
struct PanelRoto {
  const char* nombre;
  std::function<void(const fs::path&)> estropear;
  const char* motivo;
};

class PanelDePaqueteRoto : public ::testing::TestWithParam<PanelRoto> {};

void ponerInfo(const fs::path& paquete, const char* clave, const char* valor) {
  fs::path info = paquete / "Contents/Info.plist";
  std::string texto = pruebas::leerBytes(info);
  std::string buscado = std::string("<key>") + clave + "</key>\n\t<string>";
  auto i = texto.find(buscado);
  ASSERT_NE(i, std::string::npos);
  auto fin = texto.find("</string>", i);
  i += buscado.size();
  texto.replace(i, fin - i, valor);
  pruebas::escribirBytes(info, texto);
}

TEST_P(PanelDePaqueteRoto, NoHayPanelYElDiarioDiceElMotivo) {
  Instalado s(GetParam().estropear);
  s.anfitrion->seleccionar();
  EXPECT_EQ(s.anfitrion->panel(), nullptr);
  EXPECT_THAT(s.anfitrion->falloDeCarga(), HasSubstr(GetParam().motivo));
  EXPECT_THAT(s.diario("anfitrión"),
              Contains(HasSubstr("System Preferences[" + std::to_string(s.anfitrion->pid()) +
                                 "] no puede cargar ~/Library/PreferencePanes/Vadrilo.prefPane: " +
                                 GetParam().motivo)));
  // Nada más: ni LaunchAgent ni agente, y dejarlo o volver a elegirlo no falla.
  EXPECT_THAT(s.mundo.tareas(), IsEmpty());
  EXPECT_EQ(s.anfitrion->dejar(), std::optional<bool>(true));
  s.anfitrion->seleccionar();
  EXPECT_EQ(s.anfitrion->panel(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, PanelDePaqueteRoto,
    ::testing::Values(
        PanelRoto{"sinInfo", [](const fs::path& p) { fs::remove(p / "Contents/Info.plist"); },
                  "no tiene un Contents/Info.plist legible"},
        PanelRoto{"sinClasePrincipal",
                  [](const fs::path& p) { ponerInfo(p, "NSPrincipalClass", ""); },
                  "su Info.plist no nombra la clase principal (NSPrincipalClass)"},
        PanelRoto{"otraClase", [](const fs::path& p) { ponerInfo(p, "NSPrincipalClass", "Otro"); },
                  "~/Library/PreferencePanes/Vadrilo.prefPane/Contents/MacOS/VadriloPane no "
                  "tiene OtroCrear"},
        PanelRoto{"sinEjecutable",
                  [](const fs::path& p) { fs::remove(p / "Contents/MacOS/VadriloPane"); },
                  "no está su ejecutable ~/Library/PreferencePanes/Vadrilo.prefPane/Contents/"
                  "MacOS/VadriloPane"},
        PanelRoto{"sinFabrica",
                  [](const fs::path& p) {
                    fs::copy_file(p / agenteEnPaquete, p / "Contents/MacOS/VadriloPane",
                                  fs::copy_options::overwrite_existing);
                  },
                  "~/Library/PreferencePanes/Vadrilo.prefPane/Contents/MacOS/VadriloPane no "
                  "tiene VadriloPaneCrear"},
        PanelRoto{"noEsUnModulo",
                  [](const fs::path& p) {
                    pruebas::escribirBytes(p / "Contents/MacOS/VadriloPane", "nada");
                  },
                  "no se puede cargar ~/Library/PreferencePanes/Vadrilo.prefPane/Contents/"
                  "MacOS/VadriloPane: "}),
    [](const auto& caso) { return std::string(caso.param.nombre); });

// Desinstalado, el panel ya no está donde se cargó: elegirlo otra vez lo dice.
TEST(Paquetes, DesinstaladoElegirloOtraVezDiceQueNoSeCarga) {
  Instalado s;
  s.anfitrion->seleccionar();
  s.mundo.avanzar(3);
  s.anfitrion->en([&] {
    auto* b = dynamic_cast<ui::Boton*>(
        sim::buscarPorIdentificador(*s.anfitrion->panel()->mainView(), "desinstalarBtn"));
    ASSERT_NE(b, nullptr);
    sim::clic(*b);
    ASSERT_TRUE(sim::responderHoja(*s.anfitrion->panel()->ventana(), 1));
  });
  s.mundo.avanzar(1);
  EXPECT_EQ(s.texto("estado"), "Desinstalado: cierra Preferencias del Sistema.");
  s.anfitrion->seleccionar();
  EXPECT_EQ(s.anfitrion->panel(), nullptr);
  EXPECT_THAT(s.diario("anfitrión"),
              Contains("System Preferences[" + std::to_string(s.anfitrion->pid()) +
                       "] no puede cargar ~/Library/PreferencePanes/Vadrilo.prefPane: no tiene "
                       "un Contents/Info.plist legible"));
}

// Corrido a mano, el agente es un programa de verdad que dice que necesita la sesión simulada.
TEST(Paquetes, ElAgenteCorridoAManoDiceQueNecesitaLaSesion) {
  const std::string orden = "'" + (construido / agenteEnPaquete).string() + "' 2>&1";
  std::FILE* f = ::popen(orden.c_str(), "r");
  ASSERT_NE(f, nullptr);
  std::string salida;
  char bloque[256];
  while (std::fgets(bloque, sizeof bloque, f) != nullptr) salida += bloque;
  int estado = ::pclose(f);
  EXPECT_THAT(salida, HasSubstr("VadriloAgent: aquí no hay Mac OS X"));
  EXPECT_TRUE(WIFEXITED(estado));
  EXPECT_EQ(WEXITSTATUS(estado), 1);
}

}  // namespace
