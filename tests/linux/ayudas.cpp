/*
 * Runs test code in child processes and waits on pipes, process descriptors, inotify or a D-Bus
 * connection, with one absolute deadline carried through each chain of waits. Most descriptor
 * waits go through `esperarLegible`, which polls for whatever time is left. `enHijo` joins the
 * pieces: fork, collect the child's output through a pipe until it closes, then reap it and decode
 * its status. The bus classes pair up: the address read from a private daemon's output is what a
 * client connects to.
 */
#include "ayudas.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace pruebas {

namespace fs = std::filesystem;

Plazo plazoDe(double segundos) {
  return std::chrono::steady_clock::now() +
         std::chrono::duration_cast<std::chrono::steady_clock::duration>(
             std::chrono::duration<double>(segundos));
}

namespace {

// Los milisegundos que quedan hasta el plazo, para poll (0 si ya pasó).
int quedanMs(Plazo plazo) {
  // The cast drops fractions: 1.9 ms left gives 1, and 0.9 ms gives 0, which makes poll return at
  // once.
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(plazo -
                                                                  std::chrono::steady_clock::now())
                .count();
  return ms <= 0 ? 0 : static_cast<int>(ms);
}

// A hang-up also counts as readable, so the caller's read gets to see the end. The time left is
// worked out again after each interruption, so signals can't stretch the deadline.
bool esperarLegible(int fd, Plazo plazo) {
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    int r = ::poll(&p, 1, quedanMs(plazo));
    if (r < 0 && errno == EINTR) continue;
    return r > 0;
  }
}

}  // namespace

void escribir(int fd, std::string_view texto) {
  while (!texto.empty()) {
    ssize_t n = ::write(fd, texto.data(), texto.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    texto.remove_prefix(static_cast<std::size_t>(n));
  }
}

void desbloquearSenales() {
  sigset_t nada;
  sigemptyset(&nada);
  sigprocmask(SIG_SETMASK, &nada, nullptr);
}

bool leerHasta(int fd, std::string_view buscado, std::string& leido, Plazo plazo) {
  for (;;) {
    // Looked for before reading: text left in `leido` by an earlier call counts, and bytes read
    // past the match stay there.
    if (!buscado.empty() && leido.find(buscado) != std::string::npos) return true;
    if (!esperarLegible(fd, plazo)) return false;
    char buf[4096];
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    // El final (0) o, en una terminal cuyo otro lado se cerró, EIO.
    if (n <= 0) return buscado.empty();
    leido.append(buf, static_cast<std::size_t>(n));
  }
}

bool esperarFin(pid_t pid, int& estado, Plazo plazo) {
  // A pidfd becomes readable when its process ends, so poll can wait for it with a deadline. If it
  // can't be opened, the child counts as not finished and is killed.
  int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  bool acabo = fd >= 0 && esperarLegible(fd, plazo);
  if (fd >= 0) ::close(fd);
  if (!acabo) ::kill(pid, SIGKILL);
  // Reaps the child in both cases, so `estado` gets filled and no zombie stays; pid must be a
  // child of this process.
  while (::waitpid(pid, &estado, 0) < 0 && errno == EINTR) {
  }
  return acabo;
}

Resultado enHijo(const std::function<void(int salida)>& cuerpo, double plazoS) {
  int tubo[2];
  if (::pipe2(tubo, O_CLOEXEC) != 0) throw std::runtime_error("pipe2");
  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    ::close(tubo[0]);
    cuerpo(tubo[1]);
    ::_exit(0);
  }
  ::close(tubo[1]);
  Resultado r;
  Plazo plazo = plazoDe(plazoS);
  // Read to the end before waiting for the exit: a child with more output than the pipe holds
  // would block writing and never finish. Both steps share one deadline.
  leerHasta(tubo[0], "", r.salida, plazo);
  ::close(tubo[0]);
  int estado = 0;
  r.salio = esperarFin(pid, estado, plazo);
  if (WIFEXITED(estado)) r.codigo = WEXITSTATUS(estado);
  if (WIFSIGNALED(estado)) r.senal = WTERMSIG(estado);
  return r;
}

bool esperarArchivo(const fs::path& ruta, Plazo plazo) {
  int fd = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (fd < 0) return false;
  // Vigilar antes de mirar: lo que aparezca entre mirar y esperar también despierta.
  ::inotify_add_watch(fd, ruta.parent_path().c_str(), IN_CREATE | IN_MOVED_TO);
  bool esta = false;
  for (;;) {
    std::error_code ec;
    if (fs::exists(ruta, ec)) {
      esta = true;
      break;
    }
    if (!esperarLegible(fd, plazo)) break;
    char buf[4096];
    // Empties the queue, whatever file the events were about; left unread, they would make the
    // next poll return at once. The descriptor is non-blocking, so this stops when nothing is
    // left.
    while (::read(fd, buf, sizeof buf) > 0) {
    }
  }
  ::close(fd);
  return esta;
}

