/*
 * Stages each agent test as root: it prepares the home, runtime folder and session bus of ana once
 * for the whole run, then gives every case its own folder and configuration. A case may write
 * settings first, plugs in uinput devices through conectar, and launches the agent with the
 * environment of ana. esperarTap waits for the agent's log line and only then finds the virtual
 * nodes and opens them into salida_, both raw and through libinput. Log waits share the cursor
 * vistas_, so they have to follow the order of the log. TearDown checks that nothing stays
 * pressed, stops the agent and unplugs the devices.
 */
#include "agente_prueba.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "agent/nombres.h"
#include "espera_udev.h"
#include "plataforma/archivos.h"

namespace prueba_linux {

namespace {

namespace fs = std::filesystem;

constexpr const char* carpetaRegla = "/etc/udev/rules.d";
constexpr const char* reglasDelInvitado = "/etc/vadrilo/reglas";  // las copia linux/vm/imagen.sh
constexpr const char* casaAna = "/home/ana";
constexpr const char* runtimeAna = "/run/user/1000";

// El bus de sesión de ana para toda la tanda: el invitado arranca sin bus (la tanda corre como
// root y el bus de sesión sólo admite a su propio usuario).
std::string direccionBus;
pid_t pidBus = -1;

// Returns the first line without its newline. A file that cannot be opened gives an empty string,
// so a sysfs entry that vanishes simply fails the comparisons in buscarVirtuales.
std::string leerArchivo(const std::string& ruta) {
  std::ifstream f(ruta);
  std::string s;
  std::getline(f, s);
  return s;
}

class EntornoDelInvitado : public ::testing::Environment {
 public:
  void SetUp() override {
    ASSERT_EQ(getuid(), 0u) << "la tanda corre como root: crea hardware, pone la regla de udev y "
                               "arranca el agente como ana";
    ASSERT_TRUE(carpetaDeAna(casaAna, 0755));
    ASSERT_TRUE(carpetaDeAna(runtimeAna, 0700));
    std::string salida;
    // With --fork the command itself ends while the bus lives on, so its exit can be checked at
    // once. The address and then the pid arrive as two lines of its output and are read in that
    // order.
    auto fin = ejecutar({{"dbus-daemon", "--config-file=/etc/vadrilo/bus-sesion.conf", "--fork",
                          "--print-address=1", "--print-pid=1"},
                         entornoCon({{"HOME", casaAna}, {"XDG_RUNTIME_DIR", runtimeAna}}),
                         true,
                         false},
                        plazoPorOmision, &salida);
    ASSERT_TRUE(acaboBien(fin)) << "dbus-daemon " << describirFin(fin) << ": " << salida;
    std::istringstream s(salida);
    std::string pid;
    std::getline(s, direccionBus);
    std::getline(s, pid);
    ASSERT_FALSE(direccionBus.empty()) << salida;
    pidBus = static_cast<pid_t>(std::atoi(pid.c_str()));
  }
  void TearDown() override {
    // kill gives 0 and negative pids a broadcast meaning: -1, the value kept if the bus never
    // started, would signal every process root can reach, and 0 (atoi on text without a number)
    // the test's own group.
    if (pidBus > 0) kill(pidBus, SIGTERM);
  }
};

// Registered during static initialization, so it is in place before the tests run. GoogleTest
// takes ownership of the object, so nothing here may delete it.
const ::testing::Environment* const entorno =
    ::testing::AddGlobalTestEnvironment(new EntornoDelInvitado);

}  // namespace

// A folder that already exists is fine and still gets its owner and mode. The chmod is separate
// because creation is subject to the umask. Only the last folder of the path changes owner, so
// parents that ana must own need their own call first.
bool carpetaDeAna(const std::string& ruta, mode_t modo) {
  std::error_code ec;
  fs::create_directories(ruta, ec);
  return !ec && chown(ruta.c_str(), uidAna, gidAna) == 0 && chmod(ruta.c_str(), modo) == 0;
}

// Recognises the agent's devices by what sysfs says of them, not by name. The ids are compared as
// text because sysfs prints them as bare hexadecimal digits. A device that is not there leaves its
// field empty, which callers use to tell that it is gone.
NodosVirtuales buscarVirtuales() {
  NodosVirtuales n;
  DIR* d = opendir("/sys/class/input");
  if (d == nullptr) return n;
  while (dirent* e = readdir(d)) {
    std::string nombre = e->d_name;
    if (nombre.rfind("event", 0) != 0) continue;
    std::string base = "/sys/class/input/" + nombre + "/device/";
    if (leerArchivo(base + "phys") != "vadrilo/virtual" ||
        leerArchivo(base + "id/vendor") != "5644")
      continue;
    std::string producto = leerArchivo(base + "id/product");
    if (producto == "5237") n.raton = "/dev/input/" + nombre;
    if (producto == "5238") n.teclado = "/dev/input/" + nombre;
  }
  closedir(d);
  return n;
}

// The time is taken before the press is written, so the release goes out no earlier than
// pulsacionHumana after that moment. Returns the first write error, or 0; if the press fails, no
// release is sent.
int clic(DispositivoUinput& d, std::uint16_t boton) {
  auto pulsado = Reloj::now();
  if (int r = d.escribirTrama({{EV_KEY, boton, 1}}); r != 0) return r;
  std::this_thread::sleep_until(pulsado + pulsacionHumana);
  return d.escribirTrama({{EV_KEY, boton, 0}});
}

// The first match wins. An absent code gives nullopt, which is different from 0: a frame that
// releases BTN_LEFT yields 0, one that never mentions it yields nothing.
std::optional<std::int32_t> valorEn(const std::vector<input_event>& trama, std::uint16_t tipo,
                                    std::uint16_t codigo) {
  for (const input_event& e : trama) {
    if (e.type == tipo && e.code == codigo) return e.value;
  }
  return std::nullopt;
}

// Prints type:code=value, so a frame with REL_X 5 and REL_Y -2 reads [2:0=5 2:1=-2].
std::string describir(const std::vector<input_event>& trama) {
  std::ostringstream s;
  s << "[";
  for (std::size_t i = 0; i < trama.size(); ++i) {
    s << (i ? " " : "") << trama[i].type << ":" << trama[i].code << "=" << trama[i].value;
  }
  s << "]";
  return s.str();
}

// Compares the first event of each frame: 10 s 990000 us and 11 s 20000 us are 30.0 ms apart. An
// empty frame makes at(0) throw, so check for that first.
double msEntre(const std::vector<input_event>& a, const std::vector<input_event>& b) {
  auto us = [](const input_event& e) {
    return static_cast<double>(e.input_event_sec) * 1e6 + static_cast<double>(e.input_event_usec);
  };
  return (us(b.at(0)) - us(a.at(0))) / 1000.0;
}

std::vector<EventoLibinput> eventosLibinput(LectorLibinput& l, libinput_event_type tipo,
                                            std::size_t cuantos, Plazo plazo) {
  // One deadline covers the whole batch: each wait gets only the time that remains. When it runs
  // out, the events gathered so far are returned, so callers must check the size.
  auto limite = Reloj::now() + plazo;
  std::vector<EventoLibinput> r;
  while (r.size() < cuantos) {
    auto e = l.esperar(tipo, std::chrono::duration_cast<Plazo>(limite - Reloj::now()));
    if (!e) break;
    r.push_back(*e);
  }
  return r;
}

void PruebaAgente::SetUp() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string nombre = std::string(info->test_suite_name()) + "." + info->name();
  // Parameterised tests carry slashes in their names, which would turn into nested folders:
  // A/B.C/0 becomes A_B.C_0.
  for (char& c : nombre) {
    if (c == '/') c = '_';
  }
  carpeta_ = "/tmp/vadrilo-agente/" + nombre;
  std::error_code ec;
  // Settings left by an earlier run of the same case would otherwise be read by the new agent.
  fs::remove_all(carpeta_, ec);
  ASSERT_TRUE(carpetaDeAna("/tmp/vadrilo-agente", 0755));
  ASSERT_TRUE(carpetaDeAna(carpeta_, 0755));
  ASSERT_TRUE(carpetaDeAna(carpeta_ + "/config", 0700));
  if (conRegla_ && !reglaPuesta()) {
    ASSERT_TRUE(ponerRegla());
  }
}

