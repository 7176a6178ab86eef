// Nombres que comparten el agente y el panel: el dominio, las claves, los avisos y la marca.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace vadrilo {

// Dominio de las preferencias, prefijo de todos los avisos y, con ".agent", etiqueta de launchd.
inline constexpr const char* dominioApp = "org.vadrilo.Vadrilo";

inline constexpr const char* versionAgente = "0.4";

// Control, Opción, Comando y Mayúsculas; el bloqueo de mayúsculas no cuenta.
inline constexpr std::uint64_t mascaraModificadores = 0x1E0000;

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

// Marca de los eventos que sintetiza el agente: 'VDR7' en big endian, mitad alta a cero.
inline constexpr std::int64_t marcaVadrilo = 0x56445237;

}  // namespace vadrilo
