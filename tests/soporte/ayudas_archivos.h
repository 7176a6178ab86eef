// Ayudas de las pruebas con archivos de verdad: una carpeta temporal, leer y escribir bytes, ver
// qué hay en una carpeta y qué lista lee de un archivo un proceso recién llegado.
#pragma once

#include <gtest/gtest.h>
#include <plist/plist.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "almacen_preferencias.h"

namespace pruebas {

inline constexpr const char* idHost = "0123-ABCD";

// Una carpeta nueva por prueba, borrada al terminar.
class CarpetaTemporal {
 public:
  CarpetaTemporal() {
    namespace fs = std::filesystem;
    std::string plantilla = (fs::temp_directory_path() / "vadrilo-almacen-XXXXXX").string();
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
  plataforma::Diccionario d;
  EXPECT_EQ(plataforma::interno::leerDiccionario(ruta, d),
            plataforma::interno::ResultadoLectura::leido)
      << ruta;
  return d;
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
