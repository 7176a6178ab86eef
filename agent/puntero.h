// Los ajustes del puntero a prueba: la aceleración del sistema, los 15 segundos de prueba con
// vuelta atrás, la confirmación del panel y el acorde de emergencia.
#pragma once

#include "plataforma/bucle.h"
#include "plataforma/eventos.h"
#include "plataforma/por_proceso.h"

namespace agente {

// Las nueve claves del puntero, lo que se pone a prueba, se confirma y se restablece.
struct AjustesPuntero {
  bool controlarPuntero;
  bool sinAceleracion;
  bool curvaPropia;
  double velocidad;
  double curvaSensibilidad;
  double curvaAceleracion;
  double curvaUmbral;
  double curvaExponente;
  double curvaTope;
  // Los reales se comparan exactos: cualquier cambio, por pequeño, es un cambio.
  friend bool operator==(const AjustesPuntero&, const AjustesPuntero&) = default;
};

struct EstadoPrueba {
  AjustesPuntero confirmado{};
  bool hayConfirmado = false;
  bool punteroTocado = false;  // la última aceleración puesta fue nuestra (−1 o la velocidad)
};
extern plataforma::PorProceso<EstadoPrueba> prueba;
// El reloj de la prueba: vence a los duracionPruebaS de un cambio sin confirmar; dormido si no
// hay nada a prueba.
extern plataforma::PorProceso<plataforma::Reloj> relojPrueba;

inline constexpr double duracionPruebaS = 15;

void punteroActual(AjustesPuntero& s);
// Escribe la foto en las preferencias, la confirma, recarga, lo anota y avisa al panel.
void imponerPuntero(AjustesPuntero s, const char* motivo);

// Lo que cada carga de ajustes hace con el puntero: la primera vez confirma lo leído; después,
// lo que difiera de lo confirmado queda a prueba (y lo que vuelva a ser igual, en paz).
void probarPunteroCargado();
// Da al sistema la aceleración que piden los ajustes cargados, o le devuelve la del usuario
// cuando se apaga lo que la había tocado.
void ponerAceleracionDeAjustes();

// La llamada de vuelta del reloj de la prueba del puntero.
void finPrueba(plataforma::Reloj* reloj, void* info);
// El aviso de confirmación del panel.
void confirmarPuntero();
// Un evento de modificadores: con Control, Opción, Comando y Mayúsculas a la vez, emergencia.
void alCambiarModificadores(const plataforma::Evento& evento);

}  // namespace agente
