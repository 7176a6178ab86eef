/*
 * Finds the folder this library was loaded from, recognises one of two directory layouts by its
 * last two names, and builds the other paths from it. Both path builders call instalacion() anew
 * each time and give back an empty result when it recognises neither layout. They only compose
 * paths, without checking that anything exists there.
 */
#include "instalacion.h"

#include <dlfcn.h>

#include <filesystem>

#include "anfitrion.h"

namespace plataforma::interno {

namespace fs = std::filesystem;

std::optional<Instalacion> instalacion() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&instalacion), &info) == 0 || info.dli_fname == nullptr) {
    return std::nullopt;
  }
  std::error_code ec;
  // The loader may report a relative path, so it is made absolute first; symlinks are not
  // resolved. On error the path comes out empty and matches neither layout.
  const fs::path carpeta = fs::absolute(info.dli_fname, ec).lexically_normal().parent_path();
  if (carpeta.filename() == "vadrilo" && carpeta.parent_path().filename() == "lib") {
    return Instalacion{Disposicion::instalada, carpeta.string()};
  }
  if (carpeta.filename() == "lib" && carpeta.parent_path().filename() == "linux") {
    return Instalacion{Disposicion::compilacion, carpeta.string()};
  }
  return std::nullopt;
}

std::optional<std::string> programaDeVadrilo(const std::string& nombre) {
  std::optional<Instalacion> i = instalacion();
  if (!i) return std::nullopt;
  const fs::path carpeta(i->carpetaBiblioteca);
  if (i->disposicion == Disposicion::instalada) {
    // From /usr/lib/vadrilo, two levels up gives /usr/bin/vadrilo-agente.
    return (carpeta.parent_path().parent_path() / "bin" / nombre).string();
  }
  // En la compilación, cada programa en su carpeta: vadrilo-agente en linux/agente...
  const std::string prefijo = "vadrilo-";
  // rfind from position 0 matches only at the start; a name without the prefix is its own folder.
  const std::string sub = nombre.rfind(prefijo, 0) == 0 ? nombre.substr(prefijo.size()) : nombre;
  return (carpeta.parent_path() / sub / nombre).string();
}

}  // namespace plataforma::interno

namespace plataforma::anfitrion {

namespace fs = std::filesystem;

std::string paqueteInstalado() {
  std::optional<interno::Instalacion> i = interno::instalacion();
  if (!i) return {};
  const fs::path carpeta(i->carpetaBiblioteca);
  // From build/linux/lib, two levels up is build.
  return (i->disposicion == interno::Disposicion::instalada
              ? carpeta / "Vadrilo.prefPane"
              : carpeta.parent_path().parent_path() / "Vadrilo.prefPane")
      .string();
}

}  // namespace plataforma::anfitrion
