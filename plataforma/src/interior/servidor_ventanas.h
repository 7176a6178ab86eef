// El servidor de ventanas: la cadena de taps de la sesión, la cola de eventos, el cursor y las
// pantallas.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "evento.h"
#include "mundo/registros.h"
#include "planificador.h"
#include "procesos.h"

namespace plataforma::interno {

// Vacía la cola a su hora: cada evento pasa por la cadena de taps y llega a las aplicaciones.
class BombaEventos final : public Agendable {
 public:
  void disparar() override;
};

struct ServidorVentanas {
  std::vector<std::shared_ptr<TapImpl>> taps;  // el primero recibe antes
  std::vector<Evento*> cola;                   // anillo de eventos pendientes
  std::size_t cabeza = 0, cuenta = 0;
  BombaEventos bomba;
  Punto cursor{400, 300};
  // El dispositivo, junto al cursor: un bit por botón pulsado y los modificadores pulsados.
  std::uint32_t botonesPulsados = 0;
  BanderasEvento modificadores = 0;
  double intervaloSupresion = 0.25;
  bool accesibilidad = true;
  int siguienteTap = 1;
  int fallosPendientes = 0;     // creaciones de eventos que fallarán, para probar los fallos
  std::vector<Evento*> libres;  // eventos sueltos, listos para reutilizar
  std::vector<Rect> pantallas{Rect{{0, 0}, {1440, 900}}};  // la primera es la principal
  std::vector<sim::Salto> saltos;
  double segundosEnTaps = 0;  // sólo con medirTaps
};

// Un registro en blanco, o ya igual a `fuente`: la copia se escribe directamente, sin poner
// antes a cero el kilobyte de campos que va a pisar.
Evento* eventoNuevo();
Evento* eventoNuevo(const Evento& fuente);
// Para las creaciones que piden los programas: puede fallar a propósito (nulo).
Evento* eventoPedido();
Evento* eventoPedido(const Evento& fuente);
void soltarEvento(Evento* e);
void encolarEvento(const Evento& e);
// Un registro del almacén que pasa a ser de la cola tal cual.
void encolarPropio(Evento* e);
void pasarPorTaps(Evento* e);
void desmontarTaps(Proceso& p);
void avisarTapsDesactivados(TipoEvento aviso);
// Los tipos de evento de un botón por su número: izquierdo, derecho, y los otros.
struct TiposBoton {
  TipoEvento bajar, arrastrar, soltar;
};
TiposBoton tiposDeBoton(std::int64_t boton);
bool contiene(const Rect& r, Punto p);
Punto dentroDePantallas(Punto desde, Punto hacia);
// El texto del diario de un evento entregado (describir_evento.cpp).
std::string describirEvento(const Evento& e);

}  // namespace plataforma::interno
