// La cadena entera en un núcleo de verdad: un ratón virtual por uinput, udev que lo marca como
// ratón y libinput que recibe lo que escribe como lo verían las aplicaciones. Corre dentro del
// invitado de linux/vm (correr.py): en esta máquina no hay /dev/uinput.
//
// Las pruebas SinPermiso son para un invitado en que ana corre sin la regla de udev ni bus.
#include <dirent.h>
#include <gtest/gtest.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "espera_udev.h"
#include "lector_evdev.h"
#include "lector_libinput.h"
#include "raton_virtual.h"

namespace prueba_linux {
namespace {

using namespace std::chrono_literals;

class RatonVirtual : public ::testing::Test {
 protected:
  void SetUp() override {
    int error = 0;
    raton_ =
        DispositivoUinput::crear(DescripcionDispositivo::raton("Vadrilo raton de prueba"), &error);
    ASSERT_NE(raton_, nullptr) << "uinput: " << std::strerror(error);
    auto p = esperarUdev(raton_->rutaSysEvento());
    ASSERT_TRUE(p) << "udev no trató " << raton_->rutaSysEvento() << " a tiempo";
    propiedades_ = *p;
  }

  std::unique_ptr<DispositivoUinput> raton_;
  PropiedadesUdev propiedades_;
};

TEST_F(RatonVirtual, UdevLoMarcaComoRatonYNoComoTeclado) {
  EXPECT_EQ(propiedades_["ID_INPUT"], "1");
  EXPECT_EQ(propiedades_["ID_INPUT_MOUSE"], "1");
  EXPECT_EQ(propiedades_.count("ID_INPUT_KEYBOARD"), 0u);
}

TEST_F(RatonVirtual, EvdevEntregaLaTramaTalCual) {
  int error = 0;
  auto lector = LectorEvdev::abrir(raton_->nodo(), &error);
  ASSERT_NE(lector, nullptr) << raton_->nodo() << ": " << std::strerror(error);
  ASSERT_EQ(raton_->escribirTrama({{EV_REL, REL_X, 7}, {EV_REL, REL_Y, -3}}), 0);
  auto trama = lector->trama();
  ASSERT_EQ(trama.size(), 2u);
  EXPECT_EQ(trama[0].type, EV_REL);
  EXPECT_EQ(trama[0].code, REL_X);
  EXPECT_EQ(trama[0].value, 7);
  EXPECT_EQ(trama[1].code, REL_Y);
  EXPECT_EQ(trama[1].value, -3);
  EXPECT_FALSE(lector->perdioEventos());
}

TEST_F(RatonVirtual, UnSegundoAgarreDaEbusyHastaQueElPrimeroCierra) {
  auto primero = LectorEvdev::abrir(raton_->nodo());
  auto segundo = LectorEvdev::abrir(raton_->nodo());
  ASSERT_NE(primero, nullptr);
  ASSERT_NE(segundo, nullptr);
  ASSERT_EQ(primero->agarrar(), 0);
  EXPECT_EQ(segundo->agarrar(), EBUSY);
  // Con el agarre, el otro lector no recibe nada. El núcleo reparte cada evento a todos sus
  // lectores a la vez: lo que el primero ya tiene, el segundo lo tendría ya en su cola.
  ASSERT_EQ(raton_->escribirTrama({{EV_REL, REL_X, 1}}), 0);
  EXPECT_EQ(primero->trama().size(), 1u);
  EXPECT_TRUE(segundo->trama(0ms).empty());
  primero.reset();
  EXPECT_EQ(segundo->agarrar(), 0);
}

// El ratón, ya en un contexto de libinput y con su alta leída.
class RatonEnLibinput : public RatonVirtual {
 protected:
  void SetUp() override {
    RatonVirtual::SetUp();
    if (HasFatalFailure()) return;
    lector_ = LectorLibinput::crear();
    ASSERT_NE(lector_, nullptr);
    ASSERT_TRUE(lector_->agregar(raton_->nodo())) << "libinput no acepta " << raton_->nodo();
    ASSERT_TRUE(lector_->esperar(LIBINPUT_EVENT_DEVICE_ADDED));
  }

  // El siguiente evento del tipo dado; si no llega, el fallo dice qué llegó en su lugar.
  EventoLibinput esperar(libinput_event_type tipo) {
    auto e = lector_->esperar(tipo);
    if (!e) {
      std::string llegados;
      for (const auto& p : lector_->pasados()) llegados += "\n  " + describir(p);
      ADD_FAILURE() << "no llegó un evento de tipo " << tipo << "; llegaron:" << llegados;
      return {};
    }
    return *e;
  }

