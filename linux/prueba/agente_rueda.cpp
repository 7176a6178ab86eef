// La rueda a través del agente: lo que escribe un ratón de verdad en su rueda y lo que sale del
// ratón virtual, en crudo (v120 y el eje clásico) y por libinput (v120 de la aplicación, hacia
// arriba negativo).
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>

#include "agent/nombres.h"
#include "agente_prueba.h"

namespace prueba_linux {
namespace {

using namespace std::chrono_literals;

// Un ratón de cinco botones con su rueda de muescas, conectado antes de arrancar el agente.
class RuedaDeMuescas : public PruebaAgente {
 protected:
  // Los ajustes van antes de arrancar: son los confirmados desde el principio.
  void arrancar(std::vector<std::pair<std::string, std::string>> ajustes = {}) {
    ASSERT_TRUE(ajustesIniciales(ajustes));
    raton_ = conectar(DescripcionDispositivo::ratonCincoBotones("Vadrilo prueba cinco botones"));
    ASSERT_NE(raton_, nullptr);
    ASSERT_TRUE(arrancarAgente());
  }

  // Las tramas de rueda del ratón virtual hasta que sumen `total` v120 en el eje, o el plazo.
  std::vector<std::vector<input_event>> tramasHasta(std::uint16_t alta, std::int32_t total) {
    std::vector<std::vector<input_event>> r;
    std::int32_t suma = 0;
    while (suma != total) {
      auto t = salida_.raton->trama();
      if (t.empty()) {
        ADD_FAILURE() << "la rueda se quedó en " << suma << " de " << total;
        break;
      }
      suma += valorEn(t, EV_REL, alta).value_or(0);
      r.push_back(std::move(t));
    }
    return r;
  }