// The pressed keys are checked while the agent still lives, because its virtual devices go away
// with it. A case that already ended the agent, such as the SIGKILL one, skips both the check and
// the stop.
void PruebaAgente::TearDown() {
  if (agente_ && !agente_->acabado()) {
    // Ningún caso deja nada pulsado en la salida: lo vería así toda aplicación.
    if (salida_.raton) {
      EXPECT_EQ(salida_.raton->pulsadas(), std::vector<std::uint16_t>{}) << "en el ratón virtual";
    }
    if (salida_.teclado) {
      EXPECT_EQ(salida_.teclado->pulsadas(), std::vector<std::uint16_t>{})
          << "en el teclado virtual";
    }
    EXPECT_TRUE(pararAgente());
  }
  if (HasFailure() && agente_) std::cerr << "registro del agente:" << registro() << "\n";
  salida_ = Salida{};
  dispositivos_.clear();
}

bool PruebaAgente::reglaPuesta() {
  return access((std::string(carpetaRegla) + "/70-vadrilo.rules").c_str(), F_OK) == 0;
}

bool PruebaAgente::ponerRegla() {
  std::error_code ec;
  for (const char* r : {"70-vadrilo.rules", "71-vadrilo-invitado.rules"}) {
    fs::copy_file(fs::path(reglasDelInvitado) / r, fs::path(carpetaRegla) / r,
                  fs::copy_options::overwrite_existing, ec);
    if (ec) {
      ADD_FAILURE() << "no se pudo copiar " << r << ": " << ec.message();
      return false;
    }
  }
  auto entorno = entornoCon({});
  // The order matters: reload makes udev read the copied rules, trigger applies them to nodes that
  // already exist (uinput belongs to the misc subsystem), and settle waits until that work is
  // done, so permissions can be tested on return.
  for (const std::vector<std::string>& orden :
       {std::vector<std::string>{"udevadm", "control", "--reload"},
        {"udevadm", "trigger", "--action=change", "--subsystem-match=input",
         "--subsystem-match=misc"},
        {"udevadm", "settle", "--timeout=10"}}) {
    auto fin = ejecutar({orden, entorno, false, false});
    if (!acaboBien(fin)) {
      ADD_FAILURE() << orden[0] << " " << orden[1] << " " << describirFin(fin);
      return false;
    }
  }
  return true;
}

