// Nombres que comparten el agente y el panel: el dominio, las claves, los avisos y la marca.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>
#include <string_view>

#include "vadrilo/version.h"

namespace vadrilo {

// Dominio de las preferencias, prefijo de todos los avisos y, con ".agent", etiqueta de launchd.
inline constexpr const char* dominioApp = "org.vadrilo.Vadrilo";

// Los bits de modificador de las banderas de evento, los mismos en el teclado del panel.
inline constexpr std::uint64_t modBloqMayus = 0x10000;
inline constexpr std::uint64_t modMayusculas = 0x20000;
inline constexpr std::uint64_t modControl = 0x40000;
inline constexpr std::uint64_t modOpcion = 0x80000;
inline constexpr std::uint64_t modComando = 0x100000;

// Control, Opción, Comando y Mayúsculas; el bloqueo de mayúsculas no cuenta.
inline constexpr std::uint64_t mascaraModificadores =
    modMayusculas | modControl | modOpcion | modComando;
static_assert(mascaraModificadores == 0x1E0000);

// Los modos de la rueda: el valor de "ModoRueda" y el índice del menú del panel.
inline constexpr std::int32_t modoSistema = 0;
inline constexpr std::int32_t modoLineas = 1;
inline constexpr std::int32_t modoSuave = 2;

// Los códigos de acción de un botón: el valor de "Accion" y la etiqueta de su item de menú.
inline constexpr std::int32_t accionNormal = 0;
inline constexpr std::int32_t accionClicIzquierdo = 1;
inline constexpr std::int32_t accionClicDerecho = 2;
inline constexpr std::int32_t accionClicCentral = 3;
inline constexpr std::int32_t accionAtras = 4;
inline constexpr std::int32_t accionAdelante = 5;
inline constexpr std::int32_t accionExpose = 6;
inline constexpr std::int32_t accionExposeApp = 7;
inline constexpr std::int32_t accionEscritorio = 8;
inline constexpr std::int32_t accionDashboard = 9;
inline constexpr std::int32_t accionAtajo = 10;
inline constexpr std::int32_t accionAbrirApp = 11;
inline constexpr std::int32_t accionDobleClic = 12;

// Sufijos de los avisos distribuidos entre panel y agente.
inline constexpr const char* sufijoRecargar = ".recargar";
inline constexpr const char* sufijoPing = ".ping";
inline constexpr const char* sufijoPong = ".pong";
inline constexpr const char* sufijoConfirmar = ".confirmar";
inline constexpr const char* sufijoPrueba = ".prueba";
inline constexpr const char* sufijoDeshecho = ".deshecho";

// El nombre completo de un aviso: el dominio seguido del sufijo.
inline std::string nombreAviso(const char* sufijo) {
  return std::string(dominioApp) + sufijo;
}

// Claves de las preferencias.
inline constexpr const char* claveInvertirVertical = "InvertirVertical";
inline constexpr const char* claveInvertirHorizontal = "InvertirHorizontal";
inline constexpr const char* claveModoRueda = "ModoRueda";
inline constexpr const char* claveLineasPorPaso = "LineasPorPaso";
inline constexpr const char* clavePixelesPorPaso = "PixelesPorPaso";
inline constexpr const char* claveDuracionSuaveMs = "DuracionSuaveMs";
inline constexpr const char* claveControlarPuntero = "ControlarPuntero";
inline constexpr const char* claveVelocidad = "Velocidad";
inline constexpr const char* claveSinAceleracion = "SinAceleracion";
inline constexpr const char* claveCurvaPropia = "CurvaPropia";
inline constexpr const char* claveCurvaSensibilidad = "CurvaSensibilidad";
inline constexpr const char* claveCurvaAceleracion = "CurvaAceleracion";
inline constexpr const char* claveCurvaUmbral = "CurvaUmbral";
inline constexpr const char* claveCurvaExponente = "CurvaExponente";
inline constexpr const char* claveCurvaTope = "CurvaTope";

// Claves por botón: formatoBoton con el número de botón (1..4) y uno de los sufijos.
inline constexpr const char* formatoBoton = "Boton%d%s";
inline constexpr const char* sufijoAccion = "Accion";
inline constexpr const char* sufijoTecla = "Tecla";
inline constexpr const char* sufijoMods = "Mods";
inline constexpr const char* sufijoApp = "App";
inline constexpr const char* sufijoTexto = "Texto";

// La clave de un botón (1..4) con un sufijo, en el búfer de 64 bytes que se da.
inline const char* claveBoton(char (&buf)[64], int n, const char* sufijo) {
  std::snprintf(buf, sizeof buf, formatoBoton, n, sufijo);
  return buf;
}

// Cómo se guarda un ajuste: lo escribe así el panel, y así lo escribe a mano la sesión.
enum class Tipo { booleano, entero, real, cadena };

// Cómo redondea el panel un real antes de guardarlo.
enum class Redondeo { ninguno, alMasCercano, haciaAbajo };

// Una fila de la tabla de ajustes. El agente lee los números como reales y los recorta a
// [minimo, maximo]; la clave ausente, o sin número, vale porDefecto, y el panel enseña lo mismo.
// Los booleanos van de falso (0) a verdadero (1); las cadenas no tienen número.
struct Ajuste {
  const char* clave;  // en la tabla por botón, el sufijo
  Tipo tipo;
  double porDefecto, minimo, maximo;
  Redondeo redondeo;
  bool puntero;  // una de las claves que se ponen a prueba, se confirman y se restablecen
};

// Todos los ajustes, en el orden en que el panel los escribe.
// clang-format off
inline constexpr Ajuste ajustes[] = {
//  clave                   tipo            defecto  mínimo  máximo  redondeo                puntero
  {claveInvertirVertical,   Tipo::booleano, 0,       0,      1,      Redondeo::ninguno,      false},
  {claveInvertirHorizontal, Tipo::booleano, 0,       0,      1,      Redondeo::ninguno,      false},
  {claveModoRueda,          Tipo::entero,   2,       0,      2,      Redondeo::ninguno,      false},
  {claveLineasPorPaso,      Tipo::real,     3,       1,      12,     Redondeo::alMasCercano, false},
  {clavePixelesPorPaso,     Tipo::real,     60,      10,     200,    Redondeo::haciaAbajo,   false},
  {claveDuracionSuaveMs,    Tipo::real,     160,     60,     500,    Redondeo::haciaAbajo,   false},
  {claveControlarPuntero,   Tipo::booleano, 0,       0,      1,      Redondeo::ninguno,      true},
  {claveVelocidad,          Tipo::real,     1.5,     0.2,    6.0,    Redondeo::ninguno,      true},
  {claveSinAceleracion,     Tipo::booleano, 0,       0,      1,      Redondeo::ninguno,      true},
  {claveCurvaPropia,        Tipo::booleano, 0,       0,      1,      Redondeo::ninguno,      true},
  {claveCurvaSensibilidad,  Tipo::real,     1.0,     0.2,    4.0,    Redondeo::ninguno,      true},
  {claveCurvaAceleracion,   Tipo::real,     0.4,     0.0,    2.0,    Redondeo::ninguno,      true},
  {claveCurvaUmbral,        Tipo::real,     2.0,     0.0,    10.0,   Redondeo::ninguno,      true},
  {claveCurvaExponente,     Tipo::real,     1.5,     1.0,    3.0,    Redondeo::ninguno,      true},
  {claveCurvaTope,          Tipo::real,     6.0,     1.0,    10.0,   Redondeo::ninguno,      true},
};

// Los de cada botón, por sufijo. "Tecla" y "Mods" los escribe el grabador del panel (sólo con
// bits de mascaraModificadores), "App" el panel de abrir; "Texto" sólo lo lee el panel.
inline constexpr Ajuste ajustesBoton[] = {
//  sufijo        tipo          defecto  mínimo  máximo        redondeo           puntero
  {sufijoAccion, Tipo::entero, 0,       0,      12,           Redondeo::ninguno, false},
  {sufijoTecla,  Tipo::entero, -1,      -1,     127,          Redondeo::ninguno, false},
  {sufijoMods,   Tipo::entero, 0,       0,      4294967295.0, Redondeo::ninguno, false},
  {sufijoApp,    Tipo::cadena, 0,       0,      0,            Redondeo::ninguno, false},
  {sufijoTexto,  Tipo::cadena, 0,       0,      0,            Redondeo::ninguno, false},
};
// clang-format on

// El índice de la fila de una clave (o, en la tabla por botón, de un sufijo); el tamaño de la
// tabla si no tiene. Por índice y no por puntero: con los sanitizers, GCC no evalúa en
// compilación la comparación con nulo de la dirección de una fila.
template <std::size_t N>
constexpr std::size_t indiceEn(const Ajuste (&tabla)[N], std::string_view clave) {
  std::size_t i = 0;
  while (i < N && clave != tabla[i].clave) ++i;
  return i;
}

// La fila de una clave; nula si no tiene.
constexpr const Ajuste* buscarAjuste(std::string_view clave) {
  std::size_t i = indiceEn(ajustes, clave);
  return i < std::size(ajustes) ? &ajustes[i] : nullptr;
}

// La fila de una clave que nombra el código: una clave sin fila no compila.
consteval const Ajuste& ajuste(std::string_view clave) {
  std::size_t i = indiceEn(ajustes, clave);
  if (i == std::size(ajustes)) throw "clave sin fila en la tabla de ajustes";
  return ajustes[i];
}
consteval const Ajuste& ajusteBoton(std::string_view sufijo) {
  std::size_t i = indiceEn(ajustesBoton, sufijo);
  if (i == std::size(ajustesBoton)) throw "sufijo sin fila en la tabla de ajustes por botón";
  return ajustesBoton[i];
}

// La fila de una clave tal como se guarda, también las de botón ("Boton3Mods"); nula si no es
// ningún ajuste.
inline const Ajuste* filaDeClave(std::string_view clave) {
  if (const Ajuste* f = buscarAjuste(clave)) return f;
  for (int n = 1; n <= 4; ++n) {
    for (const Ajuste& f : ajustesBoton) {
      char buf[64];
      if (clave == claveBoton(buf, n, f.clave)) return &f;
    }
  }
  return nullptr;
}

// Las claves del puntero, en el orden de la tabla.
inline constexpr std::size_t numeroClavesPuntero = [] {
  std::size_t n = 0;
  for (const Ajuste& f : ajustes) n += f.puntero ? 1 : 0;
  return n;
}();
inline constexpr std::array<const char*, numeroClavesPuntero> clavesPuntero = [] {
  std::array<const char*, numeroClavesPuntero> r{};
  std::size_t i = 0;
  for (const Ajuste& f : ajustes) {
    if (f.puntero) r[i++] = f.clave;
  }
  return r;
}();

// Los intervalos de los códigos son los de sus nombres.
static_assert(ajuste(claveModoRueda).minimo == modoSistema &&
              ajuste(claveModoRueda).maximo == modoSuave);
static_assert(ajusteBoton(sufijoAccion).minimo == accionNormal &&
              ajusteBoton(sufijoAccion).maximo == accionDobleClic);

// Marca de los eventos que sintetiza el agente: 'VDR7' en big endian, mitad alta a cero.
inline constexpr std::int64_t marcaVadrilo = 0x56445237;

}  // namespace vadrilo
