// Los ajustes del agente: el registro aj, que cada carga reescribe entero desde las
// preferencias, y los lectores y escritores de una sola clave.
#pragma once

#include <cstdint>

#include "plataforma/por_proceso.h"

namespace agente {

struct AjustesBoton {
  std::int32_t accion;
  std::int32_t tecla;
  std::uint64_t mods;  // banderas de evento, como las del sistema
  char app[1024];      // ruta en la representación del sistema de archivos; vacía si app[0] == 0
};

struct Ajustes {
  bool invertirVertical;
  bool invertirHorizontal;
  std::int32_t modoRueda;
  double lineasPorPaso;
  double pixelesPorPaso;
  double duracionSuaveMs;
  bool controlarPuntero;
  bool sinAceleracion;
  double velocidad;
  bool curvaPropia;
  double curvaSensibilidad;
  double curvaAceleracion;
  double curvaUmbral;
  double curvaExponente;
  double curvaTope;
  AjustesBoton botones[5];  // por número de botón; la entrada 0 no se usa
};

// Todo a cero hasta la primera carga, que ocurre antes de que exista el tap.
extern plataforma::PorProceso<Ajustes> aj;

bool leerBool(const char* clave, bool porDefecto);
double leerReal(const char* clave, double porDefecto, double minimo, double maximo);
void ponerBool(const char* clave, bool valor);
void ponerNumero(const char* clave, double valor);
void leerAjustes();

}  // namespace agente
