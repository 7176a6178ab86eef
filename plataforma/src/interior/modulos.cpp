// Módulos de verdad del disco: los ejecutables de los paquetes instalados en el mundo (el main
// del agente, la fábrica del panel) se cargan con dlopen, como cargaría el sistema un programa o
// un complemento, después de ver que el archivo es un ELF de aquí y entero. Un módulo se abre
// una vez por ruta y se cierra con el mundo.
#include "modulos.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <vector>

namespace plataforma::interno {

namespace {

// El ELF que esta compilación sabe cargar: su clase, su orden de bytes y su máquina.
constexpr bool de64 = sizeof(void*) == 8;
using CabeceraElf = std::conditional_t<de64, Elf64_Ehdr, Elf32_Ehdr>;
using CabeceraPrograma = std::conditional_t<de64, Elf64_Phdr, Elf32_Phdr>;
constexpr unsigned char claseElf = de64 ? ELFCLASS64 : ELFCLASS32;
constexpr unsigned char ordenElf =
    __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;
#if defined(__x86_64__)
constexpr int maquinaElf = EM_X86_64;
#elif defined(__aarch64__)
constexpr int maquinaElf = EM_AARCH64;
#elif defined(__i386__)
constexpr int maquinaElf = EM_386;
#elif defined(__arm__)
constexpr int maquinaElf = EM_ARM;
#elif defined(__powerpc64__)
constexpr int maquinaElf = EM_PPC64;
#elif defined(__powerpc__)
constexpr int maquinaElf = EM_PPC;
#elif defined(__s390x__)
constexpr int maquinaElf = EM_S390;
#elif defined(__riscv)
constexpr int maquinaElf = EM_RISCV;
#else
#error "falta la máquina ELF de esta arquitectura"
#endif

class Descriptor {
 public:
  explicit Descriptor(const std::string& ruta) : fd_(::open(ruta.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

bool leerEn(int fd, void* destino, std::uint64_t largo, std::uint64_t desde) {
  auto leidos = ::pread(fd, destino, largo, static_cast<off_t>(desde));
  return leidos >= 0 && static_cast<std::uint64_t>(leidos) == largo;
}

// Los bytes [inicio, inicio + largo) están dentro de un archivo de ese tamaño (sin desbordar).
bool cabe(std::uint64_t inicio, std::uint64_t largo, std::uint64_t tamano) {
  return inicio <= tamano && largo <= tamano - inicio;
}

// dlopen proyecta los segmentos sin mirar cuánto mide el archivo: uno truncado da SIGBUS al
// tocar sus páginas de más allá del final. Por eso, antes, la cabecera y los segmentos
// cargables se comparan con el tamaño del archivo. Vacío si el módulo es cargable.
std::string defectoDeModulo(const std::string& ruta) {
  Descriptor d(ruta);
  struct stat datos {};
  if (d.fd() < 0 || ::fstat(d.fd(), &datos) != 0) return "no se puede abrir el archivo";
  const auto tamano = static_cast<std::uint64_t>(datos.st_size);
  CabeceraElf c{};
  if (!leerEn(d.fd(), &c, sizeof c, 0) || std::memcmp(c.e_ident, ELFMAG, SELFMAG) != 0) {
    return "no es un objeto ELF";
  }
  if (c.e_ident[EI_CLASS] != claseElf) {
    return de64 ? "es un objeto ELF de 32 bits, y aquí se cargan de 64"
                : "es un objeto ELF de 64 bits, y aquí se cargan de 32";
  }
  if (c.e_ident[EI_DATA] != ordenElf) return "es un objeto ELF con otro orden de bytes";
  if (c.e_machine != maquinaElf) {
    return "es un objeto ELF de otra máquina (" + std::to_string(c.e_machine) + ")";
  }
  if (c.e_phentsize != sizeof(CabeceraPrograma)) {
    return "sus cabeceras de programa no miden lo de un ELF de aquí";
  }
  const std::string truncado = "está truncado: tiene " + std::to_string(tamano) + " bytes y ";
  const std::uint64_t largoTabla = std::uint64_t{c.e_phnum} * sizeof(CabeceraPrograma);
  if (!cabe(c.e_phoff, largoTabla, tamano)) {
    return truncado + "su tabla de cabeceras de programa pasa del final";
  }
  std::vector<CabeceraPrograma> tabla(c.e_phnum);
  if (!leerEn(d.fd(), tabla.data(), largoTabla, c.e_phoff)) {
    return "no se puede leer su tabla de cabeceras de programa";
  }
  for (const CabeceraPrograma& h : tabla) {
    if (h.p_type == PT_LOAD && !cabe(h.p_offset, h.p_filesz, tamano)) {
      return truncado + "el segmento cargable que empieza en el byte " +
             std::to_string(h.p_offset) + " pasa del final";
    }
  }
  return {};
}

// dlerror empieza por la ruta: lo que importa es lo que viene detrás.
std::string razonDeDlerror(const std::string& ruta) {
  const char* e = dlerror();
  std::string texto = e != nullptr ? e : "error desconocido";
  if (texto.starts_with(ruta + ": ")) texto.erase(0, ruta.size() + 2);
  return texto;
}

}  // namespace

void* simboloDeModulo(EstadoMundo& m, const std::string& ruta, const char* simbolo,
                      std::string& motivo) {
  void*& modulo = m.modulos[ruta];
  if (modulo == nullptr) {
    std::string defecto = defectoDeModulo(ruta);
    if (defecto.empty()) modulo = dlopen(ruta.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (modulo == nullptr) {
      motivo = "no se puede cargar " + rutaLegible(m, ruta) + ": " +
               (defecto.empty() ? razonDeDlerror(ruta) : defecto);
      m.modulos.erase(ruta);
      return nullptr;
    }
  }
  dlerror();
  void* s = dlsym(modulo, simbolo);
  if (s == nullptr) motivo = rutaLegible(m, ruta) + " no tiene " + simbolo;
  return s;
}

bool esNombreDeEjecutable(const std::string& nombre) {
  return !nombre.empty() && nombre != "." && nombre != ".." &&
         nombre.find_first_of(std::string_view("/\0", 2)) == std::string::npos;
}

void descargarModulos(EstadoMundo& m) {
  for (auto& [ruta, modulo] : m.modulos) dlclose(modulo);
  m.modulos.clear();
}

}  // namespace plataforma::interno
