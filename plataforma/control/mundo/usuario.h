// Lo que hace un usuario simulado con los controles: clics, arrastres, elecciones en un menú y
// teclas, por la interfaz pública de los controles y con las reglas de Mac OS X (lo
// oculto o apagado no responde). Y cómo encontrar los controles en un árbol de vistas.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "plataforma/ui.h"

namespace sim {

// Un clic del ratón en la vista. Si acepta ser primer respondedor, la ventana se lo da antes;
// si el que lo tiene no lo suelta, el clic se pierde. Un botón hace su clic, un deslizador
// recibe un arrastre de un paso al mismo valor y un menú emergente nada (véase elegir).
void clic(plataforma::ui::Vista& v);

// Arrastra el mando por esos valores (cada uno, recortado al intervalo). Uno continuo manda la
// acción tras cada paso; uno que no lo es, una vez al soltar. Sin valores es un clic.
void arrastrar(plataforma::ui::Deslizador& d, const std::vector<double>& valores);

// Elige un item del menú abierto y manda la acción, aunque ya estuviera elegido. Un
// separador, un índice fuera del menú o un control que no responde: false y nada cambia.
bool elegir(plataforma::ui::Emergente& e, int indice);
// Lo mismo con el primer item (no separador) que lleva esa etiqueta.
bool elegirEtiqueta(plataforma::ui::Emergente& e, int etiqueta);

// Una pulsación de tecla entregada a la ventana.
void teclear(plataforma::ui::Ventana& w, const plataforma::ui::EventoTecla& e);
// Un evento de tecla abajo con esos caracteres (sin modificadores), código y banderas.
plataforma::ui::EventoTecla tecla(std::u16string caracteres, std::uint16_t codigo,
                                  std::uint64_t banderas = 0);

// El usuario pulsa un botón de la hoja abierta en la ventana (0 el primero); false si no hay
// hoja o no tiene ese botón. Retorno pulsa el primero, el de por defecto.
bool responderHoja(plataforma::ui::Ventana& w, int indiceBoton);
bool pulsarRetorno(plataforma::ui::Ventana& w);

// La primera vista (la raíz incluida, luego en profundidad y en orden de creación) de esa
// clase con esa etiqueta; nulo si no hay ninguna.
plataforma::ui::Vista* buscarPorEtiqueta(plataforma::ui::Vista& raiz,
                                         plataforma::ui::Vista::Clase c, int etiqueta);
// La primera con ese identificador (la raíz incluida, en el mismo orden); nulo si no hay.
plataforma::ui::Vista* buscarPorIdentificador(plataforma::ui::Vista& raiz,
                                              std::string_view identificador);
// Todas las descendientes, en profundidad y en orden de creación, sin la raíz.
std::vector<plataforma::ui::Vista*> enOrden(plataforma::ui::Vista& raiz);

}  // namespace sim
