// El almacén de preferencias de un proceso: una copia en memoria por dominio, las claves
// cambiadas y aún no escritas, y los archivos reales de lista de propiedades del usuario.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plataforma/valores.h"

namespace plataforma::interno {

// Cuentas de trabajo real con archivos, para comprobar que sincronizar sin cambios no cuesta.
struct ContadoresAlmacen {
  std::uint64_t lecturas = 0;    // archivos leídos y analizados
  std::uint64_t escrituras = 0;  // archivos escritos (o borrados por quedar vacíos)
  std::uint64_t apartados = 0;   // archivos ilegibles puestos a un lado
};

// Un dominio de preferencias: la aplicación (o el dominio global) y si es del host actual.
struct Dominio {
  std::string aplicacion;
  bool hostActual = false;
  friend auto operator<=>(const Dominio&, const Dominio&) = default;
};

// Lo que distingue una versión de un archivo de otra sin leerlo. Cada escritura renombra un
// archivo nuevo encima: cambia el nodo, el tamaño o los instantes (salvo que coincidan un nodo
// reutilizado y el mismo tic del reloj de archivos, caso raro que sólo retrasa una recarga).
struct IdentidadArchivo {
  std::uint64_t dispositivo = 0, nodo = 0, tamano = 0;
  std::int64_t modificadoNs = 0;
  std::int64_t cambiadoNs = 0;  // ctime: delata también a quien restaura el mtime anterior
  bool existe = false;
  friend bool operator==(const IdentidadArchivo&, const IdentidadArchivo&) = default;
};
IdentidadArchivo identidadDe(const std::filesystem::path& ruta);

class AlmacenPreferencias {
 public:
  // carpeta: ~/Library/Preferences del usuario; idHost: el identificador de esta máquina.
  AlmacenPreferencias(std::filesystem::path carpeta, std::string idHost);

  std::optional<Valor> copiar(const Dominio& d, std::string_view clave);
  // Sin valor: quita la clave. Poner un valor igual o quitar una clave ausente no cambia nada.
  void poner(const Dominio& d, std::string_view clave, std::optional<Valor> valor);
  // Escribe las claves cambiadas sobre el archivo actual, o recoge lo que otros escribieron.
  // Responde false si no pudo escribir.
  bool sincronizar(const Dominio& d);
  std::vector<std::string> claves(const Dominio& d);

  std::filesystem::path rutaArchivo(const Dominio& d) const;
  const ContadoresAlmacen& contadores() const { return contadores_; }

 private:
  struct Cache {
    bool cargado = false;
    Diccionario valores;  // lo que ve este proceso: el archivo leído más sus cambios
    std::map<std::string, std::optional<Valor>, std::less<>> sucias;
    IdentidadArchivo identidad;  // del archivo en que se basan `valores`
  };

  Cache& cache(const Dominio& d);
  void cargar(const Dominio& d, Cache& c);
  bool recoger(const Dominio& d, Cache& c);
  bool escribirSucias(const Dominio& d, Cache& c);
  bool volcar(const std::filesystem::path& ruta, Diccionario& resultado);
  bool apartar(const std::filesystem::path& ruta);

  std::filesystem::path carpeta_;
  std::string idHost_;
  std::map<Dominio, Cache> caches_;
  ContadoresAlmacen contadores_;
};

// Nombre del dominio global ("cualquier aplicación"): su archivo es .GlobalPreferences.plist.
inline constexpr std::string_view dominioGlobal = ".GlobalPreferences";

// Lectura y escritura de archivos de lista de propiedades con libplist (XML o binario al leer,
// XML al escribir). Vacío si el archivo no existe o no se puede analizar como diccionario.
enum class ResultadoLectura { ausente, leido, ilegible };
ResultadoLectura leerDiccionario(const std::filesystem::path& ruta, Diccionario& salida);
// Igual, y además la identidad del archivo que se leyó de verdad (tomada del mismo descriptor,
// para que un renombrado ajeno entre medias no empareje unos bytes con otra identidad).
ResultadoLectura leerDiccionario(const std::filesystem::path& ruta, Diccionario& salida,
                                 IdentidadArchivo& identidad);
std::optional<Valor> analizarLista(std::string_view bytes);
std::string serializarXml(const Valor& v);
// Escritura atómica: temporal en la misma carpeta, volcado a disco, modo 0600, renombrado.
bool escribirAtomico(const std::filesystem::path& ruta, std::string_view bytes);
// Vuelca a disco la propia carpeta, para que un renombrado o un borrado sobreviva a un corte.
bool sincronizarCarpeta(const std::filesystem::path& carpeta);

}  // namespace plataforma::interno
