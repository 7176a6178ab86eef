// El sistema y los archivos en Linux: abrir una aplicación (un ejecutable, un .desktop) que se
// ve por el archivo que crea, sin zombis y con las señales de un proceso nuevo; los códigos de
// lo que no se abre; las tareas; la lista de procesos; las señales; la Papelera de
// freedesktop.org; la carpeta del usuario y el paquete del anfitrión.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>

#include "anfitrion.h"
#include "ayudas.h"
#include "plataforma/archivos.h"
#include "plataforma/bucle.h"
#include "plataforma/sistema.h"

namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Un guion que deja en `informe` lo que ve de sí mismo: sus señales bloqueadas, su sesión y su
// pid, y a qué van su entrada y su salida. Escribe aparte y renombra: el archivo aparece entero.
std::string guionInforme(const fs::path& informe) {
  const std::string aparte = informe.string() + ".tmp";
  // Todo se mira antes de abrir el informe, que cambia los descriptores del propio guion.
  return "#!/bin/sh\n"
         "b=$(grep SigBlk /proc/$$/status); s=$(cut -d' ' -f6 /proc/$$/stat)\n"
         "e=$(readlink /proc/$$/fd/0); o=$(readlink /proc/$$/fd/1); r=$(readlink /proc/$$/fd/2)\n"
         "printf '%s\\n' \"$b\" \"$s\" $$ \"$e\" \"$o\" \"$r\" > '" +
         aparte + "' && mv '" + aparte + "' '" + informe.string() + "'\n";
}

// En el hijo que abre: el bucle corre hasta que no le queda ningún hijo, ni vivo ni zombi.
void sinHijosYAcabar(plataforma::Reloj* r, void*) {
  siginfo_t info{};
  if (::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) < 0 && errno == ECHILD) {
    r->invalidar();
    ::raise(SIGTERM);
  }
}

struct CasoAbrir {
  const char* nombre;
  const char* archivo;  // lo que se abre, en la carpeta temporal
  bool sesionPropia;
};

void PrintTo(const CasoAbrir& c, std::ostream* os) {
  *os << c.nombre;
}

class Abrir : public ::testing::TestWithParam<CasoAbrir> {};

TEST_P(Abrir, LoAbiertoArrancaConLasSenalesLibresYNoQuedaZombi) {
  const CasoAbrir& c = GetParam();
  pruebas::CarpetaTemporal t;
  const fs::path informe = t / "informe";
  pruebas::escribirArchivo(t / "app.sh", guionInforme(informe), 0755);
  pruebas::escribirArchivo(t / "app.desktop",
                           "[Desktop Entry]\nType=Application\nName=Prueba\nExec=/bin/sh " +
                               (t / "app.sh").string() + "\nTerminal=false\n");
  const std::string ruta = (t / c.archivo).string();
  pruebas::Resultado r = pruebas::enHijo([&](int fd) {
    auto url = plataforma::urlDeRuta(ruta.data(), ruta.size(), false);
    pruebas::escribir(fd, std::to_string(plataforma::abrirUrl(*url)) + "\n");
    plataforma::Reloj mirar =
        plataforma::Reloj::crear(plataforma::ahoraAbsoluto(), 0.01, sinHijosYAcabar, nullptr);
    plataforma::agregarAlBucle(mirar);
    plataforma::correrBucle();
    pruebas::escribir(fd, "sin hijos\n");
  });
  EXPECT_TRUE(r.salio) << "quedó un hijo sin recoger";
  EXPECT_THAT(pruebas::lineas(r.salida), ElementsAre("0", "sin hijos"));
  ASSERT_TRUE(pruebas::esperarArchivo(informe, pruebas::plazoDe()));
  auto visto = pruebas::lineas(pruebas::leerArchivo(informe));
  ASSERT_EQ(visto.size(), 6u);
  EXPECT_THAT(visto[0], HasSubstr("0000000000000000"));
  if (c.sesionPropia) {
    EXPECT_EQ(visto[1], visto[2]) << "en su propia sesión";
    EXPECT_EQ(visto[3], "/dev/null");
    EXPECT_EQ(visto[4], "/dev/null");
    EXPECT_EQ(visto[5], "/dev/null");
  }
}

