/*
 * Runs child processes for the tests, collects their output and reports how they ended.
 * lanzarConSalida() prepares everything and forks, and enElHijo() sets up descriptors and identity
 * before exec; with a terminal, a reader thread then fills lineas_ while the test waits in
 * esperarLinea(). mutex_ guards the lines, the unfinished pendiente_ and cerrada_, whereas estado_
 * belongs to the calling side. Once esperarFin() has stored estado_, the child is reaped and
 * enviar() refuses to signal it. ejecutar() combines the launch, an optional pipe for the output
 * and the wait under one deadline.
 */
#include "proceso.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace prueba_linux {

namespace {

// El programa con su ruta: un nombre sin barra se busca en el PATH, como haría la shell.
std::string resolver(const std::string& programa) {
  if (programa.find('/') != std::string::npos) return programa;
  // The search uses the PATH of this process, not the one in the order's entorno.
  const char* path = std::getenv("PATH");
  std::string_view resto = path ? path : "/usr/bin:/bin";
  while (!resto.empty()) {
    auto dos = resto.find(':');
    std::string carpeta(resto.substr(0, dos));
    resto = dos == std::string_view::npos ? std::string_view() : resto.substr(dos + 1);
    std::string ruta = (carpeta.empty() ? "." : carpeta) + "/" + programa;
    if (access(ruta.c_str(), X_OK) == 0) return ruta;
  }
  return programa;
}

int abrirPidfd(pid_t pid) {
  return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}

// Lo que hace el hijo entre fork y exec: sólo llamadas seguras tras fork en un proceso con
// hilos (los lectores de otras terminales).
[[noreturn]] void enElHijo(const Orden& o, const char* ruta, char* const* argv, char* const* envp,
                           int esclavo, int salidaFd) {
  setsid();
  int nulo = open("/dev/null", O_RDWR);
  dup2(nulo, STDIN_FILENO);
  if (esclavo >= 0) {
    dup2(esclavo, STDOUT_FILENO);
    dup2(esclavo, STDERR_FILENO);
  } else {
    dup2(salidaFd >= 0 ? salidaFd : nulo, STDOUT_FILENO);
    dup2(nulo, STDERR_FILENO);
  }
  // La plataforma de Linux, cargada en este programa por el oráculo de la curva, bloquea las
  // señales de fin al cargarse; la máscara se hereda por exec.
  sigset_t nada;
  sigemptyset(&nada);
  sigprocmask(SIG_SETMASK, &nada, nullptr);
  if (o.comoAna) {
    // The order matters: setuid gives up the privilege that setgroups and setgid need. Exit code
    // 126 marks a failure of this setup, 127 one of execve.
    if (setgroups(0, nullptr) != 0 || setgid(gidAna) != 0 || setuid(uidAna) != 0) _exit(126);
  }
  if (chdir("/tmp") != 0) _exit(126);
  execve(ruta, argv, envp);
  _exit(127);
}

}  // namespace

std::vector<std::string> entornoCon(
    const std::vector<std::pair<std::string, std::string>>& cambios) {
  std::vector<std::string> r;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string_view v(*e);
    bool cambiada = false;
    for (const auto& [nombre, valor] : cambios) {
      // The '=' must follow the name directly: a change to PATH removes PATH=/bin but keeps
      // PATHS=1, whose character at index 4 is S.
      cambiada = cambiada || (v.size() > nombre.size() && v.substr(0, nombre.size()) == nombre &&
                              v[nombre.size()] == '=');
    }
    if (!cambiada) r.emplace_back(v);
  }
  for (const auto& [nombre, valor] : cambios) r.push_back(nombre + "=" + valor);
  return r;
}

std::unique_ptr<Hijo> Hijo::lanzar(const Orden& o, int* error) {
  return lanzarConSalida(o, -1, error);
}

