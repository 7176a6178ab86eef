// Qué dispositivos agarra el agente y cuándo, y qué queda pulsado cuando algo va mal: un ratón
// enchufado en marcha y desenchufado a mitad de un clic, el agente muerto con SIGKILL, un botón
// pulsado al arrancar, una riada que desborda el búfer del núcleo, un receptor combinado, un
// touchpad y un teclado, y sus propios dispositivos virtuales.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <thread>

#include "agente_prueba.h"
#include "espera_udev.h"

namespace prueba_linux {
namespace {

using namespace std::chrono_literals;

// libinput sobre un dispositivo de verdad: lo que vería el escritorio sin el agente.
std::unique_ptr<LectorLibinput> libinputSobre(const std::string& nodo) {
  auto l = LectorLibinput::crear();
  if (!l || !l->agregar(nodo) || !l->esperar(LIBINPUT_EVENT_DEVICE_ADDED)) return nullptr;
  return l;
}

// El primer evento de libinput de ese tipo que ya esté en cola, sin esperar.
std::optional<EventoLibinput> yaEnCola(LectorLibinput& l, libinput_event_type tipo) {
  return l.esperar(tipo, Plazo{0});
}

// Lo que devuelve EVIOCGRAB a un agarre nuevo de la prueba (0, o EBUSY si otro lo tiene).
int agarreDeLaPrueba(const std::string& nodo) {
  int error = 0;
  auto l = LectorEvdev::abrir(nodo, &error);
  if (!l) return error;
  return l->agarrar();
}

TEST_F(PruebaAgente, UnRatonEnchufadoEnMarchaSeAgarraYDesenchufadoAMitadDeUnClicSeSuelta) {
  auto* primero = conectar(DescripcionDispositivo::ratonCincoBotones("Vadrilo prueba primero"));
  ASSERT_NE(primero, nullptr);
  ASSERT_TRUE(arrancarAgente());
  auto* raton = conectar(DescripcionDispositivo::raton("Vadrilo prueba en caliente"));
  ASSERT_NE(raton, nullptr);
  EXPECT_EQ(agarreDeLaPrueba(raton->nodo()), EBUSY);
  ASSERT_EQ(raton->escribirTrama({{EV_REL, REL_X, 3}}), 0);
  auto t = salida_.raton->trama();
  EXPECT_EQ(valorEn(t, EV_REL, REL_X), 3) << describir(t);
  ASSERT_EQ(primero->escribirTrama({{EV_REL, REL_Y, 2}}), 0);
  t = salida_.raton->trama();
  EXPECT_EQ(valorEn(t, EV_REL, REL_Y), 2) << describir(t);
  ASSERT_EQ(raton->escribirTrama({{EV_KEY, BTN_LEFT, 1}}), 0);
  t = salida_.raton->trama();
  EXPECT_EQ(valorEn(t, EV_KEY, BTN_LEFT), 1) << describir(t);
  auto p = salida_.ratonLibinput->esperar(LIBINPUT_EVENT_POINTER_BUTTON);
  ASSERT_TRUE(p && p->pulsado);

  // Desenchufado con el botón abajo mientras el agente no lee: el núcleo suelta las teclas del
  // dispositivo que se va, pero a un lector que aún no las leyó sólo le da ENODEV. Lo que suelta
  // el botón en el virtual es el agente.
  const std::string nodo = raton->nodo();
  ASSERT_TRUE(agente_->detener());
  dispositivos_.pop_back();
  ASSERT_TRUE(agente_->reanudar());
  ASSERT_TRUE(esperarRegistro("entrada: se fue " + nodo)) << registro();
  t = salida_.raton->trama();
  EXPECT_EQ(valorEn(t, EV_KEY, BTN_LEFT), 0) << describir(t);
  auto s = salida_.ratonLibinput->esperar(LIBINPUT_EVENT_POINTER_BUTTON);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->boton, static_cast<std::uint32_t>(BTN_LEFT));
  EXPECT_FALSE(s->pulsado);
}

TEST_F(PruebaAgente, MuertoElAgenteConSigkillElNucleoSueltaElAgarre) {
  auto* raton = conectar(DescripcionDispositivo::raton("Vadrilo prueba sigkill"));
  ASSERT_NE(raton, nullptr);
  auto escritorio = libinputSobre(raton->nodo());
  ASSERT_NE(escritorio, nullptr);
  ASSERT_TRUE(arrancarAgente());
  // Agarrado: lo que escribe sale por el virtual y no le llega al escritorio (a la vez que al
  // virtual le habría llegado).
  ASSERT_EQ(raton->escribirTrama({{EV_REL, REL_X, 4}}), 0);
  ASSERT_FALSE(salida_.raton->trama().empty());
  EXPECT_FALSE(yaEnCola(*escritorio, LIBINPUT_EVENT_POINTER_MOTION));

  ASSERT_TRUE(agente_->enviar(SIGKILL));
  auto fin = agente_->esperarFin();
  ASSERT_TRUE(fin && WIFSIGNALED(*fin) && WTERMSIG(*fin) == SIGKILL) << describirFin(fin);
  ASSERT_EQ(raton->escribirTrama({{EV_REL, REL_X, 6}}), 0);
  auto e = escritorio->esperar(LIBINPUT_EVENT_POINTER_MOTION);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->dxCrudo, 6);
  EXPECT_TRUE(buscarVirtuales().raton.empty()) << "el ratón virtual se fue con el agente";
}

