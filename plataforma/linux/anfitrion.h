// Lo que los programas anfitriones de Linux (vadrilo-agente, vadrilo-ajustes) dicen a la
// plataforma y le piden: el paquete que cargaron (el de rutaPaqueteCargado y
// carpetaRecursosPaquete), el bucle de la plataforma corrido dentro del de otro programa (el de
// Qt), el panel de abrir de verdad y las teclas del teclado de verdad en los códigos de la
// plataforma.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace plataforma::anfitrion {

void ponerPaqueteCargado(std::string ruta);

// El paquete Vadrilo.prefPane de esta instalación (<prefijo>/lib/vadrilo/Vadrilo.prefPane) o, con
// la biblioteca de una compilación, el de la compilación; exista o no. Vacío si la biblioteca no
// está en ninguno de los dos sitios.
std::string paqueteInstalado();

// El bucle de la plataforma dentro del de otro programa: el descriptor queda legible cuando hay
// algo que atender (un reloj vencido, un aviso del bus, un hijo que acabó...), y atenderBucle da
// una vuelta sin esperar: lo que esté listo, luego lo pendiente. El anfitrión la llama también
// tras cada cosa que hace en el panel fuera del bucle, para que salga lo que dejó pedido.
int descriptorDelBucle();
void atenderBucle();
// Llegó una señal de fin (SIGTERM, SIGINT, SIGHUP): lo de alTerminar ya corrió.
bool bucleTerminado();

// El panel de abrir que pide el panel (ui::PanelAbrir), en Linux: las carpetas donde buscar (las
// de aplicaciones del escritorio, en su orden) y qué se puede elegir.
struct PeticionAbrir {
  std::vector<std::string> carpetas;
  bool escritorio = true;   // archivos .desktop
  bool ejecutables = true;  // archivos ejecutables
  bool carpetasElegibles = false;
  bool multiple = false;
};
// La ruta elegida, o nada si se canceló. Sin pregunta puesta, el panel de abrir responde
// cancelar.
using PreguntaAbrir = std::function<std::optional<std::string>(const PeticionAbrir&)>;
void ponerPanelAbrir(PreguntaAbrir pregunta);

// El código de la plataforma (la posición de la tecla en el teclado ANSI) de una tecla de evdev;
// nada si la plataforma no tiene esa tecla.
std::optional<std::uint16_t> codigoDeTecla(std::uint16_t evdev);

}  // namespace plataforma::anfitrion
