// El almacén de preferencias de un proceso: una copia en memoria por dominio, las claves
// cambiadas y aún no escritas, y los archivos reales de lista de propiedades del usuario.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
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
  std::uint64_t limpiezas = 0;   // veces que se buscaron temporales huérfanos en una carpeta
};

// Un dominio de preferencias: la aplicación (o el dominio global) y si es del host actual. Es
// una vista: nombrar un dominio para buscarlo no reserva memoria; el almacén guarda su copia.
struct Dominio {
  std::string_view aplicacion;
  bool hostActual = false;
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
  // El valor guardado sin copiarlo (nulo si no está). Vale hasta la próxima llamada al almacén.
  const Valor* mirar(const Dominio& d, std::string_view clave);
  // Sin valor: quita la clave. Poner un valor igual o quitar una clave ausente no cambia nada.
  void poner(const Dominio& d, std::string_view clave, std::optional<Valor> valor);
  // Escribe las claves cambiadas sobre el archivo actual, o recoge lo que otros escribieron.
  // Responde false si no pudo escribir.
  bool sincronizar(const Dominio& d);
  std::vector<std::string> claves(const Dominio& d);

  std::filesystem::path rutaArchivo(const Dominio& d) const;
  const ContadoresAlmacen& contadores() const { return contadores_; }

 private:
  // La clave propia de un dominio en caches_; se busca con la vista, sin construir otra.
  struct ClaveDominio {
    std::string aplicacion;
    bool hostActual = false;
  };
  struct MenorDominio {
    using is_transparent = void;
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
      if (a.aplicacion != b.aplicacion) return a.aplicacion < b.aplicacion;
      return a.hostActual < b.hostActual;
    }
  };
  struct Cache {
    bool cargado = false;
    // Se hace una vez por dominio: carpeta e identificador del host no cambian.
    std::filesystem::path ruta;
    Diccionario valores;  // lo que ve este proceso: el archivo leído más sus cambios
    std::map<std::string, std::optional<Valor>, std::less<>> sucias;
    IdentidadArchivo identidad;  // del archivo en que se basan `valores`
  };

  Cache& entrada(const Dominio& d);  // la de ese dominio, creada (con su ruta) si no estaba
  Cache& cache(const Dominio& d);    // la entrada, cargada del archivo si aún no lo estaba
  void cargar(Cache& c);
  bool recoger(Cache& c);
  bool escribirSucias(Cache& c);
  bool volcar(const std::filesystem::path& ruta, Diccionario& resultado);
  bool apartar(const std::filesystem::path& ruta);

  std::filesystem::path carpeta_;
  std::string idHost_;
  std::map<ClaveDominio, Cache, MenorDominio> caches_;
  // Los destinos cuyos temporales huérfanos (de un escritor que murió a medias) ya se quitaron:
  // una vez por almacén, o tras una escritura que falló, no en cada escritura (listar la carpeta
  // costaría más que escribir).
  std::set<std::filesystem::path> sinHuerfanos_;
  ContadoresAlmacen contadores_;
};

// Nombre del dominio global ("cualquier aplicación"): su archivo es .GlobalPreferences.plist.
inline constexpr std::string_view dominioGlobal = ".GlobalPreferences";

// Lo más hondo que se lee y se escribe: arreglos y diccionarios anidados, contando la raíz. Una
// lista real tiene unos pocos (las teclas rápidas del sistema, cinco), así que 512 deja sitio de
// sobra. Y los recorridos recursivos de un valor así (leerlo, escribirlo, compararlo,
// describirlo, destruirlo) caben en 256 KB de pila, y en 1 MB con AddressSanitizer (medido):
// una fracción de los 8 MB de un hilo.
inline constexpr std::size_t profundidadMaxima = 512;
// Si libplist lee estos bytes (XML o binarios) sin anidar más de `maximo` niveles, mirado antes
// de dárselos: libplist recursa al analizar una lista binaria y al liberar cualquier árbol.
// Falso también si la tabla binaria está mal formada, tiene ciclos o se multiplica al leerse.
bool profundidadAdmisible(std::string_view bytes, std::size_t maximo = profundidadMaxima);

// Lectura y escritura de archivos de lista de propiedades con libplist (XML o binario al leer,
// XML o binario al escribir, según serializarLista). Vacío si el archivo no existe o no se puede
// analizar como diccionario; un archivo más hondo que profundidadMaxima es ilegible.
enum class ResultadoLectura { ausente, leido, ilegible };
ResultadoLectura leerDiccionario(const std::filesystem::path& ruta, Diccionario& salida);
// Igual, y además la identidad del archivo que se leyó de verdad (tomada del mismo descriptor,
// para que un renombrado ajeno entre medias no empareje unos bytes con otra identidad).
ResultadoLectura leerDiccionario(const std::filesystem::path& ruta, Diccionario& salida,
                                 IdentidadArchivo& identidad);
std::optional<Valor> analizarLista(std::string_view bytes);
// Los bytes con que se escribe una lista: XML si todos sus textos, claves incluidas, caben en
// XML 1.0; si no, la lista binaria, que los guarda tal cual y que cualquier lector de listas
// entiende (el sistema la escribe así desde 10.4). Así el archivo nunca es un XML mal formado y
// el contenido vuelve igual. Vacío si el valor pasa de profundidadMaxima.
std::optional<std::string> serializarLista(const Valor& v);
// Escritura atómica: temporal en la misma carpeta (<archivo>.temporal.XXXXXX), volcado a disco,
// modo 0600, renombrado.
bool escribirAtomico(const std::filesystem::path& ruta, std::string_view bytes);
// Si el usuario del mundo puede crear, renombrar o borrar en la carpeta. No es el administrador:
// sin el permiso de escritura del dueño no puede, aunque el mundo corra como root (errno EACCES).
bool carpetaEscribible(const std::filesystem::path& carpeta);
// Vuelca a disco la propia carpeta, para que un renombrado o un borrado sobreviva a un corte.
bool sincronizarCarpeta(const std::filesystem::path& carpeta);

inline constexpr std::string_view sufijoTemporal = ".temporal.";
// Lo que se llama cada vez que un almacén escribe, borra o aparta un archivo: quien vigila los
// archivos de preferencias (la sesión del mundo simulado) sabe así que alguno cambió sin
// mirarlos. Nulo: nadie.
extern void (*alCambiarArchivoDePreferencias)();

// El archivo que de verdad se escribe por esta ruta. Un enlace simbólico (o una cadena de ellos)
// se escribe a través: se sustituye el archivo al que lleva y el enlace sigue valiendo; uno roto
// lleva adonde se creará su destino. Un bucle, más de 40 saltos o un destino que no es un archivo
// normal (una carpeta, un dispositivo) dejan la ruta misma: se lee como ilegible y se aparta el
// enlace, nunca lo que hay al otro lado.
std::filesystem::path destinoDeEscritura(const std::filesystem::path& ruta);
// Borra los temporales de este archivo (y de ningún otro) que dejó un escritor muerto entre
// crearlos y renombrarlos. Sólo con el cerrojo de su carpeta tomado: todo escritor vivo del
// almacén lo tiene mientras existe su temporal, así que lo que queda es de un muerto.
void quitarTemporalesHuerfanos(const std::filesystem::path& ruta);

}  // namespace plataforma::interno