INSTANTIATE_TEST_SUITE_P(SistemaLinux, Abrir,
                         ::testing::Values(CasoAbrir{"Ejecutable", "app.sh", true},
                                           CasoAbrir{"Escritorio", "app.desktop", false}),
                         [](const auto& caso) { return std::string(caso.param.nombre); });

// Lo que no se abre: no está (-43, el código que el agente anota), o está y no es una
// aplicación, o no arranca: otro código negativo.
TEST(SistemaLinux, LoQueNoSeAbreDaSuCodigo) {
  pruebas::CarpetaTemporal t;
  fs::create_directory(t / "carpeta");
  pruebas::escribirArchivo(t / "texto", "hola");
  pruebas::escribirArchivo(t / "roto.desktop", "esto no es un .desktop\n");
  pruebas::escribirArchivo(
      t / "sin-exec.desktop",
      "[Desktop Entry]\nType=Application\nName=X\nExec=" + (t / "no-existe").string() + "\n");
  fs::create_symlink(t / "no-existe", t / "enlace-roto");
  struct Caso {
    const char* nombre;
    bool noEncontrado;
  };
  const Caso casos[] = {
      {"no-existe", true}, {"enlace-roto", true},   {"no-existe/dentro", true}, {"carpeta", false},
      {"texto", false},    {"roto.desktop", false}, {"sin-exec.desktop", false}};
  pruebas::Resultado r = pruebas::enHijo([&](int fd) {
    for (const Caso& c : casos) {
      std::string ruta = (t / c.nombre).string();
      int codigo = plataforma::abrirUrl(*plataforma::urlDeRuta(ruta.data(), ruta.size(), false));
      pruebas::escribir(fd, std::string(c.nombre) + " " + std::to_string(codigo) + "\n");
    }
  });
  auto lineas = pruebas::lineas(r.salida);
  ASSERT_EQ(lineas.size(), std::size(casos));
  for (std::size_t i = 0; i < lineas.size(); ++i) {
    const Caso& c = casos[i];
    int codigo = std::stoi(lineas[i].substr(lineas[i].rfind(' ') + 1));
    if (c.noEncontrado) {
      EXPECT_EQ(codigo, plataforma::errorArchivoNoEncontrado) << c.nombre;
    } else {
      EXPECT_LT(codigo, 0) << c.nombre;
      EXPECT_NE(codigo, plataforma::errorArchivoNoEncontrado) << c.nombre;
    }
  }
  EXPECT_FALSE(plataforma::lanzarAplicacion((t / "texto").string()));
}

// Una tarea: su estado de salida (o la señal que la mató), la salida y los errores a /dev/null,
// la entrada heredada, las señales libres; la que no se puede lanzar, la excepción.
TEST(SistemaLinux, UnaTareaSeEsperaConSuEstadoYSusDescriptores) {
  pruebas::CarpetaTemporal t;
  EXPECT_EQ(plataforma::ejecutarTarea("/bin/sh", {"-c", "exit 3"}), 3);
  EXPECT_EQ(plataforma::ejecutarTarea("/bin/sh", {"-c", "kill -9 $$"}), 9);
  const fs::path informe = t / "informe";
  pruebas::escribirArchivo(t / "tarea.sh", guionInforme(informe), 0755);
  EXPECT_EQ(plataforma::ejecutarTarea((t / "tarea.sh").string(), {}), 0);
  auto visto = pruebas::lineas(pruebas::leerArchivo(informe));
  ASSERT_EQ(visto.size(), 6u);
  EXPECT_THAT(visto[0], HasSubstr("0000000000000000"));
  EXPECT_EQ(visto[3], fs::read_symlink("/proc/self/fd/0").string());
  EXPECT_EQ(visto[4], "/dev/null");
  EXPECT_EQ(visto[5], "/dev/null");
  EXPECT_THROW(plataforma::ejecutarTarea((t / "no-existe").string(), {}),
               plataforma::ExcepcionToolkit);
  EXPECT_THROW(plataforma::ejecutarTarea(informe.string(), {}), plataforma::ExcepcionToolkit);
}