std::vector<std::string> PruebaAgente::entornoDeAna() const {
  return entornoCon({{"HOME", casaAna},
                     {"USER", "ana"},
                     {"LOGNAME", "ana"},
                     {"XDG_RUNTIME_DIR", runtimeAna},
                     {"XDG_CONFIG_HOME", carpeta_ + "/config"},
                     {"DBUS_SESSION_BUS_ADDRESS", direccionBus}});
}

bool PruebaAgente::ajustar(const std::string& clave, const std::string& valor) {
  const bool enMarcha = agente_ && !agente_->acabado();
  // The position in the log is taken before the command runs. Taken afterwards, a quick agent
  // could already have logged its reading and the wait would miss it; starting from zero, an older
  // reading would pass for this one.
  std::size_t desde = enMarcha ? agente_->cuantasLineas() : 0;
  auto fin = ejecutar({{VADRILO_PREFERENCIA, clave, valor}, entornoDeAna(), true, false});
  if (!acaboBien(fin)) {
    ADD_FAILURE() << "vadrilo-preferencia " << clave << " " << valor << " " << describirFin(fin);
    return false;
  }
  if (enMarcha) {
    ultimaLectura_ = agente_->esperarLinea("Vadrilo: ajustes:", desde);
    if (!ultimaLectura_) {
      ADD_FAILURE() << "el agente no leyó " << clave << " " << valor << ":" << registro();
      return false;
    }
  }
  return true;
}