// Con el izquierdo pulsado al arrancar, el ratón no se agarra: el escritorio vio la pulsación y
// ha de ver la suelta. Después de ella se agarra, y el virtual nunca ve una suelta sin pulsación.
TEST_F(PruebaAgente, ConUnBotonPulsadoAlArrancarAgarraTrasSoltarloYNadaQuedaPulsado) {
  auto* raton = conectar(DescripcionDispositivo::raton("Vadrilo prueba pulsado"));
  ASSERT_NE(raton, nullptr);
  auto escritorio = libinputSobre(raton->nodo());
  ASSERT_NE(escritorio, nullptr);
  auto pulsado = Reloj::now();
  ASSERT_EQ(raton->escribirTrama({{EV_KEY, BTN_LEFT, 1}}), 0);
  auto p = escritorio->esperar(LIBINPUT_EVENT_POINTER_BUTTON);
  ASSERT_TRUE(p && p->pulsado);

  ASSERT_TRUE(arrancarAgente());
  auto espera = esperarRegistro("Vadrilo prueba pulsado (");
  ASSERT_TRUE(espera) << registro();
  EXPECT_NE(espera->texto.find("tiene algo pulsado: se agarra cuando lo suelte"), std::string::npos)
      << espera->texto;
  EXPECT_EQ(agarreDeLaPrueba(raton->nodo()), 0) << "aún no agarrado";
  // Mientras tanto el movimiento es del escritorio: un arrastre que el agente no repite.
  ASSERT_EQ(raton->escribirTrama({{EV_REL, REL_X, 2}}), 0);
  auto m = escritorio->esperar(LIBINPUT_EVENT_POINTER_MOTION);
  ASSERT_TRUE(m);
  std::this_thread::sleep_until(pulsado + pulsacionHumana);
  // La suelta y un movimiento detrás, escritos con el agente parado: los lee de una vez, agarra
  // al leer la suelta, y el movimiento, de antes de agarrar, ya lo tiene el escritorio.
  ASSERT_TRUE(agente_->detener());
  ASSERT_EQ(raton->escribirTrama({{EV_KEY, BTN_LEFT, 0}}), 0);
  ASSERT_EQ(raton->escribirTrama({{EV_REL, REL_X, 5}}), 0);
  ASSERT_TRUE(agente_->reanudar());
  auto s = escritorio->esperar(LIBINPUT_EVENT_POINTER_BUTTON);
  ASSERT_TRUE(s && !s->pulsado) << "el escritorio se queda con el botón pulsado";
  m = escritorio->esperar(LIBINPUT_EVENT_POINTER_MOTION);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->dxCrudo, 5);
  ASSERT_TRUE(esperarRegistro("ratón agarrado: Vadrilo prueba pulsado (")) << registro();
  EXPECT_EQ(agarreDeLaPrueba(raton->nodo()), EBUSY);

  ASSERT_EQ(clic(*raton, BTN_LEFT), 0);
  // Lo primero que sale por el virtual es la pulsación nueva: nada de antes de agarrar (ni el
  // arrastre, ni la suelta, ni el movimiento de detrás).
  auto t = salida_.raton->trama();
  EXPECT_EQ(t.size(), 1u) << describir(t);
  EXPECT_EQ(valorEn(t, EV_KEY, BTN_LEFT), 1) << describir(t);
  t = salida_.raton->trama();
  EXPECT_EQ(valorEn(t, EV_KEY, BTN_LEFT), 0) << describir(t);
  auto b = eventosLibinput(*salida_.ratonLibinput, LIBINPUT_EVENT_POINTER_BUTTON, 2);
  ASSERT_EQ(b.size(), 2u);
  EXPECT_TRUE(b[0].pulsado);
  EXPECT_FALSE(b[1].pulsado);
  EXPECT_FALSE(yaEnCola(*escritorio, LIBINPUT_EVENT_POINTER_BUTTON)) << "ya es del agente";
}