std::optional<std::string> comandoDe(int pid) {
  auto lista = plataforma::procesosDeUsuario(plataforma::idUsuarioReal());
  if (!lista) return std::nullopt;
  for (const auto& p : *lista) {
    if (p.pid == pid) return std::string(p.comando);
  }
  return std::nullopt;
}

// La lista de procesos del usuario: este, un hijo con su nombre de orden recortado a los 15 del
// núcleo; no un zombi, ni nadie de otro usuario.
TEST(SistemaLinux, LaListaDeProcesosDaPidYNombreDeOrden) {
  auto lista = plataforma::procesosDeUsuario(plataforma::idUsuarioReal());
  ASSERT_TRUE(lista);
  EXPECT_TRUE(std::ranges::is_sorted(*lista, {}, &plataforma::RegistroProceso::pid));
  EXPECT_EQ(comandoDe(::getpid()), std::string(program_invocation_short_name).substr(0, 15));

  int listo[2], fin[2];
  ASSERT_EQ(::pipe(listo), 0);
  ASSERT_EQ(::pipe(fin), 0);
  pid_t hijo = ::fork();
  ASSERT_GE(hijo, 0);
  if (hijo == 0) {
    ::prctl(PR_SET_NAME, "nombre-de-orden-largo", 0, 0, 0);
    pruebas::escribir(listo[1], "x");
    char c;
    ssize_t n = ::read(fin[0], &c, 1);
    ::_exit(n == 1 ? 0 : 1);
  }
  std::string leido;
  ASSERT_TRUE(pruebas::leerHasta(listo[0], "x", leido, pruebas::plazoDe()));
  EXPECT_EQ(comandoDe(hijo), "nombre-de-orden");
  pruebas::escribir(fin[1], "x");
  siginfo_t info{};
  ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(hijo), &info, WEXITED | WNOWAIT), 0);
  EXPECT_EQ(comandoDe(hijo), std::nullopt) << "un zombi no es un proceso en marcha";
  int estado;
  ::waitpid(hijo, &estado, 0);
  for (int fd : {listo[0], listo[1], fin[0], fin[1]}) ::close(fd);

  auto deNadie = plataforma::procesosDeUsuario(4000000);
  ASSERT_TRUE(deNadie);
  EXPECT_TRUE(deNadie->empty());
}

TEST(SistemaLinux, UnaSenalVaAUnProcesoYNuncaAUnGrupo) {
  EXPECT_EQ(plataforma::mandarSenal(::getpid(), 0), 0);
  EXPECT_EQ(plataforma::mandarSenal(0, 0), -1);
  EXPECT_EQ(plataforma::mandarSenal(-1, 0), -1);
  EXPECT_EQ(plataforma::mandarSenal(99999999, 0), -1);
}

// Una variable de entorno puesta para un caso y devuelta como estaba.
class ConEntorno {
 public:
  ConEntorno(const char* nombre, const char* valor) : nombre_(nombre) {
    if (const char* v = std::getenv(nombre)) antes_ = v;
    if (valor != nullptr) {
      ::setenv(nombre, valor, 1);
    } else {
      ::unsetenv(nombre);
    }
  }
  ~ConEntorno() {
    if (antes_) {
      ::setenv(nombre_, antes_->c_str(), 1);
    } else {
      ::unsetenv(nombre_);
    }
  }

 private:
  const char* nombre_;
  std::optional<std::string> antes_;
};

