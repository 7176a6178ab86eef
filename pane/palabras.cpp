#include "pane/palabras.h"

#include <cstring>

namespace panel {

namespace {

// En Linux: "Super" es la tecla ⌘ (la que el agente pulsa por ella), los ajustes del ratón son
// los del escritorio, el permiso es el de leer los dispositivos de entrada (la regla de udev de
// Vadrilo da los ratones y los teclados al usuario del puesto activo), las funciones del Dock son
// las vistas del escritorio (GNOME no tiene una de las ventanas de una sola aplicación: abre la
// general), "Atrás" y "Adelante" son las teclas de navegar, y el trabajo del agente se describe
// en la configuración del usuario, de donde la plataforma hace su servicio de usuario.
// clang-format off
constexpr Palabra palabras[] = {
    {"Invertir el sentido vertical (como en los Mac actuales)",
     "Invertir el sentido vertical (desplazamiento natural)"},
    {"Ajustar el puntero desde aquí (si no, manda el panel Teclado y ratón)",
     "Ajustar el puntero desde aquí (si no, mandan los ajustes del ratón del escritorio)"},
    {"Sin ratón: ⌃ Ctrl + ⌥ Opción + ⌘ Cmd + ⇧ Mayúsculas a la vez quitan la curva y el control "
     "del puntero.",
     "Sin ratón: Ctrl + Alt + Super + Mayúsculas a la vez quitan la curva y el control del "
     "puntero."},
    {"Atrás (Cmd-←)", "Atrás (tecla Atrás)"},
    {"Adelante (Cmd-→)", "Adelante (tecla Adelante)"},
    {"Exposé: todas las ventanas", "Vista general de las ventanas"},
    {"Exposé: ventanas de la aplicación", "Ventanas de la aplicación (vista general)"},
    {"Dashboard", "Vista de aplicaciones"},
    {"El agente funciona, pero falta «Permitir acceso para dispositivos de ayuda» (Acceso "
     "Universal).",
     "El agente funciona, pero no puede leer el ratón: falta la regla de udev o no estás en el "
     "puesto."},
    {"Library/LaunchAgents", ".config/vadrilo/LaunchAgents"},
    {"No se pudo escribir el LaunchAgent en ~/Library/LaunchAgents.",
     "No se pudo escribir el trabajo del agente en ~/.config/vadrilo/LaunchAgents."},
    {"Puntero restablecido: manda otra vez el panel Teclado y ratón.",
     "Puntero restablecido: mandan otra vez los ajustes del ratón del escritorio."},
    {"Se para el agente y el panel va a la Papelera (tus ajustes se quedan). Después cierra "
     "Preferencias del Sistema.",
     "Se para el agente y Vadrilo va a la Papelera (tus ajustes se quedan). Después cierra esta "
     "ventana."},
    {"Desinstalado: cierra Preferencias del Sistema.", "Desinstalado: cierra esta ventana."},
    {"Agente parado. Quita el panel a mano (clic derecho → Eliminar).",
     "Agente parado. Borra a mano la carpeta de Vadrilo (lib/vadrilo)."},
};
// clang-format on

}  // namespace

std::span<const Palabra> palabrasDelSistema() {
  return palabras;
}

const char* enSistema(const char* textoMac, plataforma::FamiliaSistema familia) {
  if (familia == plataforma::FamiliaSistema::macOSX) return textoMac;
  for (const Palabra& p : palabras) {
    if (std::strcmp(p.mac, textoMac) == 0) return p.gnuLinux;
  }
  return textoMac;
}

const char* enSistema(const char* textoMac) {
  return enSistema(textoMac, plataforma::familiaSistema());
}

}  // namespace panel