  std::unique_ptr<LectorLibinput> lector_;
};

TEST_F(RatonEnLibinput, ElMovimientoLlegaConSusValoresSinAcelerar) {
  ASSERT_EQ(raton_->escribirTrama({{EV_REL, REL_X, 10}, {EV_REL, REL_Y, -5}}), 0);
  auto e = esperar(LIBINPUT_EVENT_POINTER_MOTION);
  EXPECT_EQ(e.dxCrudo, 10.0);
  EXPECT_EQ(e.dyCrudo, -5.0);
  // La aceleración de libinput cambia el tamaño, nunca el sentido.
  EXPECT_GT(e.dx, 0.0);
  EXPECT_LT(e.dy, 0.0);
}

TEST_F(RatonEnLibinput, UnClicConCuarentaMsEntrePulsarYSoltarLlegaEntero) {
  auto pulsado = Reloj::now();
  ASSERT_EQ(raton_->escribirTrama({{EV_KEY, BTN_LEFT, 1}}), 0);
  auto p = esperar(LIBINPUT_EVENT_POINTER_BUTTON);
  EXPECT_EQ(p.boton, static_cast<std::uint32_t>(BTN_LEFT));
  EXPECT_TRUE(p.pulsado);
  // El antirrebote de libinput retiene una suelta a menos de 25 ms de su pulsación: el clic de
  // una persona dura más.
  std::this_thread::sleep_until(pulsado + 40ms);
  ASSERT_EQ(raton_->escribirTrama({{EV_KEY, BTN_LEFT, 0}}), 0);
  auto s = esperar(LIBINPUT_EVENT_POINTER_BUTTON);
  EXPECT_EQ(s.boton, static_cast<std::uint32_t>(BTN_LEFT));
  EXPECT_FALSE(s.pulsado);
}

struct CasoRueda {
  const char* nombre;
  std::uint16_t altaResolucion, clasico;
  std::int32_t muesca;          // +1 arriba o a la derecha en evdev
  double vertical, horizontal;  // lo que da libinput en v120
};

// Una muesca como la escribe quien emula un ratón: 120 en el eje fino y ±1 en el clásico, en la
// misma trama y el fino primero (si el clásico llega antes, libinput cuenta los dos para siempre).
class RuedaEnLibinput : public RatonEnLibinput, public ::testing::WithParamInterface<CasoRueda> {};

TEST_P(RuedaEnLibinput, UnaMuescaLlegaComoCientoVeinteConSuSigno) {
  const CasoRueda& c = GetParam();
  ASSERT_EQ(raton_->escribirTrama(
                {{EV_REL, c.altaResolucion, 120 * c.muesca}, {EV_REL, c.clasico, c.muesca}}),
            0);
  auto e = esperar(LIBINPUT_EVENT_POINTER_SCROLL_WHEEL);
  EXPECT_EQ(e.hayVertical, c.vertical != 0) << describir(e);
  EXPECT_EQ(e.hayHorizontal, c.horizontal != 0) << describir(e);
  EXPECT_EQ(e.v120Vertical, c.vertical) << describir(e);
  EXPECT_EQ(e.v120Horizontal, c.horizontal) << describir(e);
}

INSTANTIATE_TEST_SUITE_P(
    Muescas, RuedaEnLibinput,
    ::testing::Values(CasoRueda{"arriba", REL_WHEEL_HI_RES, REL_WHEEL, 1, -120, 0},
                      CasoRueda{"abajo", REL_WHEEL_HI_RES, REL_WHEEL, -1, 120, 0},
                      CasoRueda{"derecha", REL_HWHEEL_HI_RES, REL_HWHEEL, 1, 0, 120},
                      CasoRueda{"izquierda", REL_HWHEEL_HI_RES, REL_HWHEEL, -1, 0, -120}),
    [](const ::testing::TestParamInfo<CasoRueda>& caso) { return std::string(caso.param.nombre); });

TEST(BusDeSesion, AceptaUnNombreYLoDaPorTenido) {
  ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr);
  sd_bus* bus = nullptr;
  ASSERT_GE(sd_bus_open_user(&bus), 0);
  const char* nombre = "org.vadrilo.PruebaHumo";
  EXPECT_GE(sd_bus_request_name(bus, nombre, 0), 0);
  sd_bus_message* respuesta = nullptr;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  int tiene = 0;
  int r =
      sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                         "org.freedesktop.DBus", "NameHasOwner", &error, &respuesta, "s", nombre);
  EXPECT_GE(r, 0) << (error.message ? error.message : "");
  if (r >= 0) {
    EXPECT_GE(sd_bus_message_read(respuesta, "b", &tiene), 0);
  }
  EXPECT_TRUE(tiene);
  sd_bus_error_free(&error);
  sd_bus_message_unref(respuesta);
  sd_bus_flush_close_unref(bus);
}

TEST(SinPermiso, UinputNoSeAbreSinLaRegla) {
  ASSERT_NE(getuid(), 0u) << "root abre /dev/uinput con regla o sin ella";
  int error = 0;
  auto d = DispositivoUinput::crear(DescripcionDispositivo::raton("Vadrilo sin permiso"), &error);
  EXPECT_EQ(d, nullptr);
  EXPECT_EQ(error, EACCES) << std::strerror(error);
}

TEST(SinPermiso, NingunNodoDeEventosSeAbreSinLaRegla) {
  ASSERT_NE(getuid(), 0u);
  int vistos = 0;
  if (DIR* d = opendir("/dev/input")) {
    while (dirent* e = readdir(d)) {
      if (std::strncmp(e->d_name, "event", 5) != 0) continue;
      ++vistos;
      int error = 0;
      std::string nodo = std::string("/dev/input/") + e->d_name;
      EXPECT_EQ(LectorEvdev::abrir(nodo, &error), nullptr) << nodo;
      EXPECT_EQ(error, EACCES) << nodo;
    }
    closedir(d);
  }
  // El teclado de la máquina virtual: sin él, esta prueba no probaría nada.
  EXPECT_GT(vistos, 0);
}

TEST(SinPermiso, NoHayBusDeSesion) {
  EXPECT_EQ(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr);
}

}  // namespace
}  // namespace prueba_linux