// La Papelera de freedesktop.org: el archivo a files/, de dónde vino y cuándo a info/, un nombre
// libre si ya hay uno igual; true sólo si todos fueron.
TEST(SistemaLinux, ReciclarLlevaALaPapeleraConSuInfoYUnNombreLibre) {
  pruebas::CarpetaTemporal t;
  ConEntorno datos("XDG_DATA_HOME", (t / "datos").c_str());
  const fs::path carpeta = t / "con espacio ñ";
  const fs::path papelera = t / "datos" / "Trash";
  for (int vez = 1; vez <= 2; ++vez) {
    fs::create_directories(carpeta / "Vadrilo.prefPane" / "Contents");
    pruebas::escribirArchivo(carpeta / "Vadrilo.prefPane" / "Contents" / "vez",
                             std::to_string(vez));
    ASSERT_TRUE(plataforma::reciclar(carpeta.string(), {"Vadrilo.prefPane"}));
  }
  EXPECT_FALSE(fs::exists(carpeta / "Vadrilo.prefPane"));
  EXPECT_EQ(pruebas::leerArchivo(papelera / "files" / "Vadrilo.prefPane" / "Contents" / "vez"),
            "1");
  EXPECT_EQ(pruebas::leerArchivo(papelera / "files" / "Vadrilo 2.prefPane" / "Contents" / "vez"),
            "2");
  for (const char* nombre : {"Vadrilo.prefPane", "Vadrilo 2.prefPane"}) {
    auto info = pruebas::lineas(
        pruebas::leerArchivo(papelera / "info" / (std::string(nombre) + ".trashinfo")));
    ASSERT_EQ(info.size(), 3u) << nombre;
    EXPECT_EQ(info[0], "[Trash Info]");
    EXPECT_EQ(info[1], "Path=" + t.ruta().string() + "/con%20espacio%20%C3%B1/Vadrilo.prefPane");
    EXPECT_THAT(info[2], StartsWith("DeletionDate="));
    EXPECT_EQ(info[2].size(), std::string("DeletionDate=2024-01-01T12:00:00").size());
  }
  EXPECT_EQ(fs::status(papelera).permissions() & fs::perms::all, fs::perms::owner_all);

  // Lo que no está, o no es un nombre de la carpeta, no va; el resto sí.
  pruebas::escribirArchivo(carpeta / "suelto", "x");
  EXPECT_FALSE(plataforma::reciclar(carpeta.string(), {"no-está", "suelto", "..", "a/b", ""}));
  EXPECT_TRUE(fs::exists(papelera / "files" / "suelto"));
  EXPECT_FALSE(fs::exists(papelera / "info" / "no-está.trashinfo"));
}

TEST(SistemaLinux, LaCarpetaDelUsuarioEsHomeOLaDeSuCuenta) {
  {
    ConEntorno home("HOME", "/algún/sitio");
    EXPECT_EQ(plataforma::carpetaHome(), "/algún/sitio");
  }
  ConEntorno sinHome("HOME", nullptr);
  EXPECT_FALSE(plataforma::carpetaHome().empty());
  EXPECT_TRUE(fs::is_directory(plataforma::carpetaHome()));
}

TEST(SistemaLinux, ElPaqueteEsElQueCargoElAnfitrion) {
  EXPECT_EQ(plataforma::rutaPaqueteCargado(), "");
  EXPECT_EQ(plataforma::carpetaRecursosPaquete(), "");
  plataforma::anfitrion::ponerPaqueteCargado("/opt/x/Vadrilo.prefPane");
  EXPECT_EQ(plataforma::rutaPaqueteCargado(), "/opt/x/Vadrilo.prefPane");
  EXPECT_EQ(plataforma::carpetaRecursosPaquete(), "/opt/x/Vadrilo.prefPane/Contents/Resources");
  plataforma::anfitrion::ponerPaqueteCargado("");
}

}  // namespace
