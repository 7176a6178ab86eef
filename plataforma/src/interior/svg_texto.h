// Los textos del dibujo en SVG: números y textos aptos para el documento, y cómo se parte un
// texto en líneas. Sin medidas de fuentes: las líneas se colocan por el tamaño de la letra y se
// parten por una anchura media de carácter, lo bastante para que una persona reconozca el panel.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace sim::svg_texto {

// Con dos decimales como mucho, sin ceros de más ni "-0".
std::string num(double x);
// Apto para el documento: entidades para lo reservado, fuera los caracteres de control que el
// XML no admite y el carácter de sustitución donde los bytes no son UTF-8, para que un texto
// cualquiera del panel nunca rompa el archivo.
std::string escapar(std::string_view s);

std::vector<std::string_view> trozos(std::string_view s, char separador);
std::vector<std::string> partirPorPalabras(std::string_view texto, std::size_t porLinea);
// De lo alto de un marco a la primera línea base, sin que lo de abajo de las letras se salga.
double desdeArriba(double alto, double tamano);
// Sólo se parte en líneas un marco con sitio para varias; un carácter medio ocupa algo más de
// media eme.
std::vector<std::string> lineasDe(std::string_view t, double ancho, double alto, double tamano);
// Cuántas líneas caben en un marco así de alto: como en el sistema, lo que no cabe no se ve.
std::size_t lineasQueCaben(double alto, double tamano);

}  // namespace sim::svg_texto
