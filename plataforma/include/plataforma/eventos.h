// Servicios de eventos de entrada: el registro de un evento, su creación y envío, el tap de
// eventos de la sesión, el puntero y las pantallas. Tipos, campos y banderas llevan los
// valores públicos de Mac OS X.
#pragma once

#include <cstdint>
#include <memory>

#include "plataforma/bucle.h"

namespace plataforma {

using TipoEvento = std::uint32_t;
using CampoEvento = std::uint32_t;
using BanderasEvento = std::uint64_t;

struct Punto {
  float x = 0;
  float y = 0;
  friend bool operator==(const Punto&, const Punto&) = default;
};

// Tipos de evento.
inline constexpr TipoEvento tipoNulo = 0;
inline constexpr TipoEvento tipoIzquierdoAbajo = 1;
inline constexpr TipoEvento tipoIzquierdoArriba = 2;
inline constexpr TipoEvento tipoDerechoAbajo = 3;
inline constexpr TipoEvento tipoDerechoArriba = 4;
inline constexpr TipoEvento tipoMovido = 5;
inline constexpr TipoEvento tipoIzquierdoArrastrado = 6;
inline constexpr TipoEvento tipoDerechoArrastrado = 7;
inline constexpr TipoEvento tipoTeclaAbajo = 10;
inline constexpr TipoEvento tipoTeclaArriba = 11;
inline constexpr TipoEvento tipoBanderasCambiadas = 12;
inline constexpr TipoEvento tipoRueda = 22;
inline constexpr TipoEvento tipoOtroAbajo = 25;
inline constexpr TipoEvento tipoOtroArriba = 26;
inline constexpr TipoEvento tipoOtroArrastrado = 27;
inline constexpr TipoEvento tipoTapDesactivadoPorTiempo = 0xFFFFFFFE;
inline constexpr TipoEvento tipoTapDesactivadoPorUsuario = 0xFFFFFFFF;

// Campos enteros.
inline constexpr CampoEvento campoEstadoClic = 1;
inline constexpr CampoEvento campoNumeroBoton = 3;
inline constexpr CampoEvento campoDeltaX = 4;
inline constexpr CampoEvento campoDeltaY = 5;
inline constexpr CampoEvento campoCodigoTecla = 9;
inline constexpr CampoEvento campoRuedaDelta1 = 11;
inline constexpr CampoEvento campoRuedaDelta2 = 12;
inline constexpr CampoEvento campoRuedaDelta3 = 13;
inline constexpr CampoEvento campoDatosUsuario = 42;
inline constexpr CampoEvento campoRuedaContinua = 88;
inline constexpr CampoEvento campoRuedaFijo1 = 93;
inline constexpr CampoEvento campoRuedaFijo2 = 94;
inline constexpr CampoEvento campoRuedaFijo3 = 95;
inline constexpr CampoEvento campoRuedaPuntos1 = 96;
inline constexpr CampoEvento campoRuedaPuntos2 = 97;
inline constexpr CampoEvento campoRuedaPuntos3 = 98;
inline constexpr CampoEvento numeroDeCampos = 128;

// Banderas de modificadores.
inline constexpr BanderasEvento banderaBloqMayus = 0x10000;
inline constexpr BanderasEvento banderaMayusculas = 0x20000;
inline constexpr BanderasEvento banderaControl = 0x40000;
inline constexpr BanderasEvento banderaOpcion = 0x80000;
inline constexpr BanderasEvento banderaComando = 0x100000;

inline constexpr int botonIzquierdo = 0;

// Un evento. Sólo se maneja por puntero o por EventoPropio; lo crea y lo guarda la plataforma.
class Evento;

// Un evento creado o copiado por quien llama; se suelta al destruirse.
class EventoPropio {
 public:
  EventoPropio() = default;
  explicit EventoPropio(Evento* e) : e_(e) {}
  EventoPropio(EventoPropio&& o) noexcept : e_(o.e_) { o.e_ = nullptr; }
  EventoPropio& operator=(EventoPropio&& o) noexcept;
  EventoPropio(const EventoPropio&) = delete;
  EventoPropio& operator=(const EventoPropio&) = delete;
  ~EventoPropio();

