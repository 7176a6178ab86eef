// El org.vadrilo.Vadrilo.plist de un usuario de verdad, tal como lo deja el panel tras un uso
// normal: todas las claves, con atajos y aplicaciones en los botones. Para las pruebas y las
// medidas.
#pragma once

#include <string>

#include "agent/nombres.h"
#include "plataforma/valores.h"

namespace pruebas {

inline plataforma::Diccionario preferenciasRealistas() {
  using plataforma::Valor;
  plataforma::Diccionario d{
      {"InvertirVertical", Valor::booleano(true)},
      {"InvertirHorizontal", Valor::booleano(false)},
      {"ModoRueda", Valor::entero(2)},
      {"LineasPorPaso", Valor::real(3)},
      {"PixelesPorPaso", Valor::real(80)},
      {"DuracionSuaveMs", Valor::real(180)},
      {"ControlarPuntero", Valor::booleano(true)},
      {"Velocidad", Valor::real(2.25)},
      {"SinAceleracion", Valor::booleano(false)},
      {"CurvaPropia", Valor::booleano(false)},
      {"CurvaSensibilidad", Valor::real(1.1)},
      {"CurvaAceleracion", Valor::real(0.5)},
      {"CurvaUmbral", Valor::real(2.5)},
      {"CurvaExponente", Valor::real(1.6)},
      {"CurvaTope", Valor::real(6.5)},
  };
  for (int n = 1; n <= 4; ++n) {
    const std::string b = "Boton" + std::to_string(n);
    d.emplace(b + vadrilo::sufijoAccion, Valor::entero(n * 3 % 13));
    d.emplace(b + vadrilo::sufijoTecla, Valor::entero(40 + n));
    d.emplace(b + vadrilo::sufijoMods, Valor::entero(0x100000));
    d.emplace(b + vadrilo::sufijoTexto, Valor::cadena("⌘K"));
    d.emplace(b + vadrilo::sufijoApp,
              Valor::cadena("/Applications/Utilidades/Monitor de Actividad.app"));
  }
  return d;
}

// Un diccionario de teclas rápidas del sistema como el de com.apple.symbolichotkeys: entradas
// numeradas desde 1, cada una con "enabled" y "value" (carácter, código de tecla y
// modificadores, "standard"), unas encendidas y otras no. Exposé de todas las ventanas (32) va
// encendido con F9 (101) si cabe entre ellas.
inline plataforma::Diccionario atajosRealistas(int entradas) {
  using plataforma::Valor;
  plataforma::Diccionario d;
  for (int n = 1; n <= entradas; ++n) {
    const bool f9 = n == 32;
    plataforma::Diccionario valor{
        {"parameters", Valor::arreglo({Valor::entero(65535), Valor::entero(f9 ? 101 : n % 128),
                                       Valor::entero(n % 2 ? 0x800000 : 0x100000)})},
        {"type", Valor::cadena("standard")}};
    d.emplace(std::to_string(n),
              Valor::diccionario({{"enabled", Valor::booleano(f9 || n % 3 != 0)},
                                  {"value", Valor::diccionario(std::move(valor))}}));
  }
  return d;
}

}  // namespace pruebas
