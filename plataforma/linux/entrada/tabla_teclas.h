// La tabla de traducción entre las teclas de la plataforma y las de Linux, en dos partes:
//
//   1. las pulsaciones que envía el agente (los códigos de tecla virtuales del teclado ANSI de la
//      plataforma, con sus banderas ⇧ ⌃ ⌥ ⌘) a códigos evdev del teclado virtual, con los
//      significados que no se traducen tecla a tecla (⌘← y ⌘→, atrás y adelante, son KEY_BACK y
//      KEY_FORWARD, que entienden los navegadores y los gestores de archivos), y al revés, las
//      teclas del teclado de verdad en los códigos de la plataforma, para el panel;
//   2. los avisos del Dock que envía el agente a los atajos del escritorio (la vista general, la
//      de las ventanas de la aplicación, el escritorio y la de aplicaciones), leídos de sus
//      ajustes donde los hay y con un atajo por defecto si no.
//
// Las dos están en tabla_teclas.cpp.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "plataforma/eventos.h"

namespace plataforma::entrada {

// Los modificadores del teclado virtual: se pulsan en este orden antes de la tecla y se sueltan al
// revés después.
struct Modificador {
  std::uint8_t bit;             // en TeclaEvdev::mods
  BanderasEvento bandera;       // la de la plataforma
  std::uint16_t codigo;         // la tecla que se pulsa
  std::uint16_t codigoDerecho;  // la otra tecla que lo da, al leer un teclado
};
extern const std::array<Modificador, 4> modificadores;

struct TeclaEvdev {
  std::uint16_t codigo = 0;
  std::uint8_t mods = 0;  // bits de `modificadores`
  friend bool operator==(const TeclaEvdev&, const TeclaEvdev&) = default;
};

// La tecla y los modificadores que hay que pulsar para una pulsación de la plataforma; nada si su
// código no tiene tecla en Linux. El bloqueo de mayúsculas de las banderas no se toca.
std::optional<TeclaEvdev> teclaDeLaPlataforma(std::uint16_t codigo, BanderasEvento banderas);

// Al revés, para el teclado de verdad: el código de la plataforma de una tecla de evdev; nada si
// la plataforma no tiene esa tecla (KEY_BACK, por ejemplo, sólo es el significado de ⌘←).
std::optional<std::uint16_t> codigoDeLinux(std::uint16_t evdev);

// De dónde sale el atajo del escritorio para un aviso del Dock: el esquema y la clave de
// GSettings que lo guardan y el atajo por defecto, en la forma de GTK ("<Super>s").
struct AtajoDelEscritorio {
  std::string_view aviso;
  const char* esquema;
  const char* clave;
  const char* porDefecto;
};
// Nulo si el aviso no es de los que entiende el escritorio.
const AtajoDelEscritorio* atajoDelAviso(std::string_view aviso);

}  // namespace plataforma::entrada
