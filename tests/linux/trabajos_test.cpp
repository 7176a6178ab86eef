// El trabajo de launchd en Linux: /bin/launchctl no se lanza, se traduce. Con el gestor de usuario
// de systemd (aquí, un socket en $XDG_RUNTIME_DIR/systemd/private y un systemctl falso que anota
// sus argumentos), la unidad que se escribe y las órdenes a systemctl; sin él, la entrada de
// arranque y el programa lanzado y parado; las listas que no se traducen sin escribir nada; y las
// comillas de los dos formatos con rutas difíciles, comprobadas con quien las lee (GLib, y
// systemd-analyze si está). Cada orden corre en un hijo con el entorno de la sesión.
#include <glib.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "agent/nombres.h"
#include "ayudas.h"
#include "plataforma/archivos.h"
#include "plataforma/valores.h"

namespace {

namespace fs = std::filesystem;
using plataforma::Diccionario;
using plataforma::Valor;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

const std::string modulo = std::string(VADRILO_PAQUETE) +
                           "/Contents/Resources/VadriloAgent.app/Contents/MacOS/VadriloAgent";

// Carpetas de XDG temporales y un systemctl falso; con gestor, el socket que lo anuncia.
class Sesion {
 public:
  explicit Sesion(bool conGestor) {
    fs::create_directories(t / "home");
    fs::create_directories(t / "runtime" / "systemd");
    fs::create_directories(t / "bin");
    pruebas::escribirArchivo(
        t / "bin" / "systemctl",
        "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + (t / "systemctl.log").string() + "'\n", 0755);
    if (!conGestor) return;
    socket_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un dir{};
    dir.sun_family = AF_UNIX;
    const std::string ruta = (t / "runtime" / "systemd" / "private").string();
    ruta.copy(dir.sun_path, sizeof dir.sun_path - 1);
    if (::bind(socket_, reinterpret_cast<sockaddr*>(&dir), sizeof dir) != 0) {
      throw std::runtime_error("bind");
    }
  }
  ~Sesion() {
    if (socket_ >= 0) ::close(socket_);
  }
  Sesion(const Sesion&) = delete;
  Sesion& operator=(const Sesion&) = delete;

  // En el hijo, antes de la orden.
  void entrar() const {
    ::setenv("HOME", (t / "home").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", config().c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (t / "runtime").c_str(), 1);
    ::setenv("PATH", ((t / "bin").string() + ":" + std::getenv("PATH")).c_str(), 1);
    if (!bus.empty()) ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.c_str(), 1);
  }

  // El estado de salida de launchctl con esos argumentos, corrido en un hijo.
  int launchctl(const std::vector<std::string>& argumentos) const {
    pruebas::Resultado r = pruebas::enHijo([&](int fd) {
      entrar();
      pruebas::escribir(fd,
                        std::to_string(plataforma::ejecutarTarea("/bin/launchctl", argumentos)));
    });
    EXPECT_TRUE(r.salio && r.codigo == 0) << r.salida;
    return r.salida.empty() ? -1 : std::stoi(r.salida);
  }

  fs::path config() const { return t / "config"; }
  fs::path unidad(const std::string& etiqueta) const {
    return config() / "systemd" / "user" / (etiqueta + ".service");
  }
  fs::path entrada(const std::string& etiqueta) const {
    return config() / "autostart" / (etiqueta + ".desktop");
  }
  std::vector<std::string> systemctl() const {
    return pruebas::lineas(pruebas::leerArchivo(t / "systemctl.log"));
  }
  // Los archivos que hay bajo la configuración (las carpetas no cuentan).
  std::vector<std::string> archivos() const {
    std::vector<std::string> r;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(config(), ec), fin; !ec && it != fin;
         it.increment(ec)) {
      if (!it->is_directory()) r.push_back(fs::relative(it->path(), config()).string());
    }
    std::ranges::sort(r);
    return r;
  }
  std::string lista(const std::string& nombre, const Diccionario& d) const {
    const std::string ruta = (t / nombre).string();
    EXPECT_TRUE(plataforma::escribirDiccionarioAtomico(ruta, d));
    return ruta;
  }

