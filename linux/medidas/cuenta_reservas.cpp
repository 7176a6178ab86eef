// Cuenta las reservas de memoria de un proceso desde fuera: se carga con LD_PRELOAD delante de
// todo lo demás, así que los operator new y los malloc de todas las bibliotecas del proceso (el
// módulo del agente, libplataforma, libevdev, libudev, sd-bus...) son los de aquí. Cada uno suma
// uno a su cuenta y pide la memoria a glibc (__libc_malloc y compañía: la misma que libera free).
//
// Las cuentas están en un archivo compartido ($VADRILO_CUENTA_RESERVAS, p. ej. en /dev/shm) que
// quien mide tiene también abierto y lee cuando quiere, sin señales ni nada que el proceso medido
// tenga que hacer. Sin esa variable se cuenta igual, en el proceso.
#include <execinfo.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "cuenta_reservas.h"

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
}

namespace {

// Hasta que el constructor abre el archivo (el cargador y otros constructores ya reservan), aquí.
CuentaReservas local;
CuentaReservas* cuenta = &local;

constexpr std::uint32_t maximoDeTrazas = 20;
thread_local bool trazando = false;

__attribute__((constructor)) void abrirCuenta() {
  // backtrace carga libgcc_s la primera vez (y reserva): mejor ahora que dentro de un malloc.
  void* pila[4];
  trazando = true;
  backtrace(pila, 4);
  trazando = false;
  const char* ruta = std::getenv("VADRILO_CUENTA_RESERVAS");
  if (ruta == nullptr) return;
  const int fd = ::open(ruta, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  if (::ftruncate(fd, sizeof(CuentaReservas)) == 0) {
    void* p = ::mmap(nullptr, sizeof(CuentaReservas), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p != MAP_FAILED) cuenta = static_cast<CuentaReservas*>(p);
  }
  ::close(fd);
}

// La pila de quien reserva, en símbolos o en módulo+desplazamiento (backtrace_symbols_fd no
// reserva), a la salida de errores; lo que reserve backtrace por dentro no se traza.
void trazar() {
  if (trazando || __atomic_load_n(&cuenta->trazar, __ATOMIC_RELAXED) == 0) return;
  if (__atomic_fetch_add(&cuenta->trazadas, 1, __ATOMIC_RELAXED) >= maximoDeTrazas) return;
  trazando = true;
  void* pila[24];
  const int n = backtrace(pila, 24);
  static const char raya[] = "cuenta-reservas: una reserva, desde:\n";
  if (::write(STDERR_FILENO, raya, sizeof raya - 1) >= 0)
    backtrace_symbols_fd(pila, n, STDERR_FILENO);
  trazando = false;
}

inline void sumar(std::uint64_t& n) {
  __atomic_fetch_add(&n, 1, __ATOMIC_RELAXED);
  trazar();
}

void* nuevo(std::size_t n) {
  sumar(cuenta->nuevos);
  return __libc_malloc(n != 0 ? n : 1);
}

void* nuevoAlineado(std::size_t n, std::align_val_t a) {
  sumar(cuenta->nuevos);
  return __libc_memalign(static_cast<std::size_t>(a), n != 0 ? n : 1);
}

}  // namespace

extern "C" {

void* malloc(std::size_t n) {
  sumar(cuenta->mallocs);
  return __libc_malloc(n);
}

void* calloc(std::size_t n, std::size_t tamano) {
  sumar(cuenta->mallocs);
  return __libc_calloc(n, tamano);
}

void* realloc(void* p, std::size_t n) {
  sumar(cuenta->mallocs);
  return __libc_realloc(p, n);
}

void* memalign(std::size_t alineado, std::size_t n) {
  sumar(cuenta->mallocs);
  return __libc_memalign(alineado, n);
}

void* aligned_alloc(std::size_t alineado, std::size_t n) {
  sumar(cuenta->mallocs);
  return __libc_memalign(alineado, n);
}

int posix_memalign(void** p, std::size_t alineado, std::size_t n) {
  sumar(cuenta->mallocs);
  *p = __libc_memalign(alineado, n);
  return *p != nullptr ? 0 : 12;  // ENOMEM
}

}  // extern "C"

// GCC toma el free de los delete de la biblioteca por una pareja mal hecha: es la sustitución.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
  if (void* p = nuevo(n)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
  if (void* p = nuevo(n)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  return nuevo(n);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  return nuevo(n);
}
void* operator new(std::size_t n, std::align_val_t a) {
  if (void* p = nuevoAlineado(n, a)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n, std::align_val_t a) {
  if (void* p = nuevoAlineado(n, a)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return nuevoAlineado(n, a);
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return nuevoAlineado(n, a);
}
