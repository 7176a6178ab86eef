// Ayudas de las pruebas con archivos de verdad: una carpeta temporal, leer y escribir bytes, ver
// qué hay en una carpeta, qué lista lee de un archivo un proceso recién llegado y qué versión de
// un archivo hay.
#pragma once

#include <gtest/gtest.h>
#include <plist/plist.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "mundo/listas.h"
#include "mundo/mundo.h"

namespace pruebas {

inline constexpr const char* idHost = "0123-ABCD";

// Una carpeta nueva por prueba, borrada al terminar.
class CarpetaTemporal {
 public:
  CarpetaTemporal() {
    namespace fs = std::filesystem;
    std::string plantilla = (fs::temp_directory_path() / "vadrilo-prueba-XXXXXX").string();
    if (::mkdtemp(plantilla.data()) == nullptr) std::abort();
    ruta_ = plantilla;
  }
  ~CarpetaTemporal() {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::permissions(ruta_, fs::perms::owner_all, fs::perm_options::add, error);
    fs::remove_all(ruta_, error);
  }
  const std::filesystem::path& ruta() const { return ruta_; }

 private:
  std::filesystem::path ruta_;
};

inline std::string leerBytes(const std::filesystem::path& ruta) {
  std::ifstream f(ruta, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// Crea la carpeta si falta.
inline void escribirBytes(const std::filesystem::path& ruta, std::string_view bytes) {
  std::error_code error;
  std::filesystem::create_directories(ruta.parent_path(), error);
  std::ofstream(ruta, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// El contenido del archivo tal como lo vería un proceso recién llegado.
inline plataforma::Diccionario enDisco(const std::filesystem::path& ruta) {
  sim::ListaLeida l = sim::leerLista(ruta);
  EXPECT_EQ(l.lectura, sim::Lectura::leida) << ruta;
  return std::move(l.valores);
}

// El archivo de preferencias de Vadrilo en el mundo; vacío si falta o no se lee.
inline plataforma::Diccionario preferenciasEnDisco(const sim::Mundo& m) {
  return sim::leerLista(m.carpetaPreferencias() / "org.vadrilo.Vadrilo.plist").valores;
}

// Lo que distingue una versión de un archivo de otra: cada escritura renombra uno nuevo encima.
struct Identidad {
  std::uint64_t dispositivo = 0, nodo = 0, tamano = 0;
  std::int64_t modificadoNs = 0, cambiadoNs = 0;
  bool existe = false;
  friend bool operator==(const Identidad&, const Identidad&) = default;
};
inline Identidad identidadDe(const std::filesystem::path& ruta) {
  struct stat st {};
  if (::stat(ruta.c_str(), &st) != 0) return {};
  auto ns = [](const timespec& t) { return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; };
  return {std::uint64_t(st.st_dev), std::uint64_t(st.st_ino), std::uint64_t(st.st_size),
          ns(st.st_mtim),           ns(st.st_ctim),           true};
}

inline std::vector<std::string> nombresEn(const std::filesystem::path& carpeta) {
  std::vector<std::string> nombres;
  for (const auto& e : std::filesystem::directory_iterator(carpeta)) {
    nombres.push_back(e.path().filename());
  }
  std::sort(nombres.begin(), nombres.end());
  return nombres;
}

// Los bytes que escribe libplist para un árbol suyo, en XML o en binario.
inline std::string bytesDe(plist_t raiz, bool binario) {
  char* bytes = nullptr;
  std::uint32_t largo = 0;
  binario ? plist_to_bin(raiz, &bytes, &largo) : plist_to_xml(raiz, &bytes, &largo);
  std::string copia(bytes, largo);
  std::free(bytes);
  return copia;
}

}  // namespace pruebas
