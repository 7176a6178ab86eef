// Un dibujo del árbol de vistas en SVG, para que una persona vea el panel sin pantalla: cada
// clase de control con su aspecto de escritorio, lo apagado en gris y lo oculto sin dibujar
// (o, si se pide, en contorno discontinuo y desvaído). Cada elemento de un control con
// etiqueta lleva el atributo data-etiqueta, para poder comprobar el dibujo.
#pragma once

#include <filesystem>
#include <string>

#include "plataforma/ui.h"

namespace sim {

// Un documento SVG completo del tamaño del marco de la raíz.
std::string dibujarSvg(const plataforma::ui::Vista& raiz, bool mostrarOcultas = false);
// Lo mismo en un archivo (crea su carpeta si falta); false si no se pudo escribir.
bool guardarSvg(const plataforma::ui::Vista& raiz, const std::filesystem::path& ruta,
                bool mostrarOcultas = false);

}  // namespace sim