std::unique_ptr<Hijo> Hijo::lanzarConSalida(const Orden& o, int salidaFd, int* error) {
  // Todo lo del hijo, hecho antes de fork.
  const std::string ruta = resolver(o.argumentos.at(0));
  // These pointers refer to strings owned by o, which outlives the fork. Building the arrays here
  // matters because another thread could hold the allocator's lock at fork, and an allocation in
  // the child might then never return.
  std::vector<char*> argv, envp;
  for (const std::string& a : o.argumentos) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const std::string& e : o.entorno) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  std::unique_ptr<Hijo> h(new Hijo);
  int esclavo = -1;
  if (o.conTerminal) {
    if (openpty(&h->maestro_, &esclavo, nullptr, nullptr, nullptr) != 0) {
      if (error) *error = errno;
      return nullptr;
    }
    fcntl(h->maestro_, F_SETFD, FD_CLOEXEC);
  }
  h->pid_ = fork();
  if (h->pid_ < 0) {
    if (error) *error = errno;
    if (esclavo >= 0) close(esclavo);
    return nullptr;
  }
  if (h->pid_ == 0) enElHijo(o, ruta.c_str(), argv.data(), envp.data(), esclavo, salidaFd);
  // The parent must drop its copy of the slave, or the master would never report EIO when the
  // child's side closes and the reader would not see the end.
  if (esclavo >= 0) close(esclavo);
  h->pidfd_ = abrirPidfd(h->pid_);
  if (h->maestro_ >= 0) h->lector_ = std::thread([p = h.get()] { p->leerTerminal(); });
  return h;
}

Hijo::~Hijo() {
  if (!estado_) {
    kill(pid_, SIGKILL);
    esperarFin(Plazo{5000});
  }
  // The reader looks at parar_ between polls of at most 50 ms; it must be joined before maestro_
  // is closed and the members it uses disappear.
  parar_ = true;
  if (lector_.joinable()) lector_.join();
  if (maestro_ >= 0) close(maestro_);
  if (pidfd_ >= 0) close(pidfd_);
}

bool Hijo::enviar(int senal) {
  // With estado_ set the pid has been reaped and may belong to another process.
  return !estado_ && kill(pid_, senal) == 0;
}