// Writes the settings file directly, for use before the agent starts: unlike ajustar, it does not
// wait for any reading. The table row of each key decides how its text is converted; for a boolean
// only "si" means true, and text that is not a number makes stoll or stod throw.
bool PruebaAgente::ajustesIniciales(
    const std::vector<std::pair<std::string, std::string>>& ajustes) {
  plataforma::Diccionario d;
  for (const auto& [clave, texto] : ajustes) {
    const vadrilo::Ajuste* f = vadrilo::filaDeClave(clave);
    if (f == nullptr) {
      ADD_FAILURE() << clave << " no es un ajuste";
      return false;
    }
    switch (f->tipo) {
      case vadrilo::Tipo::booleano:
        d.insert_or_assign(clave, plataforma::Valor::booleano(texto == "si"));
        break;
      case vadrilo::Tipo::entero:
        d.insert_or_assign(clave, plataforma::Valor::entero(std::stoll(texto)));
        break;
      case vadrilo::Tipo::real:
        d.insert_or_assign(clave, plataforma::Valor::real(std::stod(texto)));
        break;
      case vadrilo::Tipo::cadena:
        d.insert_or_assign(clave, plataforma::Valor::cadena(texto));
        break;
    }
  }
  const std::string carpeta = carpeta_ + "/config/vadrilo";
  // The folder must exist before the file is written, and the chown comes last because root
  // creates the file and ana has to own it.
  if (!carpetaDeAna(carpeta, 0700) ||
      !plataforma::escribirDiccionarioAtomico(archivoAjustes(), d) ||
      chown(archivoAjustes().c_str(), uidAna, gidAna) != 0) {
    ADD_FAILURE() << "no se pudo escribir " << archivoAjustes();
    return false;
  }
  return true;
}

std::string PruebaAgente::archivoAjustes() const {
  return carpeta_ + "/config/vadrilo/" + vadrilo::dominioApp + ".plist";
}

// Reads the file afresh on each call, so it sees what is on disk at that moment. An unreadable
// file and a missing key both give nullopt.
std::optional<plataforma::Valor> PruebaAgente::guardado(const std::string& clave) const {
  auto d = plataforma::leerDiccionarioDeArchivo(archivoAjustes());
  if (!d) return std::nullopt;
  auto it = d->find(clave);
  if (it == d->end()) return std::nullopt;
  return it->second;
}

std::optional<bool> PruebaAgente::guardadoBooleano(const std::string& clave) const {
  auto v = guardado(clave);
  return v ? v->comoBooleano() : std::nullopt;
}

std::optional<double> PruebaAgente::guardadoReal(const std::string& clave) const {
  auto v = guardado(clave);
  return v ? v->comoReal() : std::nullopt;
}

bool PruebaAgente::lanzarAgente() {
  int error = 0;
  agente_ =
      Hijo::lanzar({{VADRILO_AGENTE_LINUX, VADRILO_PAQUETE}, entornoDeAna(), true, true}, &error);
  // A new process starts a new log, so the cursor used by esperarRegistro goes back to the
  // beginning.
  vistas_ = 0;
  if (!agente_) ADD_FAILURE() << "no se pudo lanzar el agente: " << std::strerror(error);
  return agente_ != nullptr;
}

