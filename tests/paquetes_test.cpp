// Los entregables de verdad, cargados de sus paquetes instalados: el anfitrión abre el módulo del
// panel y crea su clase principal, launchd entra en el main del módulo del agente. Un paquete
// movido, quitado o roto da lo que daría el sistema, con su motivo en el diario.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <elf.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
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
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Pair;
namespace ui = plataforma::ui;

const fs::path construido = VADRILO_PAQUETE;
const char* const agenteEnPaquete =
    "Contents/Resources/VadriloAgent.app/Contents/MacOS/VadriloAgent";
const char* const panelEnPaquete = "Contents/MacOS/VadriloPane";

// El módulo, cortado a la mitad de lo que cargan sus segmentos (lo que va detrás, como la
// información de depuración, no se carga): el último segmento cargable pasa del final.
void partirPorLaMitad(const fs::path& modulo) {
  std::string bytes = pruebas::leerBytes(modulo);
  ASSERT_GE(bytes.size(), sizeof(Elf64_Ehdr));
  Elf64_Ehdr c;
  std::memcpy(&c, bytes.data(), sizeof c);
  ASSERT_EQ(c.e_ident[EI_CLASS], ELFCLASS64);
  std::uint64_t fin = 0;
  for (int i = 0; i < c.e_phnum; ++i) {
    Elf64_Phdr h;
    ASSERT_LE(c.e_phoff + (i + 1) * sizeof h, bytes.size());
    std::memcpy(&h, bytes.data() + c.e_phoff + i * sizeof h, sizeof h);
    if (h.p_type == PT_LOAD) fin = std::max<std::uint64_t>(fin, h.p_offset + h.p_filesz);
  }
  ASSERT_GT(fin, c.e_phoff + c.e_phnum * sizeof(Elf64_Phdr));
  fs::resize_file(modulo, fin / 2);
}

// La cabecera ELF del módulo con un byte cambiado.
void cambiarByte(const fs::path& modulo, std::size_t donde, unsigned char valor) {
  std::string bytes = pruebas::leerBytes(modulo);
  ASSERT_GT(bytes.size(), donde);
  bytes[donde] = static_cast<char>(valor);
  pruebas::escribirBytes(modulo, bytes);
}

const std::string otraClase =
    std::string(
        "no se puede cargar ~/Library/PreferencePanes/Vadrilo.prefPane/Contents/MacOS/"
        "VadriloPane: ") +
    (sizeof(void*) == 8 ? "es un objeto ELF de 32 bits, y aquí se cargan de 64"
                        : "es un objeto ELF de 64 bits, y aquí se cargan de 32");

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
                   "VadriloAgent.app/Contents/MacOS/VadriloAgent no tiene main"},
        // Cargado así, dlopen daría SIGBUS al tocar lo que falta.
        AgenteRoto{"truncado", [](const fs::path& p) { partirPorLaMitad(p / agenteEnPaquete); },
                   "no se puede cargar ~/Library/PreferencePanes/Vadrilo.prefPane/Contents/"
                   "Resources/VadriloAgent.app/Contents/MacOS/VadriloAgent: está truncado: "
                   "tiene "}),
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
                  "MacOS/VadriloPane: no es un objeto ELF"}),
    [](const auto& caso) { return std::string(caso.param.nombre); });

// El ejecutable es un nombre de archivo de Contents/MacOS: un camino que sale de ahí no se
// sigue, aunque lleve a un módulo que sí se cargaría.
const char* const noEsArchivoDeMacOS =
    "el ejecutable que nombra su Info.plist (CFBundleExecutable) no es un archivo de "
    "Contents/MacOS";

