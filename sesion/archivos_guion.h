// Los archivos que toca un guion a mano, sin salir nunca de la raíz del mundo: cada ruta se abre
// desde un descriptor de la raíz y ningún enlace lleva fuera de ella. Las rutas van relativas a
// la raíz ("Users/ana/Library/..."), ya comprobadas nombre a nombre por el lector del guion.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace sesion::archivos {

// Cómo se resuelven las rutas: con openat2 bajo la raíz (se siguen los enlaces que no salen de
// ella) o, si el núcleo no lo tiene, carpeta a carpeta sin seguir ningún enlace.
enum class Resolucion { bajoLaRaiz, porPartes };
Resolucion resolucion();
// Las pruebas eligen el camino por partes también en un núcleo que tiene openat2.
void fijarResolucion(Resolucion r);

// Crea las carpetas que falten y deja los bytes en un temporal de la misma carpeta que luego
// ocupa el lugar del archivo: lo que ya esté cargado de él (un módulo) no cambia bajo nadie.
bool escribir(const std::filesystem::path& raiz, const std::string& ruta, std::string_view bytes);
// Quita el nombre (un enlace, no lo que apunta; una carpeta, si está vacía).
bool borrar(const std::filesystem::path& raiz, const std::string& ruta);
// Quita o devuelve el permiso de escritura del dueño.
bool cambiarPermisos(const std::filesystem::path& raiz, const std::string& ruta, bool soloLectura);

enum class Lectura { leida, ausente, fallida };
Lectura leer(const std::filesystem::path& raiz, const std::string& ruta, std::string& bytes);

}  // namespace sesion::archivos