std::string leerArchivo(const fs::path& ruta) {
  std::ifstream f(ruta, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

void escribirArchivo(const fs::path& ruta, std::string_view texto, int modo) {
  {
    std::ofstream f(ruta, std::ios::binary | std::ios::trunc);
    f << texto;
  }
  // Set after the file is closed, and explicitly, so the umask takes nothing away from `modo`.
  fs::permissions(ruta, static_cast<fs::perms>(modo));
}

CarpetaTemporal::CarpetaTemporal() {
  std::string plantilla = (fs::temp_directory_path() / "vadrilo-linux-XXXXXX").string();
  if (::mkdtemp(plantilla.data()) == nullptr) throw std::runtime_error("mkdtemp");
  ruta_ = plantilla;
}

CarpetaTemporal::~CarpetaTemporal() {
  std::error_code ec;
  fs::remove_all(ruta_, ec);
}

BusPrivado::BusPrivado() {
  int tubo[2];
  if (::pipe2(tubo, O_CLOEXEC) != 0) throw std::runtime_error("pipe2");
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork");
  if (pid_ == 0) {
    ::dup2(tubo[1], STDOUT_FILENO);
    // Sus quejas (no puede subir su límite de descriptores) no son de la prueba.
    int nulo = ::open("/dev/null", O_WRONLY);
    ::dup2(nulo, STDERR_FILENO);
    // The signal mask survives exec: with SIGTERM blocked, the daemon would not stop when the
    // destructor asks.
    desbloquearSenales();
    ::execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--print-address",
             static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(tubo[1]);
  std::string leido;
  bool bien = leerHasta(tubo[0], "\n", leido, plazoDe());
  ::close(tubo[0]);
  if (!bien) throw std::runtime_error("dbus-daemon no dio su dirección");
  direccion_ = leido.substr(0, leido.find('\n'));
}

BusPrivado::~BusPrivado() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  int estado;
  esperarFin(pid_, estado, plazoDe());
}

std::vector<std::string> lineas(std::string_view texto) {
  std::vector<std::string> r;
  std::string actual;
  for (char c : texto) {
    if (c == '\r') continue;
    if (c == '\n') {
      r.push_back(actual);
      actual.clear();
    } else {
      actual += c;
    }
  }
  // Only an unfinished last line is added here: "a\r\n\nb" gives "a", "", "b", and "a\n" gives
  // just "a".
  if (!actual.empty()) r.push_back(actual);
  return r;
}

ClienteBus::ClienteBus(const std::string& direccion) {
  sd_bus_new(&bus_);
  sd_bus_set_address(bus_, direccion.c_str());
  sd_bus_set_bus_client(bus_, 1);
  sd_bus_start(bus_);
}

ClienteBus::~ClienteBus() {
  sd_bus_flush_close_unref(bus_);
}

void ClienteBus::esperar(const std::string& nombre) {
  std::string regla =
      "type='signal',path='/org/vadrilo/Avisos',interface='org.vadrilo.Avisos',member='Aviso',"
      "arg0='" +
      nombre + "'";
  // `this` goes along as the callback's data, so the object must stay at its address. Call this
  // before triggering the notice, or it can be missed.
  sd_bus_add_match(bus_, nullptr, regla.c_str(), alAviso, this);
}

void ClienteBus::publicar(const std::string& nombre) {
  sd_bus_emit_signal(bus_, "/org/vadrilo/Avisos", "org.vadrilo.Avisos", "Aviso", "sbs",
                     nombre.c_str(), 0, "");
}

std::optional<std::string> ClienteBus::respuesta(Plazo plazo) {
  while (!objeto_ && std::chrono::steady_clock::now() < plazo) {
    int r = sd_bus_process(bus_, nullptr);
    if (r < 0) break;
    // Sleeps only when nothing was pending, at most 0.1 s at a time, so the deadline is checked
    // again even on a silent bus.
    if (r == 0) sd_bus_wait(bus_, 100000);
  }
  return objeto_;
}

int ClienteBus::alAviso(sd_bus_message* m, void* datos, sd_bus_error*) {
  const char* nombre;
  int conObjeto;
  const char* objeto;
  if (sd_bus_message_read(m, "sbs", &nombre, &conObjeto, &objeto) >= 0 && conObjeto) {
    // Copies the text, since the pointer belongs to the message; setting it is what ends the loop
    // in `respuesta`.
    static_cast<ClienteBus*>(datos)->objeto_ = objeto;
  }
  return 0;
}

}  // namespace pruebas