  pruebas::CarpetaTemporal t;
  std::string bus;

 private:
  int socket_ = -1;
};

// La lista que escribe el panel, con el programa que se le dé.
Diccionario listaDelPanel(const std::string& programa) {
  return Diccionario{
      {"Label", Valor::cadena(std::string(vadrilo::dominioApp) + ".agent")},
      {"ProgramArguments", Valor::arreglo({Valor::cadena(programa)})},
      {"LimitLoadToSessionType", Valor::cadena("Aqua")},
      {"RunAtLoad", Valor::booleano(true)},
      {"KeepAlive", Valor::booleano(true)},
      {"ThrottleInterval", Valor::entero(10)},
  };
}

Diccionario listaSimple(const std::string& etiqueta, std::vector<std::string> argumentos) {
  plataforma::Arreglo a;
  for (std::string& x : argumentos) a.push_back(Valor::cadena(std::move(x)));
  return Diccionario{{"Label", Valor::cadena(etiqueta)},
                     {"ProgramArguments", Valor::arreglo(std::move(a))}};
}

std::string cabecera(const std::string& lista) {
  return "# Escrito por Vadrilo a partir de la lista de propiedades de launchd «" + lista +
         "»; cada carga lo reescribe.\n";
}

// La línea que empieza por `clave`, sin ella; vacía si no hay.
std::string linea(const std::string& texto, const std::string& clave) {
  for (const std::string& l : pruebas::lineas(texto)) {
    if (l.starts_with(clave)) return l.substr(clave.size());
  }
  return {};
}

// Espera con plazo a que acabe un proceso que no es hijo (pidfd); true si acabó.
bool esperarQueAcabe(int pid, pruebas::Plazo plazo) {
  int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (fd < 0) return errno == ESRCH;
  for (;;) {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  plazo - std::chrono::steady_clock::now())
                  .count();
    pollfd p{fd, POLLIN, 0};
    int r = ::poll(&p, 1, static_cast<int>(std::max<long long>(ms, 0)));
    if (r < 0 && errno == EINTR) continue;
    ::close(fd);
    return r > 0;
  }
}

// ---------------------------------------------------------------------------------------------
// Con el gestor de usuario.

// La lista del panel: un servicio de la sesión gráfica que se reinicia a los 10 s y corre el
// módulo del agente a través de vadrilo-agente; recargar, habilitar y arrancar, en ese orden. Y
// descargarlo lo para, lo deshabilita y lo borra.
TEST(TrabajosLinux, ConSystemdLaListaDelPanelEsUnServicioDeLaSesionGrafica) {
  Sesion s(true);
  const std::string lista = s.lista("agente.plist", listaDelPanel(modulo));
  const std::string etiqueta = std::string(vadrilo::dominioApp) + ".agent";
  ASSERT_EQ(s.launchctl({"load", "-S", "Aqua", lista}), 0);
  EXPECT_EQ(pruebas::leerArchivo(s.unidad(etiqueta)), cabecera(lista) +
                                                          "[Unit]\n"
                                                          "Description=" +
                                                          etiqueta +
                                                          "\n"
                                                          "PartOf=graphical-session.target\n"
                                                          "After=graphical-session.target\n"
                                                          "\n"
                                                          "[Service]\n"
                                                          "ExecStart=\"" VADRILO_AGENTE_LINUX
                                                          "\" \"" +
                                                          modulo +
                                                          "\"\n"
                                                          "Restart=always\n"
                                                          "RestartSec=10\n"
                                                          "\n"
                                                          "[Install]\n"
                                                          "WantedBy=graphical-session.target\n");
  // Sólo la unidad: ni el temporal de la escritura aparte ni una entrada de arranque.
  EXPECT_THAT(s.archivos(), ElementsAre("systemd/user/" + etiqueta + ".service"));
  EXPECT_THAT(s.systemctl(),
              ElementsAre("--user daemon-reload", "--user enable " + etiqueta + ".service",
                          "--user start " + etiqueta + ".service"));

  ASSERT_EQ(s.launchctl({"unload", lista}), 0);
  EXPECT_THAT(s.archivos(), IsEmpty());
  EXPECT_THAT(s.systemctl(),
              ElementsAre("--user daemon-reload", "--user enable " + etiqueta + ".service",
                          "--user start " + etiqueta + ".service",
                          "--user disable --now " + etiqueta + ".service", "--user daemon-reload"));
  // Ya descargado: nada que descargar, y systemctl no se llama.
  EXPECT_EQ(s.launchctl({"unload", lista}), 1);
  EXPECT_EQ(s.systemctl().size(), 5u);
}