bool PruebaAgente::esperarTap(Plazo plazo) {
  // A cursor of its own, so vistas_ does not move: the case can still wait for lines logged before
  // the tap, such as the keyboards whose modifiers are read.
  std::size_t desde = 0;
  if (!agente_->esperarLinea("tap de la rueda y los botones activo", desde, plazo)) {
    ADD_FAILURE() << "el agente no tiene su tap (" << describirFin(agente_->esperarFin(Plazo{0}))
                  << "):" << registro();
    return false;
  }
  NodosVirtuales n = buscarVirtuales();
  if (n.raton.empty() || n.teclado.empty()) {
    ADD_FAILURE() << "no están los dispositivos virtuales del agente";
    return false;
  }
  salida_.nodoRaton = n.raton;
  salida_.nodoTeclado = n.teclado;
  int error = 0;
  salida_.raton = LectorEvdev::abrir(n.raton, &error);
  salida_.teclado = LectorEvdev::abrir(n.teclado, &error);
  salida_.ratonLibinput = LectorLibinput::crear();
  salida_.tecladoLibinput = LectorLibinput::crear();
  if (!salida_.raton || !salida_.teclado || !salida_.ratonLibinput || !salida_.tecladoLibinput) {
    ADD_FAILURE() << "no se pueden leer " << n.raton << " y " << n.teclado << ": "
                  << std::strerror(error);
    return false;
  }
  // Mouse and keyboard have separate contexts, so waiting on one does not consume events of the
  // other. The DEVICE_ADDED event confirms that libinput took the node.
  for (auto [l, nodo] : {std::pair{salida_.ratonLibinput.get(), n.raton},
                         std::pair{salida_.tecladoLibinput.get(), n.teclado}}) {
    if (!l->agregar(nodo) || !l->esperar(LIBINPUT_EVENT_DEVICE_ADDED)) {
      ADD_FAILURE() << "libinput no acepta " << nodo;
      return false;
    }
  }
  return true;
}

// With no agent there is nothing to stop and it succeeds. Otherwise the agent must end well after
// SIGTERM within the default time.
bool PruebaAgente::pararAgente() {
  if (!agente_) return true;
  agente_->enviar(SIGTERM);
  auto fin = agente_->esperarFin();
  if (!acaboBien(fin)) {
    ADD_FAILURE() << "el agente, con SIGTERM, " << describirFin(fin) << ":" << registro();
    return false;
  }
  return true;
}

DispositivoUinput* PruebaAgente::conectar(const DescripcionDispositivo& d, bool esperarAgarre) {
  int error = 0;
  auto nuevo = DispositivoUinput::crear(d, &error);
  if (!nuevo) {
    ADD_FAILURE() << "uinput no crea «" << d.nombre << "»: " << std::strerror(error);
    return nullptr;
  }
  // Node permissions come from the udev rule, so the device is handed over only once udev has
  // processed it. On failure nuevo is destroyed on return and the device disappears.
  if (!esperarUdev(nuevo->rutaSysEvento())) {
    ADD_FAILURE() << "udev no trató " << nuevo->rutaSysEvento() << " a tiempo";
    return nullptr;
  }
  // Waits for the grab only if an agent is running; devices plugged in earlier are found when it
  // starts. Pass false for those it must leave alone, such as a touchpad.
  if (esperarAgarre && agente_ && !agente_->acabado() &&
      !esperarRegistro("ratón agarrado: " + d.nombre + " (")) {
    ADD_FAILURE() << "el agente no agarró «" << d.nombre << "»:" << registro();
    return nullptr;
  }
  dispositivos_.push_back(std::move(nuevo));
  // dispositivos_ keeps ownership. The pointer survives growth of the vector, since only the
  // unique_ptr moves, but not the removal of its element, which is how the cases unplug a device.
  return dispositivos_.back().get();
}

std::optional<Linea> PruebaAgente::esperarRegistro(std::string_view texto, Plazo plazo) {
  if (!agente_) return std::nullopt;
  // The search resumes from vistas_ and advances it, so a line already found does not count twice
  // and expected lines must be asked for in the order they are logged.
  return agente_->esperarLinea(texto, vistas_, plazo);
}

std::string PruebaAgente::registro() const {
  return agente_ ? agente_->salida() : std::string();
}

}  // namespace prueba_linux
