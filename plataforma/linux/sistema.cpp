// Los servicios del sistema alrededor en Linux: qué sistema es, el URL de una ruta y abrir una
// aplicación, que aquí es un archivo .desktop (lo lanza GIO, como el escritorio) o un archivo
// ejecutable (en su propia sesión, sin esperarlo). buscarFuncion, la del Dock, es de los eventos
// (dock.cpp).
#include "plataforma/sistema.h"

#include <fcntl.h>
#include <gio/gdesktopappinfo.h>
#include <signal.h>
#include <spawn.h>
#include <sys/epoll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "bucle.h"
#include "lanzar.h"

extern char** environ;

namespace plataforma {

namespace {

// Los códigos de LaunchServices que el agente anota: no es una aplicación, y no se pudo abrir.
constexpr int errorNoEsAplicacion = -10811;
constexpr int errorAlAbrir = -10810;

bool terminaEn(const std::string& s, std::string_view fin) {
  return s.size() >= fin.size() && s.compare(s.size() - fin.size(), fin.size(), fin) == 0;
}

// En el hijo, antes de exec: ni una señal bloqueada.
void desbloquearSenales(gpointer) {
  sigset_t nada;
  sigemptyset(&nada);
  sigprocmask(SIG_SETMASK, &nada, nullptr);
}

int abrirEscritorio(const std::string& ruta) {
  GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(ruta.c_str());
  if (info == nullptr) return errorNoEsAplicacion;
  GError* error = nullptr;
  // Sin esperar al hijo (GLib lo recoge); con las señales desbloqueadas en él.
  gboolean bien = g_desktop_app_info_launch_uris_as_manager(info, nullptr, nullptr, G_SPAWN_DEFAULT,
                                                            desbloquearSenales, nullptr, nullptr,
                                                            nullptr, &error);
  if (error != nullptr) g_error_free(error);
  g_object_unref(info);
  return bien ? 0 : errorAlAbrir;
}

int abrirEjecutable(const std::string& ruta) {
  pid_t pid = 0;
  if (interno::lanzarPrograma(ruta, {}, true, pid) != 0) return errorAlAbrir;
  interno::recogerAlAcabar(pid);
  return 0;
}

void alAcabarHijo(int fd, std::uint32_t, void* datos) {
  auto pid = static_cast<pid_t>(reinterpret_cast<std::intptr_t>(datos));
  if (::waitpid(pid, nullptr, WNOHANG) == 0) return;
  interno::dejarDeVigilar(fd);
  ::close(fd);
}

}  // namespace

namespace interno {

int lanzarPrograma(const std::string& ruta, const std::vector<std::string>& argumentos,
                   bool desligado, pid_t& pid) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(ruta.c_str()));
  for (const std::string& a : argumentos) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t acciones;
  posix_spawn_file_actions_init(&acciones);
  if (desligado) posix_spawn_file_actions_addopen(&acciones, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&acciones, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&acciones, 1, 2);

  posix_spawnattr_t atributos;
  posix_spawnattr_init(&atributos);
  sigset_t nada, todas;
  sigemptyset(&nada);
  sigfillset(&todas);
  posix_spawnattr_setsigmask(&atributos, &nada);
  posix_spawnattr_setsigdefault(&atributos, &todas);
  short banderas = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (desligado) banderas |= POSIX_SPAWN_SETSID;
  posix_spawnattr_setflags(&atributos, banderas);

  int r = ::posix_spawn(&pid, ruta.c_str(), &acciones, &atributos, argv.data(), environ);
  posix_spawnattr_destroy(&atributos);
  posix_spawn_file_actions_destroy(&acciones);
  return r;
}

void recogerAlAcabar(pid_t pid) {
  // Sin pidfd (un núcleo anterior a 5.3) queda zombi hasta que el proceso acabe.
  int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (fd < 0) return;
  if (!vigilarDescriptor(fd, EPOLLIN, alAcabarHijo,
                         reinterpret_cast<void*>(static_cast<std::intptr_t>(pid)))) {
    ::close(fd);
  }
}

}  // namespace interno

FamiliaSistema familiaSistema() {
  return FamiliaSistema::gnuLinux;
}

std::optional<UrlArchivo> urlDeRuta(const char* ruta, std::size_t longitud, bool carpeta) {
  if (ruta == nullptr || longitud == 0 || std::memchr(ruta, 0, longitud) != nullptr) {
    return std::nullopt;
  }
  return UrlArchivo(std::string(ruta, longitud), carpeta);
}

int abrirUrl(const UrlArchivo& url) {
  const std::string& ruta = url.ruta();
  struct stat st;
  if (::stat(ruta.c_str(), &st) != 0) {
    return errno == ENOENT || errno == ENOTDIR ? errorArchivoNoEncontrado : errorAlAbrir;
  }
  if (!S_ISREG(st.st_mode)) return errorNoEsAplicacion;
  if (terminaEn(ruta, ".desktop")) return abrirEscritorio(ruta);
  if (::access(ruta.c_str(), X_OK) != 0) return errorNoEsAplicacion;
  return abrirEjecutable(ruta);
}

}  // namespace plataforma
