// Un proceso del mundo que lee y escribe preferencias con los servicios de los entregables, con
// las cuentas de trabajo de archivos de su almacén. Dos procesos, dos almacenes.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mundo/mundo.h"
#include "plataforma/preferencias.h"

namespace pruebas {

// Un dominio exacto: la aplicación (o cualquierAplicacion) y el host.
struct Dominio {
  std::string app;
  plataforma::Host host = plataforma::Host::cualquiera;
};

// El archivo del dominio en la carpeta de preferencias del mundo.
inline std::filesystem::path rutaArchivo(const sim::Mundo& m, const Dominio& d) {
  if (d.host == plataforma::Host::actual) {
    return m.carpetaPreferencias() / "ByHost" / (d.app + "." + m.idHost() + ".plist");
  }
  return m.carpetaPreferencias() / (d.app + ".plist");
}

class ProcesoConPreferencias {
 public:
  explicit ProcesoConPreferencias(sim::Mundo& m, const std::string& nombre = "Prueba")
      : m_(m), pid_(m.crearProceso(nombre)) {}

  std::optional<plataforma::Valor> copiar(const Dominio& d, std::string_view clave) {
    std::optional<plataforma::Valor> v;
    m_.en(pid_, [&] { v = plataforma::copiarValor(clave, d.app, d.host); });
    return v;
  }
  void poner(const Dominio& d, std::string_view clave, std::optional<plataforma::Valor> valor) {
    m_.en(pid_, [&] { plataforma::ponerValor(clave, std::move(valor), d.app, d.host); });
  }
  bool sincronizar(const Dominio& d) {
    bool bien = false;
    m_.en(pid_, [&] { bien = plataforma::sincronizar(d.app, d.host); });
    return bien;
  }
  std::vector<std::string> claves(const Dominio& d) {
    std::vector<std::string> c;
    m_.en(pid_, [&] { c = plataforma::clavesDe(d.app, d.host); });
    return c;
  }
  sim::Mundo::CuentasPreferencias contadores() const { return m_.cuentasPreferencias(pid_); }
  int pid() const { return pid_; }

 private:
  sim::Mundo& m_;
  int pid_;
};

}  // namespace pruebas
