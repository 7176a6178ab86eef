// El camino de un evento: de un marco del ratón agarrado (o de lo que publica un programa), por
// la cadena de taps, a la salida con su ritmo. Sin dispositivos ni bucle: quien lo usa le da un
// Escritor (los dispositivos virtuales) y un Entorno (la hora, el reloj del ritmo, lo que corre
// al acabar la llamada de vuelta en curso).
//
// Cada evento de un marco pasa por los taps que lo piden (su tipo en la máscara, habilitados y en
// el bucle) y sale lo que devuelven, cambiado o no; nada si se lo tragan, salvo el movimiento,
// que mueve el cursor igual. Lo que publica un programa durante una llamada de un tap espera a
// que esa llamada vuelva; entonces pasa otra vez por los taps (el agente deja pasar lo suyo por su
// marca) y sale, antes que el resto del marco. Lo que se publica fuera de una llamada de un tap
// (el animador, desde su reloj) pasa al acabar la llamada de vuelta del bucle en curso.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "entrada/a_marcos.h"
#include "entrada/de_marcos.h"
#include "entrada/pantallas.h"
#include "entrada/ritmo.h"

namespace plataforma::interno {

class TapImpl {
 public:
  std::uint64_t mascara = 0;
  AlPasar alPasar = nullptr;
  void* usuario = nullptr;
  bool habilitado = true;
  bool soloEscucha = false;  // lo que devuelve no cambia nada
  bool enBucle = false;      // su fuente está en el bucle: sólo entonces le llegan eventos
};

class FuenteImpl {
 public:
  std::weak_ptr<TapImpl> tap;
};

}  // namespace plataforma::interno

namespace plataforma::entrada {

class Entorno : public Hora {
 public:
  // Que Motor::alVencerRitmo corra a esa hora; nada: que no corra.
  virtual void armarRitmo(std::optional<double> fecha) = 0;
  virtual void alAcabarLlamada(void (*f)(void* datos), void* datos) = 0;

 protected:
  ~Entorno() = default;
};

class Motor final : private Sumidero {
 public:
  Motor(Escritor& escritor, Entorno& entorno, Cursor& cursor);

  void agregarTap(std::shared_ptr<interno::TapImpl> tap, bool alPrincipio);

  // Un marco completo de un ratón agarrado.
  void alMarco(EstadoRaton& estado, const input_event* marco, std::size_t n);
  // Un ratón que se va: lo que tenía pulsado se suelta, pasando por los taps (un botón que el
  // agente cambió en otro suelta el otro).
  void alIrse(EstadoRaton& estado);
  // Los modificadores de todos los teclados juntos; si cambian, un evento de banderas cambiadas
  // pasa por los taps.
  void ponerModificadores(BanderasEvento banderas);
  BanderasEvento modificadores() const { return banderas_; }

  void publicar(const Evento& e);
  // Un atajo del escritorio: sale por el teclado virtual en el orden de lo publicado.
  void teclear(TeclaEvdev t);

  void alVencerRitmo();
  // Lo que sale entre los dos, de una vez al acabar: los marcos de una misma lectura.
  void empezarLote() { escritor_.empezarLote(); }
  void acabarLote() { escritor_.acabarLote(); }
  // Al terminar: lo que esperaba su ritmo ya no sale.
  void terminar() { ritmo_.descartar(); }

 private:
  struct Pendiente {
    Evento evento;
    bool esAtajo = false;
    TeclaEvdev atajo;
  };

  void meter(const Marco& m) override;
  void rearmar();
  void despachar(Evento& e, bool sintetico);
  Evento* pasarPorTaps(Evento* e);
  Pendiente& encolar();
  void programar();
  void vaciarPublicados();
  static void vaciarDesdeBucle(void* yo);

  Escritor& escritor_;
  Entorno& entorno_;
  Cursor& cursor_;
  Emisor emisor_;
  Ritmo ritmo_;
  std::vector<std::shared_ptr<interno::TapImpl>> taps_;  // el primero recibe antes
  BanderasEvento banderas_ = 0;
  Traduccion traduccion_;
  Evento publicado_, banderasCambiadas_;
  std::vector<Pendiente> pendientes_;  // anillo
  std::size_t cabeza_ = 0, cuenta_ = 0;
  int despachando_ = 0;  // dentro de una llamada de un tap
  bool vaciando_ = false, programado_ = false;
  std::optional<double> armado_;
  bool armadoSabido_ = false;
};

}  // namespace plataforma::entrada