  DispositivoUinput* raton_ = nullptr;
};

// Lo que paga el animador por una muesca de 60 px en 160 ms, en píxeles por tic.
constexpr std::int32_t pagoSuave[] = {16, 11, 9, 6, 5, 3, 3, 2, 1, 1, 1, 1, 1};

TEST_F(RuedaDeMuescas, UnaMuescaSalePocoAPocoEnTreceTramasDeUnSesentavoDeSegundo) {
  ASSERT_NO_FATAL_FAILURE(arrancar());
  // La hora de antes de escribir la muesca, en el reloj de las fechas de las tramas leídas (el de
  // por omisión de evdev, CLOCK_REALTIME).
  timespec antes{};
  ::clock_gettime(CLOCK_REALTIME, &antes);
  ASSERT_EQ(raton_->escribirTrama({{EV_REL, REL_WHEEL, 1}}), 0);
  auto tramas = tramasHasta(REL_WHEEL_HI_RES, 120);
  ASSERT_EQ(tramas.size(), std::size(pagoSuave));
  int clasicas = 0;
  for (std::size_t i = 0; i < tramas.size(); ++i) {
    SCOPED_TRACE("trama " + std::to_string(i) + " " + describir(tramas[i]));
    // Un píxel son dos unidades v120: los 60 px de la muesca son justo una muesca de salida.
    EXPECT_EQ(valorEn(tramas[i], EV_REL, REL_WHEEL_HI_RES), 2 * pagoSuave[i]);
    if (auto c = valorEn(tramas[i], EV_REL, REL_WHEEL)) {
      ++clasicas;
      EXPECT_EQ(*c, 1);
      EXPECT_EQ(i, tramas.size() - 1) << "el eje clásico, al llegar a 120";
    }
    EXPECT_FALSE(valorEn(tramas[i], EV_REL, REL_HWHEEL_HI_RES));
  }
  EXPECT_EQ(clasicas, 1);
  // Una por tic del reloj de 1/60 s, ni juntas ni a ráfagas: la k-ésima no sale antes de k tics
  // desde que se escribió la muesca (el animador empieza al recibirla, y un reloj del núcleo nunca
  // vence antes de su hora), y todas en poco más de lo previsto. La primera puede salir tarde (el
  // invitado se para a ratos, más con los sanitizers): medir desde ella diría que las siguientes
  // se adelantan, y un tic que llega tarde no retrasa los siguientes.
  constexpr double tic = 1000.0 / 60;
  const double msMuesca =
      static_cast<double>(antes.tv_sec) * 1e3 + static_cast<double>(antes.tv_nsec) / 1e6;
  auto msDesdeLaMuesca = [&](const std::vector<input_event>& t) {
    return static_cast<double>(t.at(0).input_event_sec) * 1e3 +
           static_cast<double>(t.at(0).input_event_usec) / 1e3 - msMuesca;
  };
  std::string horas;
  for (const auto& t : tramas) horas += " " + std::to_string(msDesdeLaMuesca(t));
  for (std::size_t k = 1; k < tramas.size(); ++k) {
    // Un milisegundo de holgura: la fecha de la trama es del núcleo, la de la muesca de aquí.
    EXPECT_GT(msDesdeLaMuesca(tramas[k]), static_cast<double>(k) * tic - 1)
        << "la trama " << k << " salió antes de su tic; ms desde la muesca:" << horas;
  }
  EXPECT_LT(msDesdeLaMuesca(tramas.back()), 12 * tic * 3) << horas;

  // libinput junta en silencio desde el reposo hasta 60, y después da cada trama.
  auto ruedas = eventosLibinput(*salida_.ratonLibinput, LIBINPUT_EVENT_POINTER_SCROLL_WHEEL, 11);
  std::vector<double> v120;
  for (const auto& e : ruedas) {
    EXPECT_FALSE(e.hayHorizontal) << describir(e);
    v120.push_back(e.v120Vertical);
  }
  EXPECT_EQ(v120, (std::vector<double>{-72, -12, -10, -6, -6, -4, -2, -2, -2, -2, -2}));
}

TEST_F(RuedaDeMuescas, UnaMuescaContrariaAMitadDelPagoLoDaVueltaEnSeguida) {
  ASSERT_NO_FATAL_FAILURE(arrancar());
  ASSERT_EQ(raton_->escribirTrama({{EV_REL, REL_WHEEL, 1}}), 0);
  std::int32_t arriba = 0;
  for (int i = 0; i < 3; ++i) {
    auto t = salida_.raton->trama();
    ASSERT_FALSE(t.empty());
    arriba += valorEn(t, EV_REL, REL_WHEEL_HI_RES).value_or(0);
  }
  ASSERT_EQ(raton_->escribirTrama({{EV_REL, REL_WHEEL, -1}}), 0);
  // Lo que aún quedaba hacia arriba se descarta: lo que viene después baja, y baja una muesca
  // entera (60 px pendientes, con el otro signo).
  std::vector<std::int32_t> despues;
  std::int32_t abajo = 0;
  while (abajo > -120) {
    auto t = salida_.raton->trama();
    ASSERT_FALSE(t.empty()) << "bajó " << abajo;
    std::int32_t v = valorEn(t, EV_REL, REL_WHEEL_HI_RES).value_or(0);
    if (v > 0 && abajo == 0) {
      arriba += v;  // un tic que ya salía cuando llegó la muesca contraria
      continue;
    }
    despues.push_back(v);
    abajo += v;
  }
  EXPECT_EQ(abajo, -120);
  EXPECT_LT(arriba, 120) << "la muesca de subida no se pagó entera";
  for (std::int32_t v : despues) EXPECT_LT(v, 0);
  EXPECT_TRUE(salida_.raton->trama(300ms).empty()) << "no sigue pagando nada";

  // En libinput: primero la subida, después sólo la bajada, y en total lo mismo.
  double subida = 0, bajada = 0;
  while (bajada < 120) {
    auto e = salida_.ratonLibinput->esperar(LIBINPUT_EVENT_POINTER_SCROLL_WHEEL);
    ASSERT_TRUE(e) << "libinput bajó " << bajada;
    EXPECT_TRUE(bajada == 0 || e->v120Vertical > 0)
        << "sube otra vez tras bajar: " << describir(*e);
    (e->v120Vertical > 0 ? bajada : subida) += e->v120Vertical;
  }
  EXPECT_EQ(subida, -arriba);
  EXPECT_EQ(bajada, 120);
}

// El modo de líneas: cada muesca sale como N muescas de una vez, con su signo (sin invertir).
TEST_F(RuedaDeMuescas, EnModoLineasCadaMuescaSaleComoNMuescas) {
  ASSERT_NO_FATAL_FAILURE(
      arrancar({{vadrilo::claveModoRueda, "1"}, {vadrilo::claveLineasPorPaso, "3"}}));
  struct Caso {
    std::uint16_t clasico, alta;
    std::int32_t muesca;          // en evdev
    double vertical, horizontal;  // en libinput
  };
  const Caso casos[] = {
      {REL_WHEEL, REL_WHEEL_HI_RES, 1, -360, 0},
      {REL_WHEEL, REL_WHEEL_HI_RES, -1, 360, 0},
      {REL_HWHEEL, REL_HWHEEL_HI_RES, 1, 0, 360},
      {REL_HWHEEL, REL_HWHEEL_HI_RES, -1, 0, -360},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE("eje " + std::to_string(c.clasico) + " muesca " + std::to_string(c.muesca));
    ASSERT_EQ(raton_->escribirTrama({{EV_REL, c.clasico, c.muesca}}), 0);
    auto t = salida_.raton->trama();
    EXPECT_EQ(valorEn(t, EV_REL, c.alta), 360 * c.muesca) << describir(t);
    EXPECT_EQ(valorEn(t, EV_REL, c.clasico), 3 * c.muesca) << describir(t);
    auto e = salida_.ratonLibinput->esperar(LIBINPUT_EVENT_POINTER_SCROLL_WHEEL);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->v120Vertical, c.vertical) << describir(*e);
    EXPECT_EQ(e->v120Horizontal, c.horizontal) << describir(*e);
  }
}

// Invertir cada eje, cada uno por su lado: en el modo del sistema la muesca sale sola, con el
// signo cambiado en los dos ejes de evdev y en el v120 de libinput.
TEST_F(RuedaDeMuescas, CadaInversionCambiaElSignoDeSuEjeYSoloDelSuyo) {
  ASSERT_NO_FATAL_FAILURE(arrancar({{vadrilo::claveModoRueda, "0"}}));
  struct Caso {
    const char* invertido;
    const char* normal;
    std::int32_t vertical, horizontal;  // lo que sale en evdev de una muesca arriba y a la derecha
  };
  const Caso casos[] = {
      {vadrilo::claveInvertirVertical, vadrilo::claveInvertirHorizontal, -1, 1},
      {vadrilo::claveInvertirHorizontal, vadrilo::claveInvertirVertical, 1, -1},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.invertido);
    ASSERT_TRUE(ajustar(c.normal, "no"));
    ASSERT_TRUE(ajustar(c.invertido, "si"));
    ASSERT_EQ(raton_->escribirTrama({{EV_REL, REL_WHEEL, 1}}), 0);
    auto v = salida_.raton->trama();
    EXPECT_EQ(valorEn(v, EV_REL, REL_WHEEL), c.vertical) << describir(v);
    EXPECT_EQ(valorEn(v, EV_REL, REL_WHEEL_HI_RES), 120 * c.vertical) << describir(v);
    ASSERT_EQ(raton_->escribirTrama({{EV_REL, REL_HWHEEL, 1}}), 0);
    auto h = salida_.raton->trama();
    EXPECT_EQ(valorEn(h, EV_REL, REL_HWHEEL), c.horizontal) << describir(h);
    EXPECT_EQ(valorEn(h, EV_REL, REL_HWHEEL_HI_RES), 120 * c.horizontal) << describir(h);
    auto ev = salida_.ratonLibinput->esperar(LIBINPUT_EVENT_POINTER_SCROLL_WHEEL);
    auto eh = salida_.ratonLibinput->esperar(LIBINPUT_EVENT_POINTER_SCROLL_WHEEL);
    ASSERT_TRUE(ev && eh);
    EXPECT_EQ(ev->v120Vertical, -120.0 * c.vertical) << describir(*ev);
    EXPECT_EQ(eh->v120Horizontal, 120.0 * c.horizontal) << describir(*eh);
  }
}

