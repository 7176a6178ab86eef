// La rama de los botones. Cada pulsación se maneja entera con la acción que tenía al bajar:
//
//   suelto --bajar (acción a guardada)--> pulsado(a) --arrastrar--> pulsado(a)
//   pulsado(a) --soltar--> suelto (guardada = 0)
//
// Acciones 1..3: el evento se reescribe en su sitio como otro botón. 4..12: se hace algo una
// vez al bajar y se tragan todos los eventos de esa pulsación.
#include "agent/botones.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "agent/ajustes.h"
#include "agent/eventos.h"
#include "agent/nombres.h"
#include "plataforma/preferencias.h"
#include "plataforma/registro.h"
#include "plataforma/sistema.h"

namespace agente {

using plataforma::Evento;
using plataforma::TipoEvento;

namespace {

enum Fase { bajar = 0, arrastrar = 1, soltar = 2 };

// Acciones 1, 2 y 3 (filas) por fase (columnas): izquierdo, derecho y central.
constexpr std::int32_t tabla[3][3] = {{1, 6, 2}, {3, 7, 4}, {25, 27, 26}};

plataforma::PorProceso<std::array<std::int32_t, 5>> accionPulsada;

Fase faseDe(TipoEvento t) {
  if (t == plataforma::tipoDerechoAbajo || t == plataforma::tipoOtroAbajo) return bajar;
  if (t == plataforma::tipoDerechoArrastrado || t == plataforma::tipoOtroArrastrado) {
    return arrastrar;
  }
  return soltar;
}

void dobleClic() {
  plataforma::Punto donde = posicionPuntero();
  for (std::int64_t clic = 1; clic <= 2; ++clic) {
    auto abajo = plataforma::crearEventoRaton(plataforma::tipoIzquierdoAbajo, donde,
                                              plataforma::botonIzquierdo);
    auto arriba = plataforma::crearEventoRaton(plataforma::tipoIzquierdoArriba, donde,
                                               plataforma::botonIzquierdo);
    if (!abajo || !arriba) continue;  // este par no sale; el otro sí
    for (Evento* e : {abajo.get(), arriba.get()}) {
      plataforma::ponerCampoEntero(*e, plataforma::campoEstadoClic, clic);
      plataforma::ponerCampoEntero(*e, plataforma::campoDatosUsuario, vadrilo::marcaVadrilo);
    }
    plataforma::publicarEvento(plataforma::LugarTap::sesion, *abajo);
    plataforma::publicarEvento(plataforma::LugarTap::sesion, *arriba);
  }
}

void abrirApp(const char* ruta) {
  if (ruta[0] == 0) return;
  auto url = plataforma::urlDeRuta(ruta, std::strlen(ruta), true);
  if (!url) return;
  int codigo = plataforma::abrirUrl(*url);
  if (codigo != 0) {
    plataforma::registrar(plataforma::Nivel::advertencia, "Vadrilo: no se pudo abrir %s (%d)", ruta,
                          codigo);
  }
}

// Lo que hace una acción 4..12 al bajar el botón, con los ajustes de ese momento.
void ejecutar(std::int32_t accion, const AjustesBoton& b) {
  using namespace vadrilo;
  switch (accion) {
    case accionAtras:
      pulsarTecla(123, plataforma::banderaComando);
      break;  // ⌘← atrás
    case accionAdelante:
      pulsarTecla(124, plataforma::banderaComando);
      break;  // ⌘→ adelante
    case accionExpose:
      avisarDock("com.apple.expose.awake", 32);
      break;
    case accionExposeApp:
      avisarDock("com.apple.expose.front.awake", 33);
      break;
    case accionEscritorio:
      avisarDock("com.apple.showdesktop.awake", 36);
      break;
    case accionDashboard:
      avisarDock("com.apple.dashboard.awake", 62);
      break;
    case accionAtajo:
      if (b.tecla >= 0) pulsarTecla(static_cast<std::uint16_t>(b.tecla & 0xFFFF), b.mods);
      break;
    case accionAbrirApp:
      abrirApp(b.app);
      break;
    case accionDobleClic:
      dobleClic();
      break;
    default:
      break;
  }
}

}  // namespace

Evento* ramaBotones(TipoEvento tipo, Evento* e) {
  std::int64_t boton = plataforma::campoEntero(*e, plataforma::campoNumeroBoton);
  if (boton < 1 || boton > 4) return e;
  Fase fase = faseDe(tipo);
  std::int32_t& guardada = (*accionPulsada)[boton];
  std::int32_t a = fase == bajar ? aj->botones[boton].accion : guardada;
  if (fase == bajar) guardada = a;
  if (fase == soltar) guardada = vadrilo::accionNormal;
  if (a == vadrilo::accionNormal) return e;
  if (a <= vadrilo::accionClicCentral) {
    // Los clics van en el orden de los botones: izquierdo 0, derecho 1, central 2.
    std::int32_t clic = a - vadrilo::accionClicIzquierdo;
    plataforma::ponerTipo(*e, static_cast<TipoEvento>(tabla[clic][fase]));
    plataforma::ponerCampoEntero(*e, plataforma::campoNumeroBoton, clic);
    return e;
  }
  if (fase == bajar) ejecutar(a, aj->botones[boton]);
  return nullptr;
}

void pulsarTecla(std::uint16_t codigo, plataforma::BanderasEvento banderas) {
  auto abajo = plataforma::crearEventoTeclado(codigo, true);
  auto arriba = plataforma::crearEventoTeclado(codigo, false);
  if (!abajo || !arriba) return;
  plataforma::ponerBanderas(*abajo, banderas);
  plataforma::ponerBanderas(*arriba, banderas);
  plataforma::publicarEvento(plataforma::LugarTap::hid, *abajo);
  plataforma::publicarEvento(plataforma::LugarTap::hid, *arriba);
}

namespace {

constexpr const char* dominioAtajos = "com.apple.symbolichotkeys";

// Fallos del atajo y la función del Dock, buscada una sola vez en la vida del agente.
struct Dock {
  std::int32_t buscado = 0;
  plataforma::FuncionAvisoDock f = nullptr;
};
plataforma::PorProceso<Dock> dock;

// Un número que cabe en 32 bits, como lo leería el sistema; si no, nada.
std::optional<std::int32_t> entero32(const plataforma::Valor& v) {
  auto n = v.comoEntero();
  if (!n || *n < INT32_MIN || *n > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(*n);
}

struct Atajo {
  bool activo = true;
  std::int32_t tecla = -1;
  std::int32_t mods = 0;
};

// Lo que dice una entrada del diccionario de atajos, si es un diccionario.
std::optional<Atajo> atajoDe(const plataforma::Valor* entrada) {
  if (entrada == nullptr || !entrada->esDiccionario()) return std::nullopt;
  Atajo a;
  // "enabled" se lee como cualquier booleano de las preferencias. Uno que no es booleano válido
  // (un real, otro texto, un arreglo) no enciende el atajo: se va por el Dock, como apagado.
  if (const auto* activo = entrada->en("enabled")) {
    a.activo = plataforma::booleanoDePreferencia(*activo).value_or(false);
  }
  const plataforma::Valor* valor = entrada->en("value");
  const plataforma::Valor* params = valor != nullptr ? valor->en("parameters") : nullptr;
  const plataforma::Arreglo* lista = params != nullptr ? params->comoArreglo() : nullptr;
  if (lista != nullptr && lista->size() > 2) {
    a.tecla = entero32((*lista)[1]).value_or(-1);
    a.mods = entero32((*lista)[2]).value_or(0);
  }
  return a;
}

// El atajo del usuario para ese número. Se lee su entrada donde está guardada: el diccionario
// entero tiene decenas de atajos y copiarlo costaría cada pulsación.
std::optional<Atajo> leerAtajo(int numero) {
  plataforma::sincronizarApp(dominioAtajos);
  const std::string nombre = std::to_string(numero);
  std::optional<Atajo> a;
  plataforma::mirarValorApp("AppleSymbolicHotKeys", dominioAtajos,
                            [&](const plataforma::Valor* todos) {
                              if (todos != nullptr) a = atajoDe(todos->en(nombre));
                            });
  return a;
}

void alDock(const char* nombre, int atajo) {
  Dock& d = *dock;
  if (++d.buscado == 1) {
    d.f = reinterpret_cast<plataforma::FuncionAvisoDock>(
        plataforma::buscarFuncion("CoreDockSendNotification"));
  }
  if (d.f != nullptr) {
    d.f(nombre, 0);
  } else {
    plataforma::registrar(plataforma::Nivel::advertencia,
                          "Vadrilo: el atajo %d está desactivado y no hay CoreDockSendNotification",
                          atajo);
  }
}

}  // namespace

void avisarDock(const char* nombre, int atajo) {
  std::optional<Atajo> a = leerAtajo(atajo);
  // Un "enabled" ausente cuenta como activo; fuera de 0..127 no hay tecla que pulsar.
  if (a && a->activo && a->tecla >= 0 && a->tecla <= 127) {
    pulsarTecla(static_cast<std::uint16_t>(a->tecla),
                static_cast<plataforma::BanderasEvento>(static_cast<std::int64_t>(a->mods)));
    return;
  }
  alDock(nombre, atajo);
}

}  // namespace agente
