// Dónde escribe el almacén un archivo de preferencias y qué restos de escrituras interrumpidas
// quita antes.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

#include "almacen_preferencias.h"

namespace plataforma::interno {
namespace {

namespace fs = std::filesystem;

// Lo que pone mkostemp en lugar de las seis X: letras y cifras.
bool esTemporalDe(const std::string& nombre, const std::string& prefijo) {
  if (nombre.size() != prefijo.size() + 6 || nombre.compare(0, prefijo.size(), prefijo) != 0) {
    return false;
  }
  return std::all_of(nombre.begin() + static_cast<std::ptrdiff_t>(prefijo.size()), nombre.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

}  // namespace

// Los enlaces se siguen como lo haría open() al crear: hasta 40 saltos, como el núcleo.
fs::path destinoDeEscritura(const fs::path& ruta) {
  constexpr int saltosMaximos = 40;
  fs::path actual = ruta;
  for (int saltos = 0; saltos <= saltosMaximos; ++saltos) {
    struct stat st {};
    if (::lstat(actual.c_str(), &st) != 0) return actual;  // nada (aún): se crea ahí
    if (S_ISREG(st.st_mode)) return actual;
    if (!S_ISLNK(st.st_mode)) return ruta;
    std::error_code error;
    fs::path destino = fs::read_symlink(actual, error);
    if (error) return ruta;
    actual = destino.is_absolute() ? destino : actual.parent_path() / destino;
  }
  return ruta;
}

void quitarTemporalesHuerfanos(const fs::path& ruta) {
  const std::string prefijo = ruta.filename().string() + std::string(sufijoTemporal);
  std::error_code error;
  for (fs::directory_iterator it(ruta.parent_path(), error), fin; !error && it != fin;
       it.increment(error)) {
    if (esTemporalDe(it->path().filename().string(), prefijo)) ::unlink(it->path().c_str());
  }
}

}  // namespace plataforma::interno