  explicit operator bool() const { return e_ != nullptr; }
  Evento* get() const { return e_; }
  Evento& operator*() const { return *e_; }
  void reset();

 private:
  Evento* e_ = nullptr;
};

// Un evento vacío en la posición actual del puntero.
EventoPropio crearEvento();
EventoPropio copiarEvento(const Evento& e);
EventoPropio crearEventoRaton(TipoEvento tipo, Punto donde, int boton);
EventoPropio crearEventoTeclado(std::uint16_t codigoTecla, bool abajo);
// Evento de rueda en píxeles con dos ruedas (1 vertical, 2 horizontal). Sólo donde existen
// (hayRuedaEnPixeles); donde no, no se crea nada.
EventoPropio crearEventoRuedaPixeles(std::int32_t vertical, std::int32_t horizontal);
bool hayRuedaEnPixeles();

TipoEvento tipoDe(const Evento& e);
void ponerTipo(Evento& e, TipoEvento tipo);
std::int64_t campoEntero(const Evento& e, CampoEvento campo);  // un campo nunca puesto lee 0
void ponerCampoEntero(Evento& e, CampoEvento campo, std::int64_t valor);
BanderasEvento banderasDe(const Evento& e);
void ponerBanderas(Evento& e, BanderasEvento banderas);
Punto ubicacionDe(const Evento& e);
void ponerUbicacion(Evento& e, Punto p);

enum class LugarTap { hid, sesion };
// Envía una copia del evento; el que llama conserva el suyo.
void publicarEvento(LugarTap lugar, const Evento& e);

// Pantallas, en coordenadas globales: el origen arriba a la izquierda de la principal, la y
// crece hacia abajo.
using IdPantalla = std::uint32_t;
struct Tamano {
  float ancho = 0;
  float alto = 0;
};
struct Rect {
  Punto origen;
  Tamano tamano;
};
// Las pantallas que contienen el punto, hasta max; devuelve cuántas (0 si ninguna).
std::uint32_t pantallasEnPunto(Punto p, std::uint32_t max, IdPantalla* ids);
IdPantalla pantallaPrincipal();
Rect limitesPantalla(IdPantalla id);
// Lleva el cursor a un punto sin publicar ningún evento.
void moverCursorA(Punto p);

// Intervalo durante el que se suprimen los eventos locales del ratón tras mover el cursor.
void ponerIntervaloSupresion(double segundos);

// El tap de eventos.
enum class Colocacion { alPrincipio, alFinal };
enum class OpcionTap { filtroActivo, soloEscucha };
struct ProxyTap {
  const void* tap = nullptr;
};
// Devuelve el evento recibido (cambiado o no) para dejarlo pasar, o nulo para tragarlo.
using AlPasar = Evento* (*)(ProxyTap proxy, TipoEvento tipo, Evento* evento, void* usuario);

namespace interno {
class TapImpl;
}

class Tap {
 public:
  Tap() = default;
  explicit operator bool() const { return impl_ != nullptr; }
  void habilitar(bool si) const;
  bool habilitado() const;
  // La fuente de bucle por la que llegan los eventos al proceso.
  FuenteBucle crearFuente() const;

 private:
  friend class interno::TapImpl;
  friend Tap crearTap(LugarTap, Colocacion, OpcionTap, std::uint64_t, AlPasar, void*);
  explicit Tap(std::shared_ptr<interno::TapImpl> impl) : impl_(std::move(impl)) {}
  std::shared_ptr<interno::TapImpl> impl_;
};

// Vacío cuando el proceso no tiene permiso de acceso para dispositivos de ayuda.
Tap crearTap(LugarTap lugar, Colocacion colocacion, OpcionTap opcion, std::uint64_t mascara,
             AlPasar alPasar, void* usuario);

}  // namespace plataforma