// Sin sesión pedida ni KeepAlive: el destino de siempre, sin reinicio ni arranque al cargar; el
// intervalo, el de la lista. Una entrada de arranque que dejó una sesión sin gestor se quita.
TEST(TrabajosLinux, ConSystemdUnTrabajoSinSesionNiKeepAliveSoloSeHabilita) {
  Sesion s(true);
  Diccionario d = listaSimple("prueba.simple", {"/bin/true", "-x"});
  d.emplace("ThrottleInterval", Valor::real(2.5));
  const std::string lista = s.lista("simple.plist", d);
  fs::create_directories(s.entrada("prueba.simple").parent_path());
  pruebas::escribirArchivo(s.entrada("prueba.simple"), "[Desktop Entry]\n");
  ASSERT_EQ(s.launchctl({"load", lista}), 0);
  EXPECT_EQ(pruebas::leerArchivo(s.unidad("prueba.simple")), cabecera(lista) +
                                                                 "[Unit]\n"
                                                                 "Description=prueba.simple\n"
                                                                 "\n"
                                                                 "[Service]\n"
                                                                 "ExecStart=\"/bin/true\" \"-x\"\n"
                                                                 "RestartSec=2.5\n"
                                                                 "\n"
                                                                 "[Install]\n"
                                                                 "WantedBy=default.target\n");
  EXPECT_THAT(s.archivos(), ElementsAre("systemd/user/prueba.simple.service"));
  EXPECT_THAT(s.systemctl(),
              ElementsAre("--user daemon-reload", "--user enable prueba.simple.service"));
}

// ---------------------------------------------------------------------------------------------
// Sin gestor: la entrada de arranque y el programa, lanzado ya y parado al descargar.

// Un guion que deja en `marca` su pid y sus argumentos (escrito aparte: aparece entero) y espera
// hasta que le llega SIGTERM.
std::string guionQueEspera(const fs::path& marca) {
  const std::string m = marca.string();
  return "#!/bin/sh\n"
         "trap 'kill $hijo; exit 0' TERM\n"
         "sleep 60 &\n"
         "hijo=$!\n"
         "printf '%s\\n' $$ \"$@\" > '" +
         m + ".tmp' && mv '" + m + ".tmp' '" + m +
         "'\n"
         "wait\n";
}

