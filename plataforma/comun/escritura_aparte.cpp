/*
 * Fills a fresh sibling file completely before renaming it over the target, so a failure at any
 * earlier step leaves the previous contents untouched.
 */
#include "escritura_aparte.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace plataforma::interno {
namespace {

bool escribirTodo(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    // After a short write only the accepted part is dropped: 10 bytes with 4 written leave 6 for
    // the next turn.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

bool escribirAparte(const std::filesystem::path& ruta, std::string_view bytes,
                    std::string_view sufijo, mode_t modo, bool volcar) {
  std::string plantilla = ruta.string();
  plantilla += sufijo;
  plantilla += "XXXXXX";
  // O_EXCL por dentro: un nombre que ya existe, enlace o no, nunca se abre.
  int fd = ::mkostemp(plantilla.data(), O_CLOEXEC);
  if (fd < 0) return false;
  bool bien = ::fchmod(fd, modo) == 0 && escribirTodo(fd, bytes) && (!volcar || ::fsync(fd) == 0);
  // close comes first in the expression so the descriptor is released even after a failure, and
  // its own error also prevents the rename.
  bien = ::close(fd) == 0 && bien;
  if (!bien || ::rename(plantilla.c_str(), ruta.c_str()) != 0) {
    ::unlink(plantilla.c_str());
    return false;
  }
  return true;
}

}  // namespace plataforma::interno
