// Las órdenes de los guiones, en una sola tabla: nombre, cuántos argumentos lleva, la función
// que la analiza y su forma (la que se espera en el error y la que enseña --ayuda). Añadir una
// orden es escribir su función en el archivo de su tema, declararla aquí y darle su fila.
#pragma once

#include <cstddef>
#include <limits>
#include <span>
#include <string>

#include "guion.h"
#include "lector.h"
#include "plataforma/eventos.h"

namespace sesion::lectura {

// Lo que una orden puede tocar al analizarse: la configuración del sistema (sólo las líneas de
// configuración) y la hora virtual a la que llega el guion hasta esta línea.
struct Contexto {
  Guion::Config& config;
  double& reloj;
};

// Comprueba las palabras (los argumentos ya van contados) y devuelve lo que hará la sesión;
// una línea de configuración no hace nada en la sesión: deja lo suyo en el contexto.
using Analizar = Hacer (*)(const Palabras& p, Contexto& c);

enum class Clase {
  configuracion,  // va antes que cualquier orden: decide cómo es el sistema
  orden,
};

inline constexpr std::size_t sinTope = std::numeric_limits<std::size_t>::max();

struct OrdenGuion {
  const char* nombre;
  Clase clase;
  std::size_t minimo, maximo;  // argumentos tras el nombre
  Analizar analizar;
  const char* forma;           // "se esperaba «forma»" y la línea de --ayuda
  const char* nota = nullptr;  // lo que --ayuda añade tras la forma
};

// Todas las órdenes, en el orden de --ayuda.
std::span<const OrdenGuion> ordenes();
// La fila de una palabra; nullptr si no es ninguna orden.
const OrdenGuion* buscarOrden(const std::string& nombre);

// Palabras que leen órdenes de varios temas.
plataforma::BanderasEvento modificador(const std::string& m);
int filaBoton(const std::string& s);  // 1 a 4, las filas de botón del panel

// El tiempo y la configuración del sistema (ordenes_tiempo.cpp). horaTrasEsperar: la hora a la
// que llega el guion tras esperar esos segundos desde reloj (con los límites de «esperar»).
double horaTrasEsperar(const std::string& segundos, double reloj);
Hacer configurarSistema(const Palabras& p, Contexto& c);
Hacer configurarAccesoInicial(const Palabras& p, Contexto& c);
Hacer configurarPantalla(const Palabras& p, Contexto& c);
Hacer ordenEsperar(const Palabras& p, Contexto& c);
Hacer ordenHasta(const Palabras& p, Contexto& c);
Hacer ordenAcceso(const Palabras& p, Contexto& c);

// El ratón y el teclado (ordenes_raton.cpp).
Hacer ordenRueda(const Palabras& p, Contexto& c);
Hacer ordenMover(const Palabras& p, Contexto& c);
Hacer ordenBoton(const Palabras& p, Contexto& c);
Hacer ordenArrastrar(const Palabras& p, Contexto& c);
Hacer ordenModificadores(const Palabras& p, Contexto& c);
Hacer ordenEvento(const Palabras& p, Contexto& c);

// Los controles del panel (ordenes_panel.cpp).
Hacer ordenAbrirPanel(const Palabras& p, Contexto& c);
Hacer ordenDejarPanel(const Palabras& p, Contexto& c);
Hacer ordenCasilla(const Palabras& p, Contexto& c);
Hacer ordenDeslizador(const Palabras& p, Contexto& c);
Hacer ordenMenu(const Palabras& p, Contexto& c);
Hacer ordenPulsar(const Palabras& p, Contexto& c);
Hacer ordenAtajo(const Palabras& p, Contexto& c);
Hacer ordenHoja(const Palabras& p, Contexto& c);
Hacer ordenClic(const Palabras& p, Contexto& c);
Hacer ordenFoco(const Palabras& p, Contexto& c);
Hacer ordenTeclear(const Palabras& p, Contexto& c);
Hacer ordenVer(const Palabras& p, Contexto& c);
Hacer ordenSalirPreferencias(const Palabras& p, Contexto& c);

// Las preferencias y los archivos (ordenes_archivos.cpp).
Hacer ordenElegirApp(const Palabras& p, Contexto& c);
Hacer ordenPreferencia(const Palabras& p, Contexto& c);
Hacer ordenDibujar(const Palabras& p, Contexto& c);
Hacer ordenGrafica(const Palabras& p, Contexto& c);
Hacer ordenValor(const Palabras& p, Contexto& c);
Hacer ordenArchivo(const Palabras& p, Contexto& c);
Hacer ordenVerArchivo(const Palabras& p, Contexto& c);
Hacer ordenCarpeta(const Palabras& p, Contexto& c);

// Los procesos y la sesión (ordenes_procesos.cpp).
Hacer ordenAgente(const Palabras& p, Contexto& c);
Hacer ordenSesion(const Palabras& p, Contexto& c);
Hacer ordenAviso(const Palabras& p, Contexto& c);

// El sistema alrededor: el tap, el HID, el Dock, los fallos a propósito (ordenes_sistema.cpp).
Hacer ordenTap(const Palabras& p, Contexto& c);
Hacer ordenHid(const Palabras& p, Contexto& c);
Hacer ordenDock(const Palabras& p, Contexto& c);
Hacer ordenFallar(const Palabras& p, Contexto& c);
Hacer ordenRelojes(const Palabras& p, Contexto& c);

}  // namespace sesion::lectura
