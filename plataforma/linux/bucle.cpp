// El bucle de ejecución en Linux: un hilo sobre epoll. Cada reloj es un timerfd con fecha
// absoluta del reloj monotónico; las señales de fin llegan por un signalfd. Esperar no tiene
// plazo: un bucle sin nada que hacer no se despierta nunca, y un reloj dormido (su fecha a 1e9 s)
// es un timerfd armado que no vence. Corre solo (correrBucle) o a vueltas dentro del bucle de
// otro programa (atenderBucle, con el descriptor de epoll en el suyo).
#include "bucle.h"

#include <signal.h>
#include <sys/epoll.h>
#include <sys/signalfd.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "anfitrion.h"
#include "despertares.h"
#include "modal.h"
#include "plataforma/bucle.h"

namespace plataforma::interno {

namespace {

sigset_t senalesDeFin() {
  sigset_t s;
  sigemptyset(&s);
  sigaddset(&s, SIGTERM);
  sigaddset(&s, SIGINT);
  sigaddset(&s, SIGHUP);
  return s;
}

// Al cargarse la biblioteca, antes del main del programa y de cualquier hilo (que heredan la
// máscara): una señal de fin nunca mata al proceso a medias, con un ratón agarrado; espera en el
// signalfd a que el bucle la lea. Los programas que se lanzan la reciben desbloqueada (lanzar.h).
__attribute__((constructor)) void bloquearSenalesDeFin() {
  sigset_t s = senalesDeFin();
  sigprocmask(SIG_BLOCK, &s, nullptr);
}

[[noreturn]] void fallar(const char* que) {
  std::fprintf(stderr, "plataforma: el bucle no puede seguir: %s: %s\n", que, std::strerror(errno));
  std::abort();
}

struct Tarea {
  void (*f)(void*);
  void* datos;
};

// Un descriptor vigilado. La generación distingue un descriptor de otro que reutilice su número:
// lo que epoll entregó para el viejo no llega al nuevo.
struct Vigilado {
  AlDescriptor alListo = nullptr;
  void* datos = nullptr;
  std::uint32_t generacion = 0;
  bool activo = false;
};

struct Bucle {
  int epoll = -1;
  int senales = -1;
  std::vector<Vigilado> vigilados;  // por número de descriptor
  std::vector<Tarea> pendientes;    // lo de alAcabarLlamada, en orden
  std::vector<Tarea> alFin;
  bool terminado = false;  // los alFin ya corrieron
  bool salir = false;      // correrBucle vuelve tras la llamada en curso
  // Dentro de una vuelta (correrBucle, atenderBucle) o de una ejecución modal: atenderBucle no
  // atiende nada, para que ninguna llamada corra dentro de otra.
  int dentro = 0;
  std::uint64_t despertares = 0;
  std::uint64_t armados = 0;  // para el orden de relojes que vencen a la vez
};

void alSenal(int fd, std::uint32_t, void* datos);
bool vigilarEn(Bucle& b, int fd, std::uint32_t eventos, AlDescriptor alListo, void* datos);

Bucle& bucle() {
  // Nunca se destruye: los relojes que un programa guarda en sus globales se sueltan, si acaso,
  // después de los estáticos de la biblioteca.
  static Bucle* b = [] {
    auto* n = new Bucle;
    n->epoll = ::epoll_create1(EPOLL_CLOEXEC);
    if (n->epoll < 0) fallar("epoll_create1");
    sigset_t s = senalesDeFin();
    sigprocmask(SIG_BLOCK, &s, nullptr);
    n->senales = ::signalfd(-1, &s, SFD_NONBLOCK | SFD_CLOEXEC);
    if (n->senales < 0) fallar("signalfd");
    if (!vigilarEn(*n, n->senales, EPOLLIN, alSenal, nullptr)) fallar("epoll_ctl");
    return n;
  }();
  return *b;
}

// Lo pedido durante una llamada, en orden; lo que se pida mientras corre va detrás, en la misma
// pasada.
void correrPendientes(Bucle& b) {
  for (std::size_t i = 0; i < b.pendientes.size(); ++i) {
    Tarea t = b.pendientes[i];
    t.f(t.datos);
  }
  b.pendientes.clear();
}

void terminar(Bucle& b) {
  if (b.terminado) return;
  b.terminado = true;
  // Al revés: lo último agarrado se suelta primero. Una copia, por si alguna registra otra.
  std::vector<Tarea> hacer = b.alFin;
  for (auto it = hacer.rbegin(); it != hacer.rend(); ++it) it->f(it->datos);
}

void alSenal(int fd, std::uint32_t, void*) {
  signalfd_siginfo info;
  bool alguna = false;
  while (::read(fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) alguna = true;
  if (!alguna) return;
  Bucle& b = bucle();
  terminar(b);
  b.salir = true;
}

std::uint64_t datosEpoll(int fd, std::uint32_t generacion) {
  return (static_cast<std::uint64_t>(generacion) << 32) | static_cast<std::uint32_t>(fd);
}

bool vigilarEn(Bucle& b, int fd, std::uint32_t eventos, AlDescriptor alListo, void* datos) {
  if (fd < 0 || alListo == nullptr) return false;
  auto indice = static_cast<std::size_t>(fd);
  if (indice >= b.vigilados.size()) b.vigilados.resize(indice + 1);
  Vigilado& v = b.vigilados[indice];
  const bool nuevo = !v.activo;
  if (nuevo) ++v.generacion;
  epoll_event e{};
  e.events = eventos;
  e.data.u64 = datosEpoll(fd, v.generacion);
  int r = ::epoll_ctl(b.epoll, nuevo ? EPOLL_CTL_ADD : EPOLL_CTL_MOD, fd, &e);
  if (r != 0 && !nuevo && errno == ENOENT) {
    // Se cerró sin dejar de vigilarlo y el número volvió con otro descriptor: es uno nuevo.
    e.data.u64 = datosEpoll(fd, ++v.generacion);
    r = ::epoll_ctl(b.epoll, EPOLL_CTL_ADD, fd, &e);
  }
  if (r != 0) {
    v.activo = false;
    return false;
  }
  v.alListo = alListo;
  v.datos = datos;
  v.activo = true;
  return true;
}

}  // namespace

double segundosMonotonicos() {
  timespec t;
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

bool vigilarDescriptor(int fd, std::uint32_t eventos, AlDescriptor alListo, void* datos) {
  return vigilarEn(bucle(), fd, eventos, alListo, datos);
}

void dejarDeVigilar(int fd) {
  Bucle& b = bucle();
  auto indice = static_cast<std::size_t>(fd);
  if (fd < 0 || indice >= b.vigilados.size() || !b.vigilados[indice].activo) return;
  Vigilado& v = b.vigilados[indice];
  ::epoll_ctl(b.epoll, EPOLL_CTL_DEL, fd, nullptr);
  v.activo = false;
  ++v.generacion;  // lo ya listo para él se descarta
}

void alAcabarLlamada(void (*f)(void* datos), void* datos) {
  bucle().pendientes.push_back(Tarea{f, datos});
}

void alTerminar(void (*f)(void* datos), void* datos) {
  bucle().alFin.push_back(Tarea{f, datos});
}

std::uint64_t despertaresDelBucle() {
  return bucle().despertares;
}

// Un reloj del bucle, con la semántica de los del sistema: una vez (intervalo 0) o cada
// intervalo, sin ráfagas si va tarde; la fecha que se ponga dentro de su propia llamada manda.
class RelojImpl {
 public:
  RelojImpl(Tiempo fecha, Tiempo intervalo, AlDisparar f, void* info)
      : proxima_(fecha), intervalo_(intervalo), alDisparar_(f), info_(info) {}
  ~RelojImpl() { cerrar(); }
  RelojImpl(const RelojImpl&) = delete;
  RelojImpl& operator=(const RelojImpl&) = delete;

  void agregado();
  void ponerProxima(Tiempo t);
  void invalidar();
  void disparar();
  Tiempo proxima() const { return proxima_; }
  Tiempo intervalo() const { return intervalo_; }
  bool valido() const { return valido_; }
  std::uint64_t orden() const { return orden_; }

  std::weak_ptr<RelojImpl> yo;
  // La llamada del bucle para su timerfd; por ella el bucle reconoce a los relojes.
  static void alListo(int fd, std::uint32_t eventos, void* datos);

 private:
  void armar();
  void cerrar();

  int fd_ = -1;  // sólo mientras está en el bucle y vale
  Tiempo proxima_;
  Tiempo intervalo_;
  AlDisparar alDisparar_;
  void* info_;
  bool valido_ = true;
  std::uint64_t cambios_ = 0;
  std::uint64_t orden_ = 0;
  // El bucle lo retiene desde que se añade hasta que se invalida, aunque nadie más lo guarde.
  std::shared_ptr<RelojImpl> retenido_;
};

void RelojImpl::agregado() {
  if (!valido_ || fd_ >= 0) return;
  fd_ = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  if (fd_ < 0 || !vigilarDescriptor(fd_, EPOLLIN, alListo, this)) {
    std::fprintf(stderr, "plataforma: no se pudo poner un reloj en el bucle: %s\n",
                 std::strerror(errno));
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    return;
  }
  retenido_ = yo.lock();
  armar();
}

void RelojImpl::ponerProxima(Tiempo t) {
  proxima_ = t;
  ++cambios_;
  if (valido_ && fd_ >= 0) armar();
}

void RelojImpl::invalidar() {
  if (!valido_) return;
  valido_ = false;
  cerrar();
  // Puede ser la última referencia: nada de *this después.
  std::shared_ptr<RelojImpl> suelto = std::move(retenido_);
}

void RelojImpl::armar() {
  // Una fecha pasada vence ya (0 desarmaría el timerfd); una sin fin, nunca en la práctica.
  constexpr double lejisima = 1e12;
  double t = proxima_;
  if (!(t > 1e-9)) t = 1e-9;
  if (t > lejisima) t = lejisima;
  double entero = std::floor(t);
  itimerspec v{};
  v.it_value.tv_sec = static_cast<time_t>(entero);
  v.it_value.tv_nsec = std::min(999999999L, static_cast<long>((t - entero) * 1e9));
  if (v.it_value.tv_sec == 0 && v.it_value.tv_nsec == 0) v.it_value.tv_nsec = 1;
  orden_ = ++bucle().armados;
  ::timerfd_settime(fd_, TFD_TIMER_ABSTIME, &v, nullptr);
}

void RelojImpl::cerrar() {
  if (fd_ < 0) return;
  dejarDeVigilar(fd_);
  ::close(fd_);
  fd_ = -1;
}

void RelojImpl::alListo(int fd, std::uint32_t, void* datos) {
  // Si otra llamada de esta misma vuelta lo movió, el timerfd ya no tiene vencimiento que leer.
  std::uint64_t vencimientos = 0;
  if (::read(fd, &vencimientos, sizeof vencimientos) != sizeof vencimientos) return;
  static_cast<RelojImpl*>(datos)->disparar();
}

void RelojImpl::disparar() {
  if (!valido_) return;
  // El bucle guarda su referencia mientras dispara: la llamada puede invalidarlo o soltarlo.
  std::shared_ptr<RelojImpl> guarda = yo.lock();
  const Tiempo disparo = segundosMonotonicos();
  const std::uint64_t antes = cambios_;
  Reloj ref(guarda);
  alDisparar_(&ref, info_);
  if (!valido_ || cambios_ != antes) return;
  if (intervalo_ <= 0) {
    invalidar();
    return;
  }
  // La siguiente fecha programada; si ya pasó, un intervalo desde ahora: sin ráfagas atrasadas.
  Tiempo siguiente = proxima_ + intervalo_;
  if (siguiente <= disparo) siguiente = disparo + intervalo_;
  proxima_ = siguiente;
  armar();
}

namespace {

// Lo que entregó una espera, en el orden en que se atiende: los descriptores como vinieron, y
// luego los relojes vencidos por su fecha (a igual fecha, por orden de armado), como la agenda
// del sistema.
struct Listo {
  int fd;
  std::uint32_t generacion;
  std::uint32_t eventos;
  Tiempo fecha;
  std::uint64_t orden;
};

int ordenar(const Bucle& b, const epoll_event* listos, int n, Listo* salida) {
  int m = 0;
  for (int pasada = 0; pasada < 2; ++pasada) {
    const int primerReloj = m;
    for (int i = 0; i < n; ++i) {
      auto fd = static_cast<int>(listos[i].data.u64 & 0xFFFFFFFFu);
      auto generacion = static_cast<std::uint32_t>(listos[i].data.u64 >> 32);
      const Vigilado& v = b.vigilados[static_cast<std::size_t>(fd)];
      if (!v.activo || v.generacion != generacion) continue;  // ya no es el que se vigilaba
      const bool reloj = v.alListo == &RelojImpl::alListo;
      if (reloj != (pasada == 1)) continue;
      Listo l{fd, generacion, listos[i].events, 0, 0};
      if (reloj) {
        const auto* r = static_cast<const RelojImpl*>(v.datos);
        l.fecha = r->proxima();
        l.orden = r->orden();
      }
      salida[m++] = l;
    }
    if (pasada == 1) {
      std::sort(salida + primerReloj, salida + m, [](const Listo& x, const Listo& y) {
        return x.fecha != y.fecha ? x.fecha < y.fecha : x.orden < y.orden;
      });
    }
  }
  return m;
}

constexpr int maximoListos = 64;

// Una vuelta tras una espera: cada listo en su orden, con lo pendiente tras cada llamada, hasta
// una señal de fin.
void atender(Bucle& b, const epoll_event* listos, int n) {
  ++b.despertares;
  Listo orden[maximoListos];
  int m = ordenar(b, listos, n, orden);
  for (int i = 0; i < m && !b.salir; ++i) {
    const Listo& l = orden[i];
    // Una llamada anterior de esta vuelta pudo dejar de vigilarlo (o cerrarlo y abrir otro).
    const Vigilado& v = b.vigilados[static_cast<std::size_t>(l.fd)];
    if (!v.activo || v.generacion != l.generacion) continue;
    v.alListo(l.fd, l.eventos, v.datos);
    correrPendientes(b);
  }
}

// Mientras vive, se está dentro del bucle; también si una llamada lanza.
class Dentro {
 public:
  explicit Dentro(Bucle& b) : b_(b) { ++b_.dentro; }
  ~Dentro() { --b_.dentro; }
  Dentro(const Dentro&) = delete;
  Dentro& operator=(const Dentro&) = delete;

 private:
  Bucle& b_;
};

}  // namespace

EjecucionModal::EjecucionModal() {
  ++bucle().dentro;
}

EjecucionModal::~EjecucionModal() {
  --bucle().dentro;
}

}  // namespace plataforma::interno

namespace plataforma {

using interno::Bucle;
using interno::RelojImpl;

Tiempo ahoraAbsoluto() {
  return interno::segundosMonotonicos();
}

Reloj Reloj::crear(Tiempo primeraFecha, Tiempo intervaloS, AlDisparar alDisparar, void* info) {
  auto impl = std::make_shared<RelojImpl>(primeraFecha, intervaloS, alDisparar, info);
  impl->yo = impl;
  return Reloj(std::move(impl));
}

void Reloj::ponerProximaFecha(Tiempo fecha) const {
  if (impl_) impl_->ponerProxima(fecha);
}
Tiempo Reloj::proximaFecha() const {
  return impl_ ? impl_->proxima() : 0;
}
Tiempo Reloj::intervalo() const {
  return impl_ ? impl_->intervalo() : 0;
}
void Reloj::invalidar() const {
  if (impl_) impl_->invalidar();
}
bool Reloj::valido() const {
  return impl_ && impl_->valido();
}

void agregarAlBucle(const Reloj& reloj) {
  if (reloj.impl_) reloj.impl_->agregado();
}

void correrBucle() {
  Bucle& b = interno::bucle();
  interno::Dentro dentro(b);
  b.salir = false;
  // La primera vuelta: lo pedido antes de correr el bucle.
  interno::correrPendientes(b);
  epoll_event listos[interno::maximoListos];
  while (!b.salir) {
    int n = ::epoll_wait(b.epoll, listos, interno::maximoListos, -1);
    if (n < 0) {
      if (errno == EINTR) continue;
      interno::fallar("epoll_wait");
    }
    interno::atender(b, listos, n);
  }
  b.salir = false;
}

namespace anfitrion {

int descriptorDelBucle() {
  return interno::bucle().epoll;
}

void atenderBucle() {
  Bucle& b = interno::bucle();
  if (b.dentro > 0) return;  // lo que esté listo seguirá listo al acabar la llamada en curso
  interno::Dentro dentro(b);
  b.salir = false;
  // Lo que el anfitrión dejó pedido desde fuera del bucle (un aviso sin bus, una entrega).
  interno::correrPendientes(b);
  epoll_event listos[interno::maximoListos];
  int n = 0;
  do {
    n = ::epoll_wait(b.epoll, listos, interno::maximoListos, 0);
  } while (n < 0 && errno == EINTR);
  if (n < 0) interno::fallar("epoll_wait");
  if (n > 0) interno::atender(b, listos, n);
  interno::correrPendientes(b);
  b.salir = false;
}

bool bucleTerminado() {
  return interno::bucle().terminado;
}

}  // namespace anfitrion

}  // namespace plataforma