// Con el agente parado (SIGSTOP), el ratón escribe mucho más de lo que cabe en el búfer del
// núcleo para su lector, y suelta el botón en medio: al seguir, el agente lee SYN_DROPPED, se
// resincroniza con el estado del núcleo y suelta el botón en el virtual.
TEST_F(PruebaAgente, UnaRiadaQueDesbordaElBufferSeResincronizaYSueltaElBoton) {
  auto* raton = conectar(DescripcionDispositivo::raton("Vadrilo prueba riada"));
  ASSERT_NE(raton, nullptr);
  ASSERT_TRUE(arrancarAgente());
  auto pulsado = Reloj::now();
  ASSERT_EQ(raton->escribirTrama({{EV_KEY, BTN_LEFT, 1}}), 0);
  auto p = salida_.ratonLibinput->esperar(LIBINPUT_EVENT_POINTER_BUTTON);
  ASSERT_TRUE(p && p->pulsado);
  std::this_thread::sleep_until(pulsado + pulsacionHumana);

  constexpr int tramas = 1000;
  ASSERT_TRUE(agente_->detener());
  for (int i = 0; i < tramas; ++i) {
    ASSERT_EQ(raton->escribirTrama({{EV_REL, REL_X, 1}}), 0);
    if (i == tramas / 4) {
      ASSERT_EQ(raton->escribirTrama({{EV_KEY, BTN_LEFT, 0}}), 0);
    }
  }
  ASSERT_TRUE(agente_->reanudar());

  int movido = 0;
  bool soltado = false;
  while (true) {
    auto t = salida_.raton->trama(soltado ? Plazo{300} : plazoPorOmision);
    if (t.empty()) break;
    movido += valorEn(t, EV_REL, REL_X).value_or(0);
    if (valorEn(t, EV_KEY, BTN_LEFT) == 0) soltado = true;
  }
  EXPECT_TRUE(soltado);
  EXPECT_LT(movido, tramas) << "el búfer no se desbordó: la prueba no prueba la resincronía";
  auto s = salida_.ratonLibinput->esperar(LIBINPUT_EVENT_POINTER_BUTTON);
  ASSERT_TRUE(s);
  EXPECT_FALSE(s->pulsado);
  // Y sigue trabajando.
  ASSERT_EQ(raton->escribirTrama({{EV_REL, REL_Y, 7}}), 0);
  auto t = salida_.raton->trama();
  EXPECT_EQ(valorEn(t, EV_REL, REL_Y), 7) << describir(t);
}

