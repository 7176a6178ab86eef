// Un dibujo del árbol de vistas en SVG, para que una persona vea el panel sin pantalla: cada
// clase de control con su aspecto de escritorio, lo apagado en gris y lo oculto sin dibujar
// (o, si se pide, en contorno discontinuo y desvaído). Cada elemento de un control con
// etiqueta lleva el atributo data-etiqueta, para poder comprobar el dibujo.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "plataforma/ui.h"

namespace sim {

// Un documento SVG completo del tamaño del marco de la raíz.
std::string dibujarSvg(const plataforma::ui::Vista& raiz, bool mostrarOcultas = false);
// Lo mismo en un archivo, con guardarArchivo; false si no se pudo escribir.
bool guardarSvg(const plataforma::ui::Vista& raiz, const std::filesystem::path& ruta,
                bool mostrarOcultas = false);

// Un archivo que pide una persona (este dibujo, las gráficas de la sesión, lo que deja la mesa
// del escritorio), entero o nada: crea su carpeta si falta, escribe al lado con un nombre único
// creado en exclusiva (<ruta>.nuevo.XXXXXX) y lo renombra encima. Un enlace simbólico en la ruta
// se sustituye por el archivo, sin tocar lo que hay al otro lado. Conserva los permisos del
// archivo que había; uno nuevo, 0644. false, sin dejar nada, si no se pudo.
bool guardarArchivo(const std::filesystem::path& ruta, std::string_view bytes);

}  // namespace sim
