// Servicios del sistema alrededor: funciones buscadas en tiempo de ejecución y la apertura de
// aplicaciones por su ruta.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace plataforma {

// Busca una función del sistema por su nombre (como dlsym con RTLD_DEFAULT); nula si no está.
void* buscarFuncion(const char* nombre);

// La función del Dock que recibe sus avisos: el nombre del aviso en UTF-8 y un 0.
using FuncionAvisoDock = int (*)(const char* nombre, int);

// Un URL de archivo hecho de una ruta en la representación del sistema de archivos.
class UrlArchivo {
 public:
  const std::string& ruta() const { return ruta_; }
  bool carpeta() const { return carpeta_; }

 private:
  friend std::optional<UrlArchivo> urlDeRuta(const char* ruta, std::size_t longitud, bool carpeta);
  UrlArchivo(std::string ruta, bool carpeta) : ruta_(std::move(ruta)), carpeta_(carpeta) {}
  std::string ruta_;
  bool carpeta_;
};

// Vacío si la ruta no forma un URL (vacía, o con un byte nulo dentro).
std::optional<UrlArchivo> urlDeRuta(const char* ruta, std::size_t longitud, bool carpeta);

// Abre la aplicación del URL; 0 si se abrió (también si ya estaba abierta), un código de
// error del sistema si no.
int abrirUrl(const UrlArchivo& url);

// El código del sistema para "el archivo no existe".
inline constexpr int errorArchivoNoEncontrado = -43;

// Qué sistema hay debajo: los textos que nombran sus sitios (sus ajustes, sus permisos, la
// carpeta de sus trabajos) se dicen con sus palabras.
enum class FamiliaSistema { macOSX, gnuLinux };
FamiliaSistema familiaSistema();

}  // namespace plataforma