INSTANTIATE_TEST_SUITE_P(
    EjecutableMalNombrado, PanelDePaqueteRoto,
    ::testing::Values(
        PanelRoto{"fueraDelPaquete",
                  [](const fs::path& p) {
                    fs::copy_file(p / panelEnPaquete, p.parent_path() / "fuera.so");
                    ponerInfo(p, "CFBundleExecutable", "../../../fuera.so");
                  },
                  noEsArchivoDeMacOS},
        PanelRoto{"enUnaSubcarpeta",
                  [](const fs::path& p) {
                    fs::create_directory(p / "Contents/MacOS/dentro");
                    fs::copy_file(p / panelEnPaquete, p / "Contents/MacOS/dentro/VadriloPane");
                    ponerInfo(p, "CFBundleExecutable", "dentro/VadriloPane");
                  },
                  noEsArchivoDeMacOS},
        PanelRoto{"punto", [](const fs::path& p) { ponerInfo(p, "CFBundleExecutable", "."); },
                  noEsArchivoDeMacOS},
        PanelRoto{"puntoPunto", [](const fs::path& p) { ponerInfo(p, "CFBundleExecutable", ".."); },
                  noEsArchivoDeMacOS},
        PanelRoto{"vacio", [](const fs::path& p) { ponerInfo(p, "CFBundleExecutable", ""); },
                  "su Info.plist no nombra el ejecutable (CFBundleExecutable)"}),
    [](const auto& caso) { return std::string(caso.param.nombre); });

// Antes de abrirlo, el módulo ha de ser un ELF de esta máquina con todo lo que dice cargar.
INSTANTIATE_TEST_SUITE_P(
    ModuloDefectuoso, PanelDePaqueteRoto,
    ::testing::Values(
        PanelRoto{"truncado", [](const fs::path& p) { partirPorLaMitad(p / panelEnPaquete); },
                  "no se puede cargar ~/Library/PreferencePanes/Vadrilo.prefPane/Contents/"
                  "MacOS/VadriloPane: está truncado: tiene "},
        PanelRoto{"sinSuTablaDeCabeceras",
                  [](const fs::path& p) { fs::resize_file(p / panelEnPaquete, 100); },
                  "no se puede cargar ~/Library/PreferencePanes/Vadrilo.prefPane/Contents/"
                  "MacOS/VadriloPane: está truncado: tiene 100 bytes y su tabla de cabeceras "
                  "de programa pasa del final"},
        PanelRoto{"sinCabeceraEntera",
                  [](const fs::path& p) { fs::resize_file(p / panelEnPaquete, 20); },
                  "no se puede cargar ~/Library/PreferencePanes/Vadrilo.prefPane/Contents/"
                  "MacOS/VadriloPane: no es un objeto ELF"},
        PanelRoto{"deOtraMaquina",
                  [](const fs::path& p) {
                    cambiarByte(p / panelEnPaquete, offsetof(Elf64_Ehdr, e_machine), EM_SPARC);
                    cambiarByte(p / panelEnPaquete, offsetof(Elf64_Ehdr, e_machine) + 1, 0);
                  },
                  "no se puede cargar ~/Library/PreferencePanes/Vadrilo.prefPane/Contents/"
                  "MacOS/VadriloPane: es un objeto ELF de otra máquina (2)"},
        PanelRoto{"deOtraClase",
                  [](const fs::path& p) {
                    cambiarByte(p / panelEnPaquete, EI_CLASS,
                                sizeof(void*) == 8 ? ELFCLASS32 : ELFCLASS64);
                  },
                  otraClase.c_str()}),
    [](const auto& caso) { return std::string(caso.param.nombre); });

// Una fábrica que no da panel es un panel que no se carga, no el fin del anfitrión.
void ponerFabricasQueFallan(const fs::path& p, const char* clase) {
  fs::copy_file(VADRILO_FABRICAS_QUE_FALLAN, p / panelEnPaquete,
                fs::copy_options::overwrite_existing);
  ponerInfo(p, "NSPrincipalClass", clase);
}