bool Hijo::detener(Plazo plazo) {
  if (!enviar(SIGSTOP)) return false;
  auto limite = Reloj::now() + plazo;
  while (true) {
    siginfo_t info{};
    // WNOWAIT: la parada se mira sin consumirla; esperarFin sigue viendo sólo el fin.
    if (waitid(P_PID, static_cast<id_t>(pid_), &info, WSTOPPED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid == pid_ && info.si_code == CLD_STOPPED)
      return true;
    if (milisegundosHasta(limite) == 0) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

std::optional<int> Hijo::esperarFin(Plazo plazo) {
  if (estado_) return estado_;
  auto limite = Reloj::now() + plazo;
  while (true) {
    int estado = 0;
    // Asked before the deadline is looked at, so an expired plazo still collects a child that has
    // already ended.
    pid_t r = waitpid(pid_, &estado, WNOHANG);
    if (r == pid_) {
      estado_ = estado;
      return estado_;
    }
    if (r < 0 && errno != EINTR) return std::nullopt;
    int espera = milisegundosHasta(limite);
    if (espera == 0) return std::nullopt;
    // El pidfd se puede leer cuando el hijo acaba: sin él, cada pocos milisegundos.
    pollfd p{pidfd_, POLLIN, 0};
    // With no descriptors poll is just a sleep of up to 5 ms before the next waitpid.
    poll(&p, pidfd_ >= 0 ? 1 : 0, pidfd_ >= 0 ? espera : std::min(espera, 5));
  }
}

void Hijo::leerTerminal() {
  char buf[4096];
  while (!parar_) {
    pollfd p{maestro_, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    ssize_t n = read(maestro_, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    std::lock_guard<std::mutex> cerrojo(mutex_);
    if (n <= 0) {
      // EIO: ya nadie tiene abierto el esclavo; lo que quede sin salto de línea, como una línea.
      if (!pendiente_.empty()) lineas_.push_back({std::move(pendiente_), Reloj::now()});
      pendiente_.clear();
      cerrada_ = true;
      llegada_.notify_all();
      return;
    }
    auto ahora = Reloj::now();
    // pendiente_ carries an unfinished line across reads: a chunk with ab, a newline and cd stores
    // ab and keeps cd until its own newline comes. Lines completed by one read share the same
    // time.
    for (ssize_t i = 0; i < n; ++i) {
      char c = buf[i];
      if (c == '\r') continue;  // la terminal convierte cada \n en \r\n
      if (c != '\n') {
        pendiente_ += c;
        continue;
      }
      lineas_.push_back({std::move(pendiente_), ahora});
      pendiente_.clear();
    }
    llegada_.notify_all();
  }
}

std::optional<Linea> Hijo::esperarLinea(std::string_view texto, std::size_t& desde, Plazo plazo) {
  auto limite = Reloj::now() + plazo;
  std::unique_lock<std::mutex> cerrojo(mutex_);
  while (true) {
    // desde is the caller's cursor: with a match at index 2 it becomes 3, and lines without a
    // match are passed over for later calls too.
    for (; desde < lineas_.size(); ++desde) {
      if (lineas_[desde].texto.find(texto) != std::string::npos) return lineas_[desde++];
    }
    if (cerrada_) return std::nullopt;
    if (llegada_.wait_until(cerrojo, limite) == std::cv_status::timeout) {
      // A line may have been stored between the timeout and getting the mutex back, so the new
      // ones are looked at once more.
      for (; desde < lineas_.size(); ++desde) {
        if (lineas_[desde].texto.find(texto) != std::string::npos) return lineas_[desde++];
      }
      return std::nullopt;
    }
  }
}

std::size_t Hijo::cuantasLineas() const {
  std::lock_guard<std::mutex> cerrojo(mutex_);
  return lineas_.size();
}

std::string Hijo::salida() const {
  std::lock_guard<std::mutex> cerrojo(mutex_);
  std::string r;
  for (const Linea& l : lineas_) r += "\n  " + l.texto;
  if (!pendiente_.empty()) r += "\n  " + pendiente_;
  return r;
}

std::optional<int> ejecutar(const Orden& o, Plazo plazo, std::string* salida) {
  auto limite = Reloj::now() + plazo;
  int tubo[2] = {-1, -1};
  if (salida != nullptr && pipe2(tubo, O_CLOEXEC) != 0) return std::nullopt;
  auto h = Hijo::lanzarConSalida(o, tubo[1], nullptr);
  // The parent's write end has to go, or read would never report the end of the output.
  if (tubo[1] >= 0) close(tubo[1]);
  if (!h) {
    if (tubo[0] >= 0) close(tubo[0]);
    return std::nullopt;
  }
  if (salida != nullptr) {
    // Hasta que la cierre (un demonio que se separa la cierra al separarse) o el plazo.
    char buf[1024];
    while (true) {
      int espera = milisegundosHasta(limite);
      pollfd p{tubo[0], POLLIN, 0};
      if (espera == 0 || poll(&p, 1, espera) <= 0) break;
      ssize_t n = read(tubo[0], buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      salida->append(buf, static_cast<std::size_t>(n));
    }
    close(tubo[0]);
  }
  // Uses what is left of the same deadline. If the child has not ended, nothing is returned and
  // the destructor of h kills it.
  return h->esperarFin(std::chrono::duration_cast<Plazo>(limite - Reloj::now()));
}

bool acaboBien(const std::optional<int>& estado) {
  return estado && WIFEXITED(*estado) && WEXITSTATUS(*estado) == 0;
}

std::string describirFin(const std::optional<int>& estado) {
  if (!estado) return "no acabó a tiempo";
  if (WIFEXITED(*estado)) return "salió con " + std::to_string(WEXITSTATUS(*estado));
  if (WIFSIGNALED(*estado)) return std::string("murió por ") + strsignal(WTERMSIG(*estado));
  return "estado " + std::to_string(*estado);
}

// The check runs in a fork because dropping to ana could not be undone in this process. Exit 0
// means opened, 1 refused and 2 that the identity change failed; the last two both give false.
bool anaPuedeAbrir(const std::string& ruta, int banderas) {
  pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(gidAna) != 0 || setuid(uidAna) != 0) _exit(2);
    int fd = open(ruta.c_str(), banderas | O_CLOEXEC);
    _exit(fd >= 0 ? 0 : 1);
  }
  int estado = 0;
  while (waitpid(pid, &estado, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(estado) && WEXITSTATUS(estado) == 0;
}

}  // namespace prueba_linux
