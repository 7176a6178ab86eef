// El camino leer → traducir → escribir no reserva memoria por evento tras calentar: marcos de
// todas las clases por un tap que hace lo que el agente (reescribe, traga, publica un doble clic,
// una tecla y la rueda suave), con el ritmo en marcha, contados con el operador new de este
// programa sustituido por uno que cuenta. También el almacén de registros de los eventos.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "entrada/motor.h"
#include "entrada_ayudas.h"

namespace {
std::atomic<std::uint64_t> reservas{0};
}

// GCC toma los free de abajo por parejas mal hechas con estos new: es la sustitución global.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
  ++reservas;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t n, std::align_val_t a) {
  ++reservas;
  const auto alineado = static_cast<std::size_t>(a);
  const std::size_t tamano = (n + alineado - 1) / alineado * alineado;
  if (void* p = std::aligned_alloc(alineado, tamano ? tamano : alineado)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}

namespace pruebas_entrada {
namespace {

constexpr std::int64_t marca = 0x56445237;

template <class F>
std::uint64_t reservasDe(F&& f) {
  const std::uint64_t antes = reservas.load();
  f();
  return reservas.load() - antes;
}

// Cuentan sin guardar nada: lo que apuntan las pruebas reservaría.
class EscritorQueCuenta final : public Escritor {
 public:
  void escribir(const Marco& m) override {
    ++marcos;
    eventos += m.n;
  }
  std::uint64_t marcos = 0, eventos = 0;
};

class EntornoQueNoReserva final : public Entorno {
 public:
  double ahora() override { return hora; }
  void armarRitmo(std::optional<double> fecha) override { armado = fecha; }
  void alAcabarLlamada(void (*f)(void*), void* datos) override {
    funcion = f;
    datos_ = datos;
  }
  void correrPendiente() {
    if (funcion == nullptr) return;
    auto f = funcion;
    funcion = nullptr;
    f(datos_);
  }
  double hora = 100;
  std::optional<double> armado;

 private:
  void (*funcion)(void*) = nullptr;
  void* datos_ = nullptr;
};

class ConTapDelAgente : public ::testing::Test {
 protected:
  void SetUp() override {
    tap->mascara = 0x0E4010F8;
    tap->alPasar = &alPasar;
    tap->usuario = this;
    tap->enBucle = true;
    motor.agregarTap(tap, true);
  }

  static Evento* alPasar(ProxyTap, TipoEvento tipo, Evento* e, void* yo) {
    auto& p = *static_cast<ConTapDelAgente*>(yo);
    if (e->campos[campoDatosUsuario] == marca) return e;
    switch (tipo) {
      case tipoMovido:
        e->campos[campoDeltaX] = e->campos[campoDeltaX] * 3 / 2;  // la curva
        return e;
      case tipoOtroAbajo:
        // El doble clic: cuatro eventos publicados.
        for (TipoEvento t :
             {tipoIzquierdoAbajo, tipoIzquierdoArriba, tipoIzquierdoAbajo, tipoIzquierdoArriba}) {
          p.publicado = Evento{};
          p.publicado.tipo = t;
          p.publicado.campos[campoDatosUsuario] = marca;
          p.motor.publicar(p.publicado);
        }
        return nullptr;
      case tipoDerechoAbajo:
        // ⌘← por el teclado virtual.
        for (TipoEvento t : {tipoTeclaAbajo, tipoTeclaArriba}) {
          p.publicado = Evento{};
          p.publicado.tipo = t;
          p.publicado.banderas = 0x100000;
          p.publicado.campos[campoCodigoTecla] = 123;
          p.motor.publicar(p.publicado);
        }
        return nullptr;
      case tipoRueda:
        if (e->campos[campoRuedaContinua] != 0) return e;
        // El modo suave: se traga la muesca y se paga en píxeles.
        p.publicado = Evento{};
        p.publicado.tipo = tipoRueda;
        p.publicado.campos[campoRuedaContinua] = 1;
        p.publicado.campos[campoRuedaPuntos1] = 16;
        p.publicado.campos[campoDatosUsuario] = marca;
        p.motor.publicar(p.publicado);
        return nullptr;
      default:
        return tipo == tipoOtroArriba || tipo == tipoDerechoArriba ? nullptr : e;
    }
  }

  // Evento a evento, como de libevdev: los marcos los junta el ensamblador.
  void meter(const std::vector<input_event>& eventos) {
    for (const input_event& e : eventos) {
      if (ens.meter(e)) motor.alMarco(raton, ens.datos(), ens.cuantos());
    }
  }

  // Una vuelta: todos los caminos, el ritmo vencido y lo publicado desde "un reloj".
  void vuelta(int i) {
    meter(*marcos[static_cast<std::size_t>(i) % std::size(marcos)]);
    motor.ponerModificadores(i % 2 == 0 ? 0x100000 : 0);
    // Un tic del animador, desde su reloj: un píxel de rueda.
    tic.tipo = tipoRueda;
    tic.campos[campoRuedaContinua] = 1;
    tic.campos[campoRuedaPuntos1] = 1;
    tic.campos[campoDatosUsuario] = marca;
    motor.publicar(tic);
    entorno.correrPendiente();
    while (entorno.armado) {
      entorno.hora = *entorno.armado;
      motor.alVencerRitmo();
    }
    entorno.hora += 0.01;
  }

  EntornoQueNoReserva entorno;
  EscritorQueCuenta escritor;
  Cursor cursor{{Rect{{0, 0}, {1920, 1080}}}};
  Motor motor{escritor, entorno, cursor};
  EstadoRaton raton;
  Ensamblador ens;
  std::shared_ptr<interno::TapImpl> tap = std::make_shared<interno::TapImpl>();
  Evento publicado, tic;

  const std::vector<input_event> mover{ev(EV_REL, REL_X, 3), ev(EV_REL, REL_Y, -2), syn()};
  const std::vector<input_event> arrastrar{
      ev(EV_KEY, BTN_LEFT, 1), syn(), ev(EV_REL, REL_X, 1), syn(), ev(EV_KEY, BTN_LEFT, 0), syn()};
  const std::vector<input_event> lateral{ev(EV_KEY, BTN_SIDE, 1), syn(), ev(EV_KEY, BTN_SIDE, 0),
                                         syn()};
  const std::vector<input_event> derecho{ev(EV_KEY, BTN_RIGHT, 1), syn(), ev(EV_KEY, BTN_RIGHT, 0),
                                         syn()};
  const std::vector<input_event> muesca{ev(EV_REL, REL_WHEEL_HI_RES, 120), ev(EV_REL, REL_WHEEL, 1),
                                        syn()};
  const std::vector<input_event> fraccion{ev(EV_REL, REL_HWHEEL_HI_RES, 15), syn()};
  const std::vector<input_event> combinado{ev(EV_KEY, KEY_VOLUMEUP, 1), ev(EV_REL, REL_DIAL, 1),
                                           syn(), ev(EV_KEY, KEY_VOLUMEUP, 0), syn()};
  const std::vector<input_event>* marcos[7] = {&mover,  &arrastrar, &lateral,  &derecho,
                                               &muesca, &fraccion,  &combinado};
};

TEST(Reservas, LaCuentaVeLasReservas) {
  std::vector<int> v;
  EXPECT_EQ(reservasDe([&] { v.reserve(10); }), 1u);
}

TEST_F(ConTapDelAgente, NadaReservaPorEvento) {
  for (int i = 0; i < 140; ++i) vuelta(i);
  const std::uint64_t antes = escritor.marcos;
  EXPECT_EQ(reservasDe([&] {
              for (int i = 0; i < 70; ++i) vuelta(i);
            }),
            0u);
  // Y salió de todo: lo contado no es un camino vacío.
  EXPECT_GT(escritor.marcos - antes, 70u * 2);
}

// Los registros de los eventos que crea y suelta un programa se reutilizan.
TEST(Reservas, ElAlmacenDeEventosReutiliza) {
  auto ciclo = [] {
    for (int i = 0; i < 20; ++i) {
      EventoPropio a = crearEvento();
      EventoPropio b = crearEventoRuedaPixeles(3, -2);
      EventoPropio c = copiarEvento(*b);
      EventoPropio d = crearEventoRaton(tipoIzquierdoAbajo, Punto{1, 2}, 0);
      EventoPropio e = crearEventoTeclado(40, true);
      publicarEvento(LugarTap::sesion, *c);  // sin dispositivos virtuales: a ninguna parte
    }
  };
  ciclo();
  EXPECT_EQ(reservasDe(ciclo), 0u);
}

}  // namespace
}  // namespace pruebas_entrada