// Un ratón de rueda fina: sus fracciones de muesca son desplazamiento continuo y pasan tal cual
// (sin el pago suave), y el REL_WHEEL que el núcleo emula a cada 120 no se cuenta otra vez.
TEST_F(PruebaAgente, LaRuedaFinaPasaComoContinuaSinContarNadaDosVeces) {
  auto* raton = conectar(DescripcionDispositivo::raton("Vadrilo prueba rueda fina"));
  ASSERT_NE(raton, nullptr);
  ASSERT_TRUE(arrancarAgente());
  struct Caso {
    std::uint16_t clasico, alta;
    std::int32_t paso;  // v120 por trama; 240 en total, dos muescas
    double libinputPorMuesca;
  };
  const Caso casos[] = {
      {REL_WHEEL, REL_WHEEL_HI_RES, 15, -120},
      {REL_HWHEEL, REL_HWHEEL_HI_RES, 30, 120},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE("eje " + std::to_string(c.clasico));
    const int tramas = 240 / c.paso;
    for (int i = 1; i <= tramas; ++i) {
      // Como el controlador del núcleo: la muesca clásica en la trama que llega a cada 120.
      if (i * c.paso % 120 == 0) {
        ASSERT_EQ(raton->escribirTrama({{EV_REL, c.alta, c.paso}, {EV_REL, c.clasico, 1}}), 0);
      } else {
        ASSERT_EQ(raton->escribirTrama({{EV_REL, c.alta, c.paso}}), 0);
      }
    }
    std::int32_t alta = 0, clasico = 0;
    for (int i = 0; i < tramas; ++i) {
      auto t = salida_.raton->trama();
      ASSERT_FALSE(t.empty()) << "salieron " << i << " de " << tramas << " tramas";
      alta += valorEn(t, EV_REL, c.alta).value_or(0);
      clasico += valorEn(t, EV_REL, c.clasico).value_or(0);
    }
    EXPECT_EQ(alta, 240);
    EXPECT_EQ(clasico, 2);
    EXPECT_TRUE(salida_.raton->trama(300ms).empty()) << "una trama por trama, nada más";
    double suma = 0;
    while (std::abs(suma) < 240) {
      auto e = salida_.ratonLibinput->esperar(LIBINPUT_EVENT_POINTER_SCROLL_WHEEL);
      ASSERT_TRUE(e) << "libinput llevaba " << suma;
      suma += e->v120Vertical + e->v120Horizontal;
    }
    EXPECT_EQ(suma, 2 * c.libinputPorMuesca);
  }
}

}  // namespace
}  // namespace prueba_linux