TEST(TrabajosLinux, SinSystemdLaEntradaDeArranqueYElProgramaLanzadoYParado) {
  Sesion s(false);
  const fs::path programa = s.t / "mis programas" / "espera.sh";
  fs::create_directories(programa.parent_path());
  const fs::path marca = s.t / "marca";
  pruebas::escribirArchivo(programa, guionQueEspera(marca), 0755);
  Diccionario d = listaSimple("prueba.espera", {programa.string(), "un argumento", "100%"});
  d.emplace("RunAtLoad", Valor::booleano(true));
  d.emplace("LimitLoadToSessionType", Valor::cadena("Aqua"));
  const std::string lista = s.lista("espera.plist", d);

  ASSERT_EQ(s.launchctl({"load", "-S", "Aqua", lista}), 0);
  EXPECT_EQ(pruebas::leerArchivo(s.entrada("prueba.espera")),
            cabecera(lista) +
                "[Desktop Entry]\n"
                "Type=Application\n"
                "Name=prueba.espera\n"
                "Exec=\"" +
                programa.string() +
                "\" \"un argumento\" \"100%%\"\n"
                "NoDisplay=true\n"
                "X-GNOME-Autostart-enabled=true\n");
  EXPECT_THAT(s.archivos(), ElementsAre("autostart/prueba.espera.desktop"));
  EXPECT_THAT(s.systemctl(), IsEmpty());
  ASSERT_TRUE(pruebas::esperarArchivo(marca, pruebas::plazoDe()));
  auto visto = pruebas::lineas(pruebas::leerArchivo(marca));
  ASSERT_EQ(visto.size(), 3u);
  EXPECT_THAT(std::vector(visto.begin() + 1, visto.end()), ElementsAre("un argumento", "100%"));
  const int pid = std::stoi(visto[0]);

  ASSERT_EQ(s.launchctl({"unload", lista}), 0);
  EXPECT_TRUE(esperarQueAcabe(pid, pruebas::plazoDe()));
  EXPECT_THAT(s.archivos(), IsEmpty());
  EXPECT_EQ(s.launchctl({"unload", lista}), 1);
}

// Pregunta al agente por el bus hasta que contesta: un ping cada medio segundo (aún puede estar
// arrancando), hasta el plazo.
std::optional<std::string> preguntarAlAgente(const std::string& direccion, pruebas::Plazo plazo) {
  pruebas::ClienteBus cliente(direccion);
  cliente.esperar(vadrilo::nombreAviso(vadrilo::sufijoPong));
  std::optional<std::string> r;
  while (!r && std::chrono::steady_clock::now() < plazo) {
    cliente.publicar(vadrilo::nombreAviso(vadrilo::sufijoPing));
    r = cliente.respuesta(
        std::min(plazo, std::chrono::steady_clock::now() + std::chrono::milliseconds(500)));
  }
  return r;
}

