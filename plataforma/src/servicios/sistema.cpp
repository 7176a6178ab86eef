// El Dock simulado y la apertura de aplicaciones sobre los archivos reales del mundo.
#include "plataforma/sistema.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "interior/estado_mundo.h"

namespace plataforma {

namespace {

// Reached through the pointer that buscarFuncion hands out, so callers must cast it back to
// exactly this signature. It needs a current process, ignores its second argument and reports
// success.
int avisoDockSimulado(const char* nombre, int) {
  auto& m = interno::mundo();
  interno::Proceso& p = interno::procesoActualOAbortar("el aviso del Dock");
  m.guardar(m.alrededor.avisosDock, sim::AvisoDock{m.agenda.ahora(), p.pid, nombre});
  m.anotar("dock", std::string("recibe ") + nombre);
  return 0;
}

// The error_code overload makes a missing path give false instead of throwing. The extension match
// is exact: "X.APP" does not count.
bool esAplicacion(const std::string& ruta) {
  std::error_code ec;
  std::filesystem::path p(ruta);
  return p.extension() == ".app" && std::filesystem::is_directory(p, ec);
}

}  // namespace

FamiliaSistema familiaSistema() {
  return FamiliaSistema::macOSX;
}

void* buscarFuncion(const char* nombre) {
  auto& m = interno::mundo();
  // Counted before the name is compared, so failed searches add up too.
  ++m.alrededor.busquedasFunciones;
  if (m.alrededor.funcionDock && std::strcmp(nombre, "CoreDockSendNotification") == 0) {
    return reinterpret_cast<void*>(&avisoDockSimulado);
  }
  return nullptr;
}

std::optional<UrlArchivo> urlDeRuta(const char* ruta, std::size_t longitud, bool carpeta) {
  // A zero byte inside the given length is refused, since reading the path as a C string would cut
  // it there.
  if (ruta == nullptr || longitud == 0 || std::memchr(ruta, 0, longitud) != nullptr) {
    return std::nullopt;
  }
  return UrlArchivo(std::string(ruta, longitud), carpeta);
}

int abrirUrl(const UrlArchivo& url) {
  auto& m = interno::mundo();
  interno::Proceso& p = interno::procesoActualOAbortar("abrirUrl");
  // Con los lanzamientos fallando a propósito, LaunchServices responde su error desconocido.
  constexpr int errorDesconocidoLanzamiento = -10810;
  // The forced failure wins over the path check, so even an existing application gets it.
  int codigo = m.fallanLanzamientos       ? errorDesconocidoLanzamiento
               : esAplicacion(url.ruta()) ? 0
                                          : errorArchivoNoEncontrado;
  // Failed openings are recorded as well, with their code.
  m.guardar(m.alrededor.abiertas,
            sim::AplicacionAbierta{m.agenda.ahora(), p.pid, url.ruta(), codigo});
  m.anotar("sistema", "abrir " + url.ruta() +
                          (codigo == 0 ? ": abierta" : ": error " + std::to_string(codigo)));
  return codigo;
}

}  // namespace plataforma