INSTANTIATE_TEST_SUITE_P(
    FabricaQueFalla, PanelDePaqueteRoto,
    ::testing::Values(
        PanelRoto{"lanzaUnaExcepcion",
                  [](const fs::path& p) { ponerFabricasQueFallan(p, "Lanza"); },
                  "LanzaCrear de ~/Library/PreferencePanes/Vadrilo.prefPane/Contents/MacOS/"
                  "VadriloPane acabó por una excepción: la vista no cabe en la ventana"},
        PanelRoto{"lanzaOtraCosa",
                  [](const fs::path& p) { ponerFabricasQueFallan(p, "LanzaOtraCosa"); },
                  "LanzaOtraCosaCrear de ~/Library/PreferencePanes/Vadrilo.prefPane/Contents/"
                  "MacOS/VadriloPane acabó por una excepción"},
        PanelRoto{"noCreaNada", [](const fs::path& p) { ponerFabricasQueFallan(p, "Nada"); },
                  "NadaCrear de ~/Library/PreferencePanes/Vadrilo.prefPane/Contents/MacOS/"
                  "VadriloPane no creó nada"}),
    [](const auto& caso) { return std::string(caso.param.nombre); });

// Desinstalado, el panel sigue cargado en Preferencias del Sistema: elegirlo otra vez lo
// instala de nuevo, sus controles funcionan y otra desinstalación ya no tiene paquete que mover.
// Sólo tras salir de Preferencias del Sistema hay que cargarlo, y ya no se puede.
TEST(Paquetes, DesinstaladoSigueCargadoHastaSalirDePreferencias) {
  Instalado s;
  auto control = [&](const char* id) {
    return sim::buscarPorIdentificador(*s.anfitrion->panel()->mainView(), id);
  };
  auto desinstalar = [&] {
    s.anfitrion->en([&] {
      auto* b = dynamic_cast<ui::Boton*>(control("desinstalarBtn"));
      ASSERT_NE(b, nullptr);
      sim::clic(*b);
      ASSERT_TRUE(sim::responderHoja(*s.anfitrion->panel()->ventana(), 1));
    });
    s.mundo.avanzar(1);
  };
  auto cargas = [&] {
    return std::ranges::count_if(s.mundo.tareas(), [](const auto& t) {
      return !t.argumentos.empty() && t.argumentos[0] == "load";
    });
  };
  s.anfitrion->seleccionar();
  s.mundo.avanzar(3);
  desinstalar();
  EXPECT_EQ(s.texto("estado"), "Desinstalado: cierra Preferencias del Sistema.");
  const fs::path lista = s.mundo.home() / "Library/LaunchAgents/org.vadrilo.Vadrilo.agent.plist";
  ASSERT_FALSE(fs::exists(lista));
  ui::PanelPreferencias* cargado = s.anfitrion->panel();

  s.anfitrion->seleccionar();
  EXPECT_EQ(s.anfitrion->panel(), cargado);
  EXPECT_EQ(s.anfitrion->vistasPedidas(), 1);
  EXPECT_EQ(cargas(), 2);  // la instalación, otra vez
  EXPECT_TRUE(fs::exists(lista));
  s.mundo.avanzar(5);  // el agente ya no está en el paquete: launchd no lo puede arrancar
  EXPECT_EQ(s.texto("estado"), "El agente no está en marcha: cierra la sesión y vuelve a entrar.");
  s.anfitrion->en([&] {
    auto* casilla = dynamic_cast<ui::Boton*>(control("invertirV"));
    ASSERT_NE(casilla, nullptr);
    sim::clic(*casilla);
  });
  EXPECT_THAT(pruebas::preferenciasEnDisco(s.mundo),
              Contains(Pair("InvertirVertical", plataforma::Valor::booleano(true))));

  desinstalar();
  EXPECT_EQ(s.texto("estado"), "Agente parado. Quita el panel a mano (clic derecho → Eliminar).");
  EXPECT_FALSE(fs::exists(lista));
  EXPECT_THAT(s.diario("anfitrión"), IsEmpty());

  s.anfitrion->soltar();
  s.anfitrion->seleccionar();
  EXPECT_EQ(s.anfitrion->panel(), nullptr);
  EXPECT_THAT(s.diario("anfitrión"),
              ElementsAre("System Preferences[" + std::to_string(s.anfitrion->pid()) +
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