std::vector<std::string> ordenDe(int pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
  std::string todo((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::vector<std::string> r;
  for (std::size_t i = 0; i < todo.size();) {
    std::size_t fin = std::min(todo.find('\0', i), todo.size());
    r.push_back(todo.substr(i, fin - i));
    i = fin + 1;
  }
  return r;
}

// De punta a punta, la lista del panel con el paquete de la compilación: el agente arranca a
// través de vadrilo-agente con el nombre de orden que busca el panel, contesta, y descargar lo
// para.
TEST(TrabajosLinux, SinSystemdLaListaDelPanelArrancaElAgenteDeVerdad) {
  pruebas::BusPrivado bus;
  Sesion s(false);
  s.bus = bus.direccion();
  const std::string lista = s.lista("agente.plist", listaDelPanel(modulo));
  const std::string etiqueta = std::string(vadrilo::dominioApp) + ".agent";
  ASSERT_EQ(s.launchctl({"load", "-S", "Aqua", lista}), 0);
  EXPECT_EQ(linea(pruebas::leerArchivo(s.entrada(etiqueta)), "Exec="),
            "\"" VADRILO_AGENTE_LINUX "\" \"" + modulo + "\"");

  EXPECT_EQ(preguntarAlAgente(bus.direccion(), pruebas::plazoDe()),
            std::string("sin-acceso ") + vadrilo::versionAgente);
  int pid = 0;
  const auto procesos = plataforma::procesosDeUsuario(plataforma::idUsuarioReal());
  ASSERT_TRUE(procesos);
  for (const auto& p : *procesos) {
    if (ordenDe(p.pid) == std::vector<std::string>{VADRILO_AGENTE_LINUX, modulo}) {
      EXPECT_STREQ(p.comando, "VadriloAgent");
      pid = p.pid;
    }
  }
  ASSERT_NE(pid, 0);
  ASSERT_EQ(s.launchctl({"unload", lista}), 0);
  const bool acabo = esperarQueAcabe(pid, pruebas::plazoDe());
  EXPECT_TRUE(acabo);
  if (!acabo) ::kill(pid, SIGKILL);
}

// ---------------------------------------------------------------------------------------------
// Lo que no se traduce: estado 1 y nada escrito, con gestor y sin él.

struct CasoMalo {
  const char* nombre;
  std::optional<Diccionario> lista;  // nada: el archivo no es una lista (o no está)
  const char* contenido;             // sin lista, lo que tiene el archivo; nulo, no existe
  std::vector<std::string> antes;    // argumentos de launchctl antes de la ruta
  const char* nombreArchivo = "malo.plist";
};

void PrintTo(const CasoMalo& c, std::ostream* os) {
  *os << c.nombre;
}

Diccionario cambiar(Diccionario d, const std::string& clave, std::optional<Valor> v) {
  d.erase(clave);
  if (v) d.emplace(clave, std::move(*v));
  return d;
}

Diccionario buena() {
  return listaSimple("prueba.buena", {"/bin/true"});
}

Valor argumentos(std::vector<std::string> a) {
  plataforma::Arreglo r;
  for (std::string& x : a) r.push_back(Valor::cadena(std::move(x)));
  return Valor::arreglo(std::move(r));
}

class ListaMala : public ::testing::TestWithParam<std::tuple<CasoMalo, bool>> {};

TEST_P(ListaMala, NoSeTraduceNiSeEscribeNada) {
  const auto& [c, conGestor] = GetParam();
  Sesion s(conGestor);
  const std::string ruta = (s.t / c.nombreArchivo).string();
  if (c.lista) {
    s.lista(c.nombreArchivo, *c.lista);
  } else if (c.contenido != nullptr) {
    pruebas::escribirArchivo(ruta, c.contenido);
  }
  std::vector<std::string> orden = c.antes;
  orden.push_back(ruta);
  EXPECT_EQ(s.launchctl(orden), 1);
  EXPECT_THAT(s.archivos(), IsEmpty());
  EXPECT_THAT(s.systemctl(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    TrabajosLinux, ListaMala,
    ::testing::Combine(
        ::testing::Values(
            CasoMalo{"NoExiste", std::nullopt, nullptr, {"load"}},
            CasoMalo{"NoEsUnaLista", std::nullopt, "no es una lista", {"load"}},
            CasoMalo{"NoEsUnDiccionario",
                     std::nullopt,
                     "<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>",
                     {"load"}},
            CasoMalo{"SinLabel", cambiar(buena(), "Label", std::nullopt), nullptr, {"load"}},
            CasoMalo{"LabelQueNoEsTexto",
                     cambiar(buena(), "Label", Valor::entero(3)),
                     nullptr,
                     {"load"}},
            CasoMalo{"LabelVacio", cambiar(buena(), "Label", Valor::cadena("")), nullptr, {"load"}},
            CasoMalo{"LabelConBarra",
                     cambiar(buena(), "Label", Valor::cadena("../fuera")),
                     nullptr,
                     {"load"}},
            CasoMalo{"LabelPuntoPunto",
                     cambiar(buena(), "Label", Valor::cadena("..")),
                     nullptr,
                     {"load"}},
            CasoMalo{"LabelConEspacio",
                     cambiar(buena(), "Label", Valor::cadena("con espacio")),
                     nullptr,
                     {"load"}},
            CasoMalo{"LabelConSaltoDeLinea",
                     cambiar(buena(), "Label", Valor::cadena("a\nExecStart=/bin/sh")),
                     nullptr,
                     {"load"}},
            CasoMalo{"SinProgramArguments",
                     cambiar(buena(), "ProgramArguments", std::nullopt),
                     nullptr,
                     {"load"}},
            CasoMalo{"ProgramArgumentsVacio",
                     cambiar(buena(), "ProgramArguments", argumentos({})),
                     nullptr,
                     {"load"}},
            CasoMalo{"ProgramArgumentsConUnNumero",
                     cambiar(buena(), "ProgramArguments",
                             Valor::arreglo({Valor::cadena("/bin/true"), Valor::entero(1)})),
                     nullptr,
                     {"load"}},
            CasoMalo{"ProgramaRelativo",
                     cambiar(buena(), "ProgramArguments", argumentos({"bin/true"})),
                     nullptr,
                     {"load"}},
            CasoMalo{"ProgramaConSaltoDeLinea",
                     cambiar(buena(), "ProgramArguments", argumentos({"/bin/true\nRestart=no"})),
                     nullptr,
                     {"load"}},
            CasoMalo{
                "ArgumentoConSaltoDeLinea",
                cambiar(buena(), "ProgramArguments", argumentos({"/bin/true", "x\n[Install]"})),
                nullptr,
                {"load"}},
            CasoMalo{"ArgumentoConRetornoDeCarro",
                     cambiar(buena(), "ProgramArguments", argumentos({"/bin/true", "x\ry"})),
                     nullptr,
                     {"load"}},
            CasoMalo{"ArgumentoConTabulador",
                     cambiar(buena(), "ProgramArguments", argumentos({"/bin/true", "x\ty"})),
                     nullptr,
                     {"load"}},
            CasoMalo{"ArgumentoConEscape",
                     cambiar(buena(), "ProgramArguments", argumentos({"/bin/true", "\x1b[2J"})),
                     nullptr,
                     {"load"}},
            CasoMalo{"ArgumentoConControlC1",
                     cambiar(buena(), "ProgramArguments", argumentos({"/bin/true", "x\xc2\x85y"})),
                     nullptr,
                     {"load"}},
            CasoMalo{"SesionQueNoEsTexto",
                     cambiar(buena(), "LimitLoadToSessionType", Valor::entero(1)),
                     nullptr,
                     {"load", "-S", "Aqua"}},
            CasoMalo{"DeOtraSesion",
                     cambiar(buena(), "LimitLoadToSessionType", Valor::cadena("Background")),
                     nullptr,
                     {"load", "-S", "Aqua"}},
            CasoMalo{"DeUnaSesionCargadaSinSesion",
                     cambiar(buena(), "LimitLoadToSessionType", Valor::cadena("Aqua")),
                     nullptr,
                     {"load"}},
            CasoMalo{
                "RutaDeLaListaConSaltoDeLinea", buena(), nullptr, {"load"}, "lista\nmala.plist"},
            CasoMalo{"OtraOrden", buena(), nullptr, {"start"}},
            CasoMalo{"OpcionQueNoEntiende", buena(), nullptr, {"load", "-F"}}),
        ::testing::Bool()),
    [](const auto& caso) {
      return std::string(std::get<0>(caso.param).nombre) +
             (std::get<1>(caso.param) ? "ConSystemd" : "SinSystemd");
    });

// ---------------------------------------------------------------------------------------------
// Las comillas: rutas y argumentos con espacios, comillas, %, $ y barras invertidas. "RAIZ" es la
// carpeta temporal; "AGENTE", vadrilo-agente.

struct CasoComillas {
  const char* nombre;
  std::vector<std::string> orden;  // ProgramArguments
  const char* execStart;           // nulo: systemd no puede ejecutar esa ruta
  const char* exec;
};

void PrintTo(const CasoComillas& c, std::ostream* os) {
  *os << c.nombre;
}

std::string conRaiz(std::string s, const fs::path& raiz) {
  for (auto [marca, valor] : {std::pair<std::string, std::string>{"RAIZ", raiz.string()},
                              {"AGENTE", VADRILO_AGENTE_LINUX}}) {
    for (std::size_t i = s.find(marca); i != std::string::npos; i = s.find(marca, i)) {
      s.replace(i, marca.size(), valor);
      i += valor.size();
    }
  }
  return s;
}

// Lo que ve el escritorio en la entrada: el texto de Exec= leído por GKeyFile, sin los códigos de
// campo (%% es un %) y partido por g_shell_parse_argv, como hace GIO.
std::vector<std::string> ordenDeLaEntrada(const fs::path& entrada) {
  std::vector<std::string> r;
  GKeyFile* k = g_key_file_new();
  gchar* exec = nullptr;
  if (g_key_file_load_from_file(k, entrada.c_str(), G_KEY_FILE_NONE, nullptr)) {
    exec = g_key_file_get_string(k, G_KEY_FILE_DESKTOP_GROUP, "Exec", nullptr);
  }
  std::string sinCodigos;
  for (const char* p = exec != nullptr ? exec : ""; *p != '\0';) {
    if (p[0] == '%' && p[1] != '\0') {
      if (p[1] == '%') sinCodigos += '%';
      p += 2;
    } else {
      sinCodigos += *p++;
    }
  }
  gint argc = 0;
  gchar** argv = nullptr;
  if (exec != nullptr && g_shell_parse_argv(sinCodigos.c_str(), &argc, &argv, nullptr)) {
    r.assign(argv, argv + argc);
    g_strfreev(argv);
  }
  g_free(exec);
  g_key_file_free(k);
  return r;
}

// systemd-analyze verify, si está: lee la unidad como systemd (comillas, escapes,
// especificadores) y comprueba que el programa que resulta existe y es ejecutable.
std::optional<std::string> verificarUnidad(const fs::path& unidad) {
  static const bool hay = ::access("/usr/bin/systemd-analyze", X_OK) == 0;
  if (!hay) return std::nullopt;
  const std::string orden = "/usr/bin/systemd-analyze verify '" + unidad.string() + "' 2>&1";
  FILE* f = ::popen(orden.c_str(), "r");
  std::string salida;
  char buf[512];
  while (std::fgets(buf, sizeof buf, f) != nullptr) salida += buf;
  int estado = ::pclose(f);
  return estado == 0 ? std::string() : "estado " + std::to_string(estado) + ": " + salida;
}

class Comillas : public ::testing::TestWithParam<CasoComillas> {};

TEST_P(Comillas, LasDosFormasDicenLaMismaOrden) {
  const CasoComillas& c = GetParam();
  Sesion conGestor(true);
  Sesion sinGestor(false);
  std::vector<std::string> orden;
  for (const std::string& a : c.orden) orden.push_back(conRaiz(a, conGestor.t.ruta()));
  fs::create_directories(fs::path(orden[0]).parent_path());
  pruebas::escribirArchivo(orden[0], "#!/bin/sh\n", 0755);
  std::vector<std::string> corre = orden;
  if (orden[0].ends_with(".app/Contents/MacOS/VadriloAgent")) {
    corre.insert(corre.begin(), VADRILO_AGENTE_LINUX);
  }
  const std::string lista =
      conGestor.lista("comillas.plist", listaSimple("prueba.comillas", orden));

  const int estado = conGestor.launchctl({"load", lista});
  if (c.execStart == nullptr) {
    EXPECT_EQ(estado, 1);
    EXPECT_THAT(conGestor.archivos(), IsEmpty());
  } else {
    ASSERT_EQ(estado, 0);
    const fs::path unidad = conGestor.unidad("prueba.comillas");
    EXPECT_EQ(linea(pruebas::leerArchivo(unidad), "ExecStart="),
              conRaiz(c.execStart, conGestor.t.ruta()));
    if (auto fallo = verificarUnidad(unidad)) {
      EXPECT_EQ(*fallo, "");
    }
  }

  ASSERT_EQ(sinGestor.launchctl({"load", lista}), 0);
  const fs::path entrada = sinGestor.entrada("prueba.comillas");
  EXPECT_EQ(linea(pruebas::leerArchivo(entrada), "Exec="), conRaiz(c.exec, conGestor.t.ruta()));
  EXPECT_EQ(ordenDeLaEntrada(entrada), corre);
}

INSTANTIATE_TEST_SUITE_P(
    TrabajosLinux, Comillas,
    ::testing::Values(
        CasoComillas{"Espacios",
                     {"RAIZ/con espacio/prog", "dos palabras", " "},
                     R"("RAIZ/con espacio/prog" "dos palabras" " ")",
                     R"("RAIZ/con espacio/prog" "dos palabras" " ")"},
        CasoComillas{"PorCiento",
                     {"RAIZ/al 100%/prog", "%h", "50%"},
                     R"("RAIZ/al 100%%/prog" "%%h" "50%%")",
                     R"("RAIZ/al 100%%/prog" "%%h" "50%%")"},
        CasoComillas{"Dolar",
                     {"RAIZ/$HOME/prog", "$USER", "${HOME}", "$$"},
                     R"(@"RAIZ/$HOME/prog" "RAIZ/$$HOME/prog" "$$USER" "$${HOME}" "$$$$")",
                     R"("RAIZ/\\$HOME/prog" "\\$USER" "\\${HOME}" "\\$\\$")"},
        CasoComillas{"ComillasEnLosArgumentos",
                     {"RAIZ/p/prog", "di \"hola\"", "it's", "`ls`", ";"},
                     R"("RAIZ/p/prog" "di \"hola\"" "it's" "`ls`" ";")",
                     R"("RAIZ/p/prog" "di \\"hola\\"" "it's" "\\`ls\\`" ";")"},
        CasoComillas{"BarrasInvertidasEnLosArgumentos",
                     {"RAIZ/p/prog", R"(a\b)", R"(fin\)", R"(\n)"},
                     R"("RAIZ/p/prog" "a\\b" "fin\\" "\\n")",
                     R"("RAIZ/p/prog" "a\\\\b" "fin\\\\" "\\\\n")"},
        CasoComillas{"NoAscii",
                     {"RAIZ/ñandú/prog", "«sí»"},
                     R"("RAIZ/ñandú/prog" "«sí»")",
                     R"("RAIZ/ñandú/prog" "«sí»")"},
        CasoComillas{"ComillasEnLaRutaDelPrograma",
                     {"RAIZ/it's \"x\"/prog"},
                     nullptr,
                     R"("RAIZ/it's \\"x\\"/prog")"},
        CasoComillas{"BarraInvertidaEnLaRutaDelPrograma",
                     {R"(RAIZ/a\b/prog)"},
                     nullptr,
                     R"("RAIZ/a\\\\b/prog")"},
        CasoComillas{
            "ModuloDeUnPaqueteEnUnaRutaDificil",
            {"RAIZ/Mis \"apps\" 100% $x\\/Vadrilo.prefPane/Contents/Resources/VadriloAgent.app/"
             "Contents/MacOS/VadriloAgent",
             "--más"},
            R"("AGENTE" "RAIZ/Mis \"apps\" 100%% $$x\\/Vadrilo.prefPane/Contents/Resources/)"
            R"(VadriloAgent.app/Contents/MacOS/VadriloAgent" "--más")",
            R"("AGENTE" "RAIZ/Mis \\"apps\\" 100%% \\$x\\\\/Vadrilo.prefPane/Contents/Resources/)"
            R"(VadriloAgent.app/Contents/MacOS/VadriloAgent" "--más")"}),
    [](const auto& caso) { return std::string(caso.param.nombre); });

}  // namespace