// Un receptor que es ratón y teclado: se agarra entero, y sus teclas salen tal cual por el
// teclado virtual.
TEST_F(PruebaAgente, LasTeclasDeUnReceptorCombinadoPasanTalCual) {
  auto* receptor = conectar(DescripcionDispositivo::receptorCombinado("Vadrilo prueba receptor"));
  ASSERT_NE(receptor, nullptr);
  auto udev = esperarUdev(receptor->rutaSysEvento());
  ASSERT_TRUE(udev);
  EXPECT_EQ((*udev)["ID_INPUT_MOUSE"], "1");
  EXPECT_EQ((*udev)["ID_INPUT_KEYBOARD"], "1");
  ASSERT_TRUE(arrancarAgente());
  ASSERT_TRUE(esperarRegistro("ratón agarrado: Vadrilo prueba receptor (")) << registro();
  const std::vector<std::pair<std::uint16_t, std::int32_t>> teclas = {
      {KEY_A, 1}, {KEY_A, 0}, {KEY_LEFTSHIFT, 1}, {KEY_B, 1}, {KEY_B, 0}, {KEY_LEFTSHIFT, 0}};
  for (auto [codigo, valor] : teclas) {
    ASSERT_EQ(receptor->escribirTrama({{EV_KEY, codigo, valor}}), 0);
    auto t = salida_.teclado->trama();
    EXPECT_EQ(t.size(), 1u) << describir(t);
    EXPECT_EQ(valorEn(t, EV_KEY, codigo), valor) << describir(t);
  }
  auto deLibinput = eventosLibinput(*salida_.tecladoLibinput, LIBINPUT_EVENT_KEYBOARD_KEY, 6);
  ASSERT_EQ(deLibinput.size(), teclas.size());
  for (std::size_t i = 0; i < teclas.size(); ++i) {
    EXPECT_EQ(deLibinput[i].tecla, teclas[i].first) << describir(deLibinput[i]);
    EXPECT_EQ(deLibinput[i].teclaPulsada, teclas[i].second == 1) << describir(deLibinput[i]);
  }
  // Y su ratón, por el ratón virtual.
  ASSERT_EQ(receptor->escribirTrama({{EV_REL, REL_Y, -3}}), 0);
  auto t = salida_.raton->trama();
  EXPECT_EQ(valorEn(t, EV_REL, REL_Y), -3) << describir(t);

  // Desenchufado con una tecla abajo (mientras el agente no lee, como en el caso del ratón): el
  // teclado virtual la suelta.
  ASSERT_EQ(receptor->escribirTrama({{EV_KEY, KEY_C, 1}}), 0);
  t = salida_.teclado->trama();
  EXPECT_EQ(valorEn(t, EV_KEY, KEY_C), 1) << describir(t);
  ASSERT_TRUE(agente_->detener());
  dispositivos_.clear();
  ASSERT_TRUE(agente_->reanudar());
  t = salida_.teclado->trama();
  EXPECT_EQ(valorEn(t, EV_KEY, KEY_C), 0) << describir(t);
  auto c = eventosLibinput(*salida_.tecladoLibinput, LIBINPUT_EVENT_KEYBOARD_KEY, 2);
  ASSERT_EQ(c.size(), 2u);
  EXPECT_TRUE(c[0].tecla == KEY_C && c[0].teclaPulsada);
  EXPECT_TRUE(c[1].tecla == KEY_C && !c[1].teclaPulsada);
}

TEST_F(PruebaAgente, UnTouchpadYUnTecladoSeDejanSinAgarrar) {
  auto* touchpad = conectar(DescripcionDispositivo::touchpad("Vadrilo prueba touchpad"), false);
  auto* teclado = conectar(DescripcionDispositivo::teclado("Vadrilo prueba teclado"), false);
  ASSERT_TRUE(touchpad && teclado);
  auto udev = esperarUdev(touchpad->rutaSysEvento());
  ASSERT_TRUE(udev);
  EXPECT_EQ((*udev)["ID_INPUT_TOUCHPAD"], "1") << "udev no lo tiene por touchpad";
  ASSERT_TRUE(arrancarAgente());
  // El agente los vio al arrancar (los enumera antes de dar el tap por activo): el teclado lo lee
  // por sus modificadores, y del touchpad no dice nada.
  ASSERT_TRUE(esperarRegistro("se leen los modificadores de Vadrilo prueba teclado ("))
      << registro();
  EXPECT_EQ(registro().find("Vadrilo prueba touchpad"), std::string::npos) << registro();
  EXPECT_EQ(agarreDeLaPrueba(touchpad->nodo()), 0);
  EXPECT_EQ(agarreDeLaPrueba(teclado->nodo()), 0);
}

TEST_F(PruebaAgente, SusPropiosDispositivosVirtualesNoLosAgarraNiLosLee) {
  auto* raton = conectar(DescripcionDispositivo::raton("Vadrilo prueba propios"));
  ASSERT_NE(raton, nullptr);
  ASSERT_TRUE(arrancarAgente());
  EXPECT_EQ(agarreDeLaPrueba(salida_.nodoRaton), 0);
  EXPECT_EQ(agarreDeLaPrueba(salida_.nodoTeclado), 0);
  EXPECT_EQ(registro().find("Vadrilo: ratón virtual ("), std::string::npos) << registro();
  EXPECT_EQ(registro().find("Vadrilo: teclado virtual ("), std::string::npos) << registro();
  // Lo que escribe no le vuelve: una trama entra, una sale.
  ASSERT_EQ(raton->escribirTrama({{EV_REL, REL_X, 8}}), 0);
  auto t = salida_.raton->trama();
  EXPECT_EQ(valorEn(t, EV_REL, REL_X), 8) << describir(t);
  EXPECT_TRUE(salida_.raton->trama(300ms).empty());
}

}  // namespace
}  // namespace prueba_linux
