// Ningún evento del ratón reserva memoria en el agente: la llamada del tap por cada camino y el
// tic del animador, contados con el operador new sustituido. Se llama a la función del agente
// dentro de su proceso, como haría el servidor de ventanas, y sólo se cuenta esa llamada: lo que
// el mundo anota al entregar queda fuera. Donde el agente crea o copia eventos, el almacén de
// la plataforma reutiliza los soltados: tras calentar, tampoco reserva.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "agent/despacho.h"
#include "agent/nombres.h"
#include "agent/suave.h"
#include "reservas/cuenta.h"
#include "soporte/ayudas.h"
#include "soporte/preferencias_realistas.h"

namespace {

using namespace plataforma;
using pruebas::ConMundo;
using pruebas::reservasDe;
using pruebas::Valor;

// Calentar llena el almacén de eventos, la cola del servidor, la agenda y lo que anota el mundo;
// después se cuentan menos vueltas que esas, para que nada de ello tenga que crecer. Múltiplos
// de tres: los botones van por bajar, arrastrar y soltar.
constexpr int vueltasCalentar = 240;
constexpr int vueltasContadas = 120;

TEST(Reservas, LaCuentaVeLasReservas) {
  std::vector<std::string> guardadas;
  guardadas.reserve(1);
  // Si el operador sustituido no estuviera en el programa, todo lo de abajo daría cero.
  EXPECT_EQ(reservasDe([&] { guardadas.emplace_back(100, 'x'); }), 1u);
}

// ---------------------------------------------------------------------------------------------
// La llamada del tap, camino a camino.

struct CasoEvento {
  const char* nombre;
  sim::Sistema sistema;
  std::vector<pruebas::Clave> claves;
  void (*preparar)(Evento& e, int vuelta);  // el evento que llega en esa vuelta
  bool tragado;
  // Lo que muestra que se tomó ese camino, tras las vueltas contadas (con su último evento).
  void (*efecto)(sim::Mundo& m, int agente, const Evento& ultimo);
  // Entradas del diccionario de teclas rápidas del sistema que se guardan antes (0: ninguna).
  int atajos = 0;
};

void muesca(Evento& e, int) {
  ponerTipo(e, tipoRueda);
  ponerCampoEntero(e, campoRuedaDelta1, 1);
  ponerCampoEntero(e, campoRuedaFijo1, 65536);
  ponerCampoEntero(e, campoRuedaPuntos1, 10);
  ponerCampoEntero(e, campoDatosUsuario, 0);
}

void muescaPropia(Evento& e, int vuelta) {
  muesca(e, vuelta);
  ponerCampoEntero(e, campoDatosUsuario, vadrilo::marcaVadrilo);
}

// El cuarto botón (número 3): bajar, arrastrar y soltar, una y otra vez.
void botonOtro(Evento& e, int vuelta) {
  const TipoEvento fases[] = {tipoOtroAbajo, tipoOtroArrastrado, tipoOtroArriba};
  ponerTipo(e, fases[vuelta % 3]);
  ponerCampoEntero(e, campoNumeroBoton, 3);
}

// Un vaivén de velocidades, por encima y por debajo del umbral de la curva.
void movimiento(Evento& e, int vuelta) {
  const std::int64_t d = vuelta % 7 - 3;
  ponerTipo(e, tipoMovido);
  ponerCampoEntero(e, campoDeltaX, d * 2);
  ponerCampoEntero(e, campoDeltaY, -d);
  ponerUbicacion(e, Punto{700, 450});
}

void soloMayusculas(Evento& e, int) {
  ponerTipo(e, tipoBanderasCambiadas);
  ponerBanderas(e, banderaMayusculas);
}

void invertida(sim::Mundo&, int, const Evento& e) {
  EXPECT_EQ(campoEntero(e, campoRuedaDelta1), -1);
}

void tresLineas(sim::Mundo&, int, const Evento& e) {
  EXPECT_EQ(campoEntero(e, campoRuedaDelta1), 3);
}

void pendiente(sim::Mundo& m, int agente, const Evento&) {
  m.en(agente, [] { EXPECT_GT(agente::suave->pendienteV, 0); });
}

void nadaPendiente(sim::Mundo& m, int agente, const Evento& e) {
  EXPECT_EQ(campoEntero(e, campoRuedaDelta1), 1);
  m.en(agente, [] { EXPECT_EQ(agente::suave->pendienteV, 0); });
}

void comoIzquierdo(sim::Mundo&, int, const Evento& e) {
  EXPECT_EQ(tipoDe(e), tipoIzquierdoArriba);
  EXPECT_EQ(campoEntero(e, campoNumeroBoton), 0);
}

void sinCambio(sim::Mundo&, int, const Evento& e) {
  EXPECT_EQ(tipoDe(e), tipoOtroArriba);
  EXPECT_EQ(campoEntero(e, campoNumeroBoton), 3);
}

// Lo publicado por el agente llega a las aplicaciones una vez que el mundo corre.
void publica(TipoEvento tipo, std::size_t porPulsacion, sim::Mundo& m) {
  m.asentar();
  std::size_t n = 0;
  for (const auto& e : m.entregados()) n += e.tipo == tipo;
  EXPECT_EQ(n, porPulsacion * vueltasContadas / 3);
}

void teclas(sim::Mundo& m, int, const Evento&) {
  publica(tipoTeclaAbajo, 1, m);
}

void dobleClic(sim::Mundo& m, int, const Evento&) {
  publica(tipoIzquierdoAbajo, 2, m);
}

void conSaltos(sim::Mundo& m, int, const Evento&) {
  EXPECT_FALSE(m.saltos().empty());
}

void sinSaltos(sim::Mundo& m, int, const Evento&) {
  EXPECT_TRUE(m.saltos().empty());
}

void nada(sim::Mundo&, int, const Evento&) {}

void guardarAtajos(ConMundo& w, int entradas) {
  w.mundo.en(w.panel, [&] {
    ponerValorApp("AppleSymbolicHotKeys", Valor::diccionario(pruebas::atajosRealistas(entradas)),
                  "com.apple.symbolichotkeys");
    sincronizarApp("com.apple.symbolichotkeys");
  });
}

std::vector<CasoEvento> casosEvento() {
  const auto leopardo = sim::Sistema::leopard;
  const auto tigre = sim::Sistema::tiger;
  const auto entero = [](std::int64_t n) { return std::optional<Valor>(Valor::entero(n)); };
  const auto si = std::optional<Valor>(Valor::booleano(true));
  return {
      {"ruedaModo0",
       leopardo,
       {{"ModoRueda", entero(0)}, {"InvertirVertical", si}},
       muesca,
       false,
       invertida},
      {"ruedaModo1", leopardo, {{"ModoRueda", entero(1)}}, muesca, false, tresLineas},
      {"ruedaModo2", leopardo, {{"ModoRueda", entero(2)}}, muesca, true, pendiente},
      // En 10.4 cada muesca se copia como plantilla de las líneas que publicará el animador.
      {"ruedaModo2En104", tigre, {{"ModoRueda", entero(2)}}, muesca, true, pendiente},
      {"propioPasaSinTocar",
       leopardo,
       {{"ModoRueda", entero(2)}},
       muescaPropia,
       false,
       nadaPendiente},
      {"botonSinReescribir", leopardo, {}, botonOtro, false, sinCambio},
      {"botonReescrito", leopardo, {{"Boton3Accion", entero(1)}}, botonOtro, false, comoIzquierdo},
      // Crean y publican eventos: dos de teclado, o dos clics de dos eventos cada uno.
      {"botonAtras", leopardo, {{"Boton3Accion", entero(4)}}, botonOtro, true, teclas},
      {"botonDobleClic", leopardo, {{"Boton3Accion", entero(12)}}, botonOtro, true, dobleClic},
      // Exposé con su atajo encendido: se lee una entrada de un diccionario de muchas; el coste
      // no depende de cuántas haya.
      {"botonExposeConPocosAtajos",
       leopardo,
       {{"Boton3Accion", entero(vadrilo::accionExpose)}},
       botonOtro,
       true,
       teclas,
       40},
      {"botonExposeConMuchosAtajos",
       leopardo,
       {{"Boton3Accion", entero(vadrilo::accionExpose)}},
       botonOtro,
       true,
       teclas,
       400},
      {"movimientoSinCurva", leopardo, {}, movimiento, false, sinSaltos},
      {"movimientoConCurva", leopardo, {{"CurvaPropia", si}}, movimiento, false, conSaltos},
      {"modificadoresSinAcorde", leopardo, {{"CurvaPropia", si}}, soloMayusculas, false, nada},
  };
}

void PrintTo(const CasoEvento& c, std::ostream* os) {
  *os << c.nombre;
}

class ReservasTap : public ::testing::TestWithParam<CasoEvento> {};

TEST_P(ReservasTap, LaLlamadaDelTapNoReservaTrasCalentar) {
  const CasoEvento& c = GetParam();
  ConMundo w(sim::Opciones{.sistema = c.sistema});
  w.guardar(c.claves);
  if (c.atajos > 0) guardarAtajos(w, c.atajos);
  const int agente = w.iniciarAgente();
  EventoPropio ev;
  int distintos = 0;  // llamadas que no devolvieron lo esperado
  auto llamar = [&](int vuelta) {
    c.preparar(*ev, vuelta);
    Evento* r = agente::alPasar(ProxyTap{}, tipoDe(*ev), ev.get(), nullptr);
    distintos += r != (c.tragado ? nullptr : ev.get());
  };
  w.mundo.en(agente, [&] {
    ev = crearEvento();
    for (int i = 0; i < vueltasCalentar; ++i) llamar(i);
  });
  w.mundo.asentar();
  w.mundo.olvidarAnotaciones();
  std::uint64_t reservas = 0;
  w.mundo.en(agente, [&] {
    reservas = reservasDe([&] {
      for (int i = 0; i < vueltasContadas; ++i) llamar(i);
    });
  });
  EXPECT_EQ(reservas, 0u);
  EXPECT_EQ(distintos, 0);
  c.efecto(w.mundo, agente, *ev);
  w.mundo.en(agente, [&] { ev.reset(); });
}

INSTANTIATE_TEST_SUITE_P(Caminos, ReservasTap, ::testing::ValuesIn(casosEvento()),
                         [](const auto& caso) { return std::string(caso.param.nombre); });

// ---------------------------------------------------------------------------------------------
// El tic del animador: en 10.5 crea un evento de píxeles; en 10.4 copia la plantilla de la
// última muesca. Los dos publican un evento por tic.

struct CasoTic {
  const char* nombre;
  sim::Sistema sistema;
};

void PrintTo(const CasoTic& c, std::ostream* os) {
  *os << c.nombre;
}

class ReservasTic : public ::testing::TestWithParam<CasoTic> {};

TEST_P(ReservasTic, ElTicDelAnimadorNoReservaTrasCalentar) {
  ConMundo w(sim::Opciones{.sistema = GetParam().sistema});
  w.guardar({{"ModoRueda", Valor::entero(2)}});
  const int agente = w.iniciarAgente();
  auto tic = [] {
    // Siempre algo pendiente: cada tic paga una parte y la publica.
    agente::suave->pendienteV = 600;
    agente::ticSuave(nullptr, nullptr);
  };
  w.mundo.en(agente, [&] {
    EventoPropio ev = crearEvento();
    muesca(*ev, 0);
    agente::alPasar(ProxyTap{}, tipoRueda, ev.get(), nullptr);  // deja la plantilla en 10.4
    for (int i = 0; i < vueltasCalentar; ++i) tic();
  });
  w.mundo.asentar();
  w.mundo.olvidarAnotaciones();
  std::uint64_t reservas = 0;
  w.mundo.en(agente, [&] {
    reservas = reservasDe([&] {
      for (int i = 0; i < vueltasContadas; ++i) tic();
    });
  });
  EXPECT_EQ(reservas, 0u);
  w.mundo.asentar();
  ASSERT_EQ(w.mundo.entregados().size(), static_cast<std::size_t>(vueltasContadas));
  for (const auto& e : w.mundo.entregados()) {
    EXPECT_EQ(e.tipo, tipoRueda);
    EXPECT_EQ(e.campo(campoDatosUsuario), vadrilo::marcaVadrilo);
  }
}

INSTANTIATE_TEST_SUITE_P(Sistemas, ReservasTic,
                         ::testing::Values(CasoTic{"en105", sim::Sistema::leopard},
                                           CasoTic{"en104", sim::Sistema::tiger}),
                         [](const auto& caso) { return std::string(caso.param.nombre); });

// ---------------------------------------------------------------------------------------------
// Sincronizar sin cambios, ni propios ni ajenos: ni lee ni escribe el archivo, y tampoco reserva
// (la ruta del archivo se hace una vez por dominio; el dominio se busca sin copiar su nombre).

struct CasoSincronizar {
  const char* nombre;
  std::string_view app;
  bool conArchivo;  // si el dominio tiene archivo en disco
};

void PrintTo(const CasoSincronizar& c, std::ostream* os) {
  *os << c.nombre;
}

class ReservasSincronizar : public ::testing::TestWithParam<CasoSincronizar> {};

TEST_P(ReservasSincronizar, SinCambiosNoLeeNiEscribeNiReserva) {
  const CasoSincronizar& c = GetParam();
  ConMundo w;
  const int pid = w.panel;
  auto sincronizarTodo = [&] {
    sincronizarApp(c.app);  // sus dos hosts
    sincronizar(cualquierAplicacion, Host::cualquiera);
  };
  w.mundo.en(pid, [&] {
    if (c.conArchivo) {
      ponerValorApp("Clave", Valor::entero(1), c.app);
      ponerValor("Clave", Valor::entero(2), c.app, Host::actual);
    }
    // Cargados los tres dominios, que es cuando sincronizar mira si el archivo cambió.
    copiarValorApp("Clave", c.app);
    for (int i = 0; i < 3; ++i) sincronizarTodo();
  });
  const auto antes = w.mundo.cuentasPreferencias(pid);
  std::uint64_t reservas = 0;
  w.mundo.en(pid, [&] {
    reservas = reservasDe([&] {
      for (int i = 0; i < vueltasContadas; ++i) sincronizarTodo();
    });
  });
  const auto despues = w.mundo.cuentasPreferencias(pid);
  EXPECT_EQ(reservas, 0u);
  EXPECT_EQ(despues.lecturas, antes.lecturas);
  EXPECT_EQ(despues.escrituras, antes.escrituras);
  // Y el archivo se sigue mirando: uno cambiado por otro proceso se lee en la siguiente.
  const int otro = w.mundo.crearProceso("Otro");
  w.mundo.en(otro, [&] {
    ponerValorApp("Clave", Valor::entero(3), c.app);
    sincronizarApp(c.app);
  });
  w.mundo.en(pid, [&] { sincronizarTodo(); });
  EXPECT_EQ(w.mundo.cuentasPreferencias(pid).lecturas, despues.lecturas + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Dominios, ReservasSincronizar,
    ::testing::Values(
        // Nombres de más de 15 letras: una copia del nombre no cabría en la cadena misma.
        CasoSincronizar{"aplicacionConArchivos", vadrilo::dominioApp, true},
        CasoSincronizar{"aplicacionSinArchivos", "com.apple.symbolichotkeys", false},
        CasoSincronizar{"globalConArchivo", cualquierAplicacion, true}),
    [](const auto& caso) { return std::string(caso.param.nombre); });

}  // namespace
