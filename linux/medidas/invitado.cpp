/*
 * Measures an agent under controlled conditions: it creates a virtual mouse through uinput, starts
 * the agent on a pseudo-terminal, follows its progress through the lines it prints, and reads its
 * costs from /proc. The mouse comes first, since the agent's start waits for it to be grabbed by
 * name; after that the agent's virtual devices are located through udev. Writes and reads of input
 * events share the monotonic clock, so their times can be subtracted. Waits use ppoll against a
 * deadline, and child processes are watched through a pidfd, so one wait can cover both output and
 * exit.
 */
#include "invitado.h"

#include <dirent.h>
#include <fcntl.h>
#include <libudev.h>
#include <linux/uinput.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

#include "agent/nombres.h"
#include "espera_udev.h"

namespace invitado {

namespace {

// Splits microseconds into seconds and nanoseconds: 2500000 gives 2 s and 500000000 ns. A negative
// wait becomes zero because ppoll rejects negative times.
timespec enTimespec(std::int64_t us) {
  if (us < 0) us = 0;
  return timespec{static_cast<time_t>(us / 1000000), static_cast<long>(us % 1000000) * 1000};
}

// Never below zero: once the deadline has passed, the wait built from this polls once and returns.
std::int64_t usHasta(Reloj::time_point limite) {
  auto queda = std::chrono::duration_cast<std::chrono::microseconds>(limite - Reloj::now());
  return queda.count() > 0 ? queda.count() : 0;
}

// A pidfd becomes readable when the process ends, so its exit can be awaited with a timeout and
// next to other descriptors, which waitpid does not offer. It does not reap the process: waitpid
// is still needed.
int abrirPidfd(pid_t pid) {
  return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

// Espera a que el descriptor esté listo, hasta el límite; false si no lo estuvo.
bool listo(int fd, Reloj::time_point limite) {
  pollfd p{fd, POLLIN, 0};
  const timespec t = enTimespec(usHasta(limite));
  return ::ppoll(&p, 1, &t, nullptr) > 0;
}

// Reads to the end of the stream instead of asking for a size, because /proc files report zero. A
// file that cannot be opened gives an empty string, as when the process has already gone.
std::string leerArchivo(const std::string& ruta) {
  std::ifstream f(ruta);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Los hilos de un proceso, por sus carpetas de /proc/PID/task.
std::vector<std::string> hilos(pid_t pid) {
  std::vector<std::string> r;
  const std::string carpeta = "/proc/" + std::to_string(pid) + "/task";
  if (DIR* d = ::opendir(carpeta.c_str())) {
    while (dirent* e = ::readdir(d)) {
      // Skips "." and ".."; the other entries are named after thread ids.
      if (e->d_name[0] != '.') r.push_back(carpeta + "/" + e->d_name);
    }
    ::closedir(d);
  }
  return r;
}

}  // namespace

// The same clock that LectorTramas::abrir sets on its descriptor, so a send time and an event's
// time can be subtracted directly.
std::int64_t ahoraUs() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

std::int64_t microsegundos(const input_event& e) {
  return static_cast<std::int64_t>(e.input_event_sec) * 1000000 +
         static_cast<std::int64_t>(e.input_event_usec);
}

// Returns null on failure. The descriptor already belongs to r, so an early return closes it
// through the destructor, and closing it also removes the device if it had been created.
std::unique_ptr<RatonUinput> RatonUinput::crear(const std::string& nombre) {
  std::unique_ptr<RatonUinput> r(new RatonUinput);
  r->nombre_ = nombre;
  r->fd_ = ::open("/dev/uinput", O_WRONLY | O_CLOEXEC);
  if (r->fd_ < 0) {
    std::fprintf(stderr, "/dev/uinput: %s\n", std::strerror(errno));
    return nullptr;
  }
  // The capabilities must be declared before UI_DEV_CREATE, which fixes them. From here on `bien`
  // short-circuits: after one failure no further ioctl runs, so errno still describes that failure
  // when it is printed.
  bool bien =
      ::ioctl(r->fd_, UI_SET_EVBIT, EV_REL) == 0 && ::ioctl(r->fd_, UI_SET_EVBIT, EV_KEY) == 0;
  // Todos los REL, como el ratón virtual del agente: el núcleo da a cada lector un búfer a la
  // medida de lo que el dispositivo sabe mandar, y así es de 256 eventos (~10 ms a 8 kHz) y no de
  // 128. Bajo TCG el invitado se para a ratos de 5 a 10 ms, y el de 128 se desbordaba.
  for (int c = 0; c <= REL_MAX; ++c) {
    if (c != REL_RESERVED) bien = bien && ::ioctl(r->fd_, UI_SET_RELBIT, c) == 0;
  }
  for (int b = BTN_LEFT; b <= BTN_TASK; ++b) bien = bien && ::ioctl(r->fd_, UI_SET_KEYBIT, b) == 0;
  uinput_setup s{};
  s.id.bustype = BUS_USB;
  s.id.vendor = 0x1d57;
  s.id.product = 0x0001;
  // Copies at most one byte less than the field holds; the structure starts zeroed, so the name
  // stays terminated even when cut.
  std::strncpy(s.name, nombre.c_str(), UINPUT_MAX_NAME_SIZE - 1);
  char sys[64] = {};
  // UI_GET_SYSNAME is compared with >= 0 because it returns a length on success, not zero. The
  // size passed leaves the last byte of sys as terminator.
  bien = bien && ::ioctl(r->fd_, UI_DEV_SETUP, &s) == 0 && ::ioctl(r->fd_, UI_DEV_CREATE) == 0 &&
         ::ioctl(r->fd_, UI_GET_SYSNAME(sizeof sys - 1), sys) >= 0;
  if (!bien) {
    std::fprintf(stderr, "uinput no crea «%s»: %s\n", nombre.c_str(), std::strerror(errno));
    return nullptr;
  }
  // Su nodo de eventos es el hijo eventN de /sys/devices/virtual/input/inputN.
  const std::string ruta = std::string("/sys/devices/virtual/input/") + sys;
  std::string evento;
  if (DIR* d = ::opendir(ruta.c_str())) {
    while (dirent* e = ::readdir(d)) {
      if (std::strncmp(e->d_name, "event", 5) == 0) evento = e->d_name;
    }
    ::closedir(d);
  }
  if (evento.empty() || !prueba_linux::esperarUdev(ruta + "/" + evento)) {
    std::fprintf(stderr, "udev no trató «%s» (%s) a tiempo\n", nombre.c_str(), ruta.c_str());
    return nullptr;
  }
  r->nodo_ = "/dev/input/" + evento;
  return r;
}

RatonUinput::~RatonUinput() {
  if (fd_ >= 0) ::close(fd_);
}

// Sends the changes and their closing SYN_REPORT in a single write, as one frame. Returns the time
// taken just before the write, so a latency measured from it includes the write itself, or -1 if
// the kernel did not take every byte.
std::int64_t RatonUinput::escribir(const Cambio* cambios, std::size_t cuantos) {
  // The extra slot is for SYN_REPORT, which fits even when the changes fill Trama::maximo.
  input_event ev[Trama::maximo + 1] = {};
  std::size_t n = 0;
  for (; n < cuantos && n < Trama::maximo; ++n) {
    ev[n].type = cambios[n].tipo;
    ev[n].code = cambios[n].codigo;
    ev[n].value = cambios[n].valor;
  }
  ev[n].type = EV_SYN;
  ev[n].code = SYN_REPORT;
  ++n;
  const std::int64_t antes = ahoraUs();
  const auto bytes = static_cast<ssize_t>(n * sizeof(input_event));
  return ::write(fd_, ev, static_cast<std::size_t>(bytes)) == bytes ? antes : -1;
}

// Adds up matching events, so REL_X 3 followed by REL_X -1 gives 2. With no match the result is 0,
// the same as movements that cancel out.
std::int32_t Trama::valor(std::uint16_t tipo, std::uint16_t codigo) const {
  std::int32_t suma = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (ev[i].type == tipo && ev[i].code == codigo) suma += ev[i].value;
  }
  return suma;
}

std::unique_ptr<LectorTramas> LectorTramas::abrir(const std::string& nodo) {
  std::unique_ptr<LectorTramas> l(new LectorTramas);
  l->fd_ = ::open(nodo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (l->fd_ < 0) {
    std::fprintf(stderr, "%s: %s\n", nodo.c_str(), std::strerror(errno));
    return nullptr;
  }
  // Las fechas en el reloj de ahoraUs, para restarlas.
  int reloj = CLOCK_MONOTONIC;
  if (::ioctl(l->fd_, EVIOCSCLOCKID, &reloj) != 0) {
    std::fprintf(stderr, "%s: EVIOCSCLOCKID: %s\n", nodo.c_str(), std::strerror(errno));
    return nullptr;
  }
  return l;
}

LectorTramas::~LectorTramas() {
  if (fd_ >= 0) ::close(fd_);
}

// False when the time runs out, and also if a signal interrupts the wait.
bool LectorTramas::esperar(std::int64_t us) {
  pollfd p{fd_, POLLIN, 0};
  const timespec t = enTimespec(us);
  return ::ppoll(&p, 1, &t, nullptr) > 0;
}

std::optional<std::string> esperarDispositivo(const std::string& nombre, Plazo plazo) {
  const auto limite = Reloj::now() + plazo;
  udev* u = udev_new();
  if (u == nullptr) return std::nullopt;
  // El monitor antes de mirar lo que hay: lo que llegue entretanto no se pierde.
  udev_monitor* m = udev_monitor_new_from_netlink(u, "udev");
  udev_monitor_filter_add_match_subsystem_devtype(m, "input", nullptr);
  udev_monitor_enable_receiving(m);
  // Accepts an event node whose parent input device has exactly this name and which udev has
  // finished initialising. The name is on the parent, the /dev/input/eventN path on the child.
  auto suyo = [&](udev_device* d) -> std::optional<std::string> {
    const char* nodo = udev_device_get_devnode(d);
    // This reference is borrowed from d and must not be released separately.
    udev_device* padre = udev_device_get_parent_with_subsystem_devtype(d, "input", nullptr);
    const char* suNombre =
        padre != nullptr ? udev_device_get_sysattr_value(padre, "name") : nullptr;
    if (nodo == nullptr || std::strncmp(nodo, "/dev/input/event", 16) != 0 || suNombre == nullptr ||
        nombre != suNombre || !udev_device_get_is_initialized(d))
      return std::nullopt;
    // Copied because the text belongs to the device, which is released right after the call.
    return std::string(nodo);
  };
  std::optional<std::string> r;
  udev_enumerate* e = udev_enumerate_new(u);
  udev_enumerate_add_match_subsystem(e, "input");
  udev_enumerate_scan_devices(e);
  udev_list_entry* l = nullptr;
  udev_list_entry_foreach(l, udev_enumerate_get_list_entry(e)) {
    if (r) break;
    if (udev_device* d = udev_device_new_from_syspath(u, udev_list_entry_get_name(l))) {
      r = suyo(d);
      udev_device_unref(d);
    }
  }
  udev_enumerate_unref(e);
  // Runs only if the scan found nothing. Unrelated devices do not extend the wait, since the
  // deadline is fixed at the start.
  while (!r && listo(udev_monitor_get_fd(m), limite)) {
    if (udev_device* d = udev_monitor_receive_device(m)) {
      const char* accion = udev_device_get_action(d);
      if (accion != nullptr && std::strcmp(accion, "add") == 0) r = suyo(d);
      udev_device_unref(d);
    }
  }
  udev_monitor_unref(m);
  udev_unref(u);
  return r;
}

std::unique_ptr<Hijo> Hijo::lanzar(const std::vector<std::string>& argv,
                                   const std::vector<std::string>& entorno) {
  std::unique_ptr<Hijo> h(new Hijo);
  // On a terminal, C stdio writes line by line, so the child's messages arrive as they are printed
  // and not when a buffer fills.
  h->pid_ = ::forkpty(&h->maestro_, nullptr, nullptr, nullptr);
  if (h->pid_ < 0) return nullptr;
  if (h->pid_ == 0) {
    // putenv keeps the pointer it is given, hence the copy; exec then replaces this memory.
    for (const std::string& v : entorno) ::putenv(::strdup(v.c_str()));
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    // Goes to the pseudo-terminal, so the parent sees the reason among the child's lines.
    std::fprintf(stderr, "%s: %s\n", args[0], std::strerror(errno));
    ::_exit(127);
  }
  ::fcntl(h->maestro_, F_SETFL, ::fcntl(h->maestro_, F_GETFL) | O_NONBLOCK);
  h->pidfd_ = abrirPidfd(h->pid_);
  return h;
}

Hijo::~Hijo() {
  // Before closing the terminal, because terminar still reads the last output from it.
  if (pid_ > 0) terminar(Plazo{2000});
  if (maestro_ >= 0) ::close(maestro_);
  if (pidfd_ >= 0) ::close(pidfd_);
}

// Drains what is available without blocking and cuts it into lines. An unfinished line waits in
// resto_: "ab\r\ncd" stores "ab" and keeps "cd" for the next call. The '\r' is added by the
// terminal.
void Hijo::leer() {
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(maestro_, buf, sizeof buf);
    if (n <= 0) break;  // nada más por ahora, o (EIO) nadie tiene ya la terminal abierta
    resto_.append(buf, static_cast<std::size_t>(n));
  }
  std::size_t fin;
  while ((fin = resto_.find('\n')) != std::string::npos) {
    std::string linea = resto_.substr(0, fin);
    resto_.erase(0, fin + 1);
    if (!linea.empty() && linea.back() == '\r') linea.pop_back();
    lineas_.push_back(std::move(linea));
  }
}

// Counts lines containing the text, not occurrences, and only among those leer has already
// collected.
int Hijo::contar(std::string_view texto) const {
  int n = 0;
  for (const std::string& l : lineas_) n += l.find(texto) != std::string::npos ? 1 : 0;
  return n;
}

std::string Hijo::ultimaCon(std::string_view texto) const {
  for (auto l = lineas_.rbegin(); l != lineas_.rend(); ++l) {
    const std::size_t donde = l->find(texto);
    if (donde != std::string::npos) return l->substr(donde);
  }
  return {};
}

// `veces` is a total since the child started, not a number of new lines; to wait for new ones,
// callers add the earlier count. Reading comes before checking acabado_, so output left by a
// finished child still counts.
bool Hijo::esperarLineas(std::string_view texto, int veces, Plazo plazo) {
  const auto limite = Reloj::now() + plazo;
  for (;;) {
    leer();
    if (contar(texto) >= veces) return true;
    if (acabado_ || Reloj::now() >= limite) return false;
    pollfd p[2] = {{maestro_, POLLIN, 0}, {pidfd_, POLLIN, 0}};
    const timespec t = enTimespec(usHasta(limite));
    if (::ppoll(p, 2, &t, nullptr) > 0 && (p[1].revents & POLLIN) != 0) {
      // Acabó: lo que dejara escrito se lee en la vuelta siguiente, y ya no vendrá más.
      acabado_ = true;
    }
  }
}

// Asks with SIGTERM and, past the deadline, forces with SIGKILL, so the waitpid that follows can
// finish. Returns the raw wait status, to be examined with WIFEXITED and the like, or -1 if there
// was no child left to end.
int Hijo::terminar(Plazo plazo) {
  if (pid_ <= 0) return -1;
  int estado = 0;
  ::kill(pid_, SIGTERM);
  if (!listo(pidfd_, Reloj::now() + plazo)) {
    ::kill(pid_, SIGKILL);
  }
  ::waitpid(pid_, &estado, 0);
  leer();
  pid_ = -1;
  acabado_ = true;
  return estado;
}

// Returns the exit code, or -1 if the fork failed, time ran out or a signal ended the program. A
// program that cannot be executed gives 127. execv does not search PATH, so argv[0] must be a
// path.
int correr(const std::vector<std::string>& argv, Plazo plazo) {
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  const int pidfd = abrirPidfd(pid);
  const bool acabo = pidfd >= 0 && listo(pidfd, Reloj::now() + plazo);
  if (pidfd >= 0) ::close(pidfd);
  if (!acabo) ::kill(pid, SIGKILL);
  int estado = 0;
  ::waitpid(pid, &estado, 0);
  return acabo && WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
}

std::unique_ptr<Agente> Agente::arrancar(const Rutas& rutas, const std::string& raton,
                                         const std::vector<std::string>& entorno) {
  std::unique_ptr<Agente> a(new Agente);
  a->rutas_ = rutas;
  a->hijo_ = Hijo::lanzar({rutas.agente, rutas.paquete}, entorno);
  if (!a->hijo_) return nullptr;
  // Shows what the agent had printed, which is where the cause usually is, and returns null for
  // the caller to pass on.
  auto fallar = [&](const std::string& que) -> std::unique_ptr<Agente> {
    std::fprintf(stderr, "el agente no arrancó: %s; dijo:\n", que.c_str());
    for (const std::string& l : a->hijo_->lineas()) std::fprintf(stderr, "  %s\n", l.c_str());
    return nullptr;
  };
  // Crea sus dispositivos virtuales, espera a udev y después busca los ratones.
  if (!a->hijo_->esperarLineas("ratón agarrado: " + raton, 1, Plazo{30000}))
    return fallar("no agarró «" + raton + "»");
  auto r = esperarDispositivo("Vadrilo: ratón virtual");
  auto t = esperarDispositivo("Vadrilo: teclado virtual");
  if (!r || !t) return fallar("udev no trató sus dispositivos virtuales");
  a->nodoRaton_ = *r;
  a->nodoTeclado_ = *t;
  return a;
}

bool Agente::ajustar(const std::vector<Ajuste>& ajustes) {
  const char* linea = "Vadrilo: ajustes:";
  // With 2 lines so far and 3 settings, the wait below asks for 5.
  const int antes = hijo_->contar(linea);
  bool puntero = false;
  for (const Ajuste& a : ajustes) {
    if (correr({rutas_.preferencia, a.clave, a.valor}) != 0) {
      std::fprintf(stderr, "vadrilo-preferencia %s %s falló\n", a.clave.c_str(), a.valor.c_str());
      return false;
    }
    // A key without a row counts as not belonging to the pointer. One pointer setting is enough
    // for the whole batch to need confirming, and that is done once, at the end.
    const vadrilo::Ajuste* f = vadrilo::filaDeClave(a.clave);
    puntero = puntero || (f != nullptr && f->puntero);
  }
  // Cada vadrilo-preferencia publica un aviso de recarga, y cada uno es una lectura.
  if (!hijo_->esperarLineas(linea, antes + static_cast<int>(ajustes.size()))) {
    std::fprintf(stderr, "el agente no leyó los ajustes a tiempo\n");
    return false;
  }
  return !puntero || confirmar();
}

bool Agente::confirmar() {
  const char* linea = "ajustes del puntero confirmados";
  const int antes = hijo_->contar(linea);
  // El aviso como lo publica la plataforma en el bus de sesión (plataforma/linux/avisos.cpp).
  sd_bus* bus = nullptr;
  if (sd_bus_open_user(&bus) < 0) {
    std::fprintf(stderr, "sin bus de sesión: no se pueden confirmar los ajustes del puntero\n");
    return false;
  }
  const std::string nombre = vadrilo::nombreAviso(vadrilo::sufijoConfirmar);
  const int r = sd_bus_emit_signal(bus, "/org/vadrilo/Avisos", "org.vadrilo.Avisos", "Aviso", "sbs",
                                   nombre.c_str(), 0, "");
  // Emitting may only queue the signal; flushing before closing makes sure it leaves.
  sd_bus_flush_close_unref(bus);
  if (r < 0 || !hijo_->esperarLineas(linea, antes + 1)) {
    std::fprintf(stderr, "el agente no confirmó los ajustes del puntero\n");
    return false;
  }
  return true;
}

std::string Agente::ultimosAjustes() const {
  return hijo_->ultimaCon("Vadrilo: ajustes:");
}

// Two measures of the same use: the process's clock ticks and the sum of its threads' precise
// times. At 100 ticks per second, a utime of 12 and an stime of 3 give 150 ms.
Cpu cpuDe(pid_t pid) {
  Cpu c;
  const std::string stat = leerArchivo("/proc/" + std::to_string(pid) + "/stat");
  // Tras el nombre entre paréntesis (que puede llevar espacios), desde el campo 3.
  const std::size_t cierre = stat.rfind(')');
  if (cierre != std::string::npos) {
    std::istringstream campos(stat.substr(cierre + 1));
    std::string campo;
    double utime = 0, stime = 0;
    for (int i = 3; i <= 15 && campos >> campo; ++i) {
      if (i == 14) utime = std::atof(campo.c_str());
      if (i == 15) stime = std::atof(campo.c_str());
    }
    c.utimeMasStimeMs = (utime + stime) * 1000.0 / static_cast<double>(::sysconf(_SC_CLK_TCK));
  }
  for (const std::string& h : hilos(pid)) {
    // The first number in schedstat is nanoseconds on the CPU, and atof stops at the space after
    // it: 2500000 becomes 2.5 ms.
    c.enCpuMs += std::atof(leerArchivo(h + "/schedstat").c_str()) / 1e6;
  }
  return c;
}

Llamadas llamadasDe(pid_t pid) {
  Llamadas l;
  std::istringstream io(leerArchivo("/proc/" + std::to_string(pid) + "/io"));
  std::string nombre;
  std::uint64_t valor = 0;
  // The file is a series of "name: value" pairs, so each turn takes one; the name keeps its colon.
  while (io >> nombre >> valor) {
    if (nombre == "syscr:") l.lecturas = valor;
    if (nombre == "syscw:") l.escrituras = valor;
  }
  return l;
}

std::size_t cuantosHilos(pid_t pid) {
  return hilos(pid).size();
}

std::uint64_t cambiosDeContexto(pid_t pid) {
  std::uint64_t n = 0;
  for (const std::string& h : hilos(pid)) {
    std::istringstream status(leerArchivo(h + "/status"));
    std::string linea;
    while (std::getline(status, linea)) {
      // Matches both the voluntary and the nonvoluntary line of each thread, so the total includes
      // the two kinds.
      if (linea.find("ctxt_switches:") != std::string::npos) {
        n += std::strtoull(linea.substr(linea.find(':') + 1).c_str(), nullptr, 10);
      }
    }
  }
  return n;
}

}  // namespace invitado
