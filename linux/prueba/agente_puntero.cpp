// El puntero a través del agente: la curva propia (comprobada con la función de ganancia del
// mismo agente), las cuatro teclas de emergencia en un teclado de verdad y la prueba de 15 s que
// el agente deshace solo.
#include <gtest/gtest.h>

#include <cmath>

#include "agent/ajustes.h"
#include "agent/curva.h"
#include "agent/nombres.h"
#include "agente_prueba.h"

namespace prueba_linux {
namespace {

using namespace std::chrono_literals;

// Un movimiento del ratón de verdad y lo que debe salir de él.
struct Movimiento {
  std::int32_t dx, dy;
};

// Lo que hace el agente con cada movimiento: la ganancia es la suya (agente::gananciaCurva); el
// redondeo con restos es el del agente, que aquí se repite porque es lo que se comprueba.
std::vector<Movimiento> conLaCurva(const std::vector<Movimiento>& entrada,
                                   const agente::Ajustes& a) {
  std::vector<Movimiento> r;
  double restoX = 0, restoY = 0;
  for (const Movimiento& m : entrada) {
    double g = agente::gananciaCurva(std::hypot(m.dx, m.dy), a);
    double ax = m.dx * g + restoX, ay = m.dy * g + restoY;
    double nx = std::floor(ax + 0.5), ny = std::floor(ay + 0.5);
    restoX = ax - nx;
    restoY = ay - ny;
    r.push_back({static_cast<std::int32_t>(nx), static_cast<std::int32_t>(ny)});
  }
  return r;
}

agente::Ajustes curvaDe(double sensibilidad, double aceleracion, double umbral, double exponente,
                        double tope) {
  agente::Ajustes a{};
  a.curvaPropia = true;
  a.curvaSensibilidad = sensibilidad;
  a.curvaAceleracion = aceleracion;
  a.curvaUmbral = umbral;
  a.curvaExponente = exponente;
  a.curvaTope = tope;
  return a;
}

agente::Ajustes curvaPorDefecto() {
  auto d = [](const char* clave) { return vadrilo::buscarAjuste(clave)->porDefecto; };
  return curvaDe(d(vadrilo::claveCurvaSensibilidad), d(vadrilo::claveCurvaAceleracion),
                 d(vadrilo::claveCurvaUmbral), d(vadrilo::claveCurvaExponente),
                 d(vadrilo::claveCurvaTope));
}

TEST_F(PruebaAgente, LaCurvaPropiaDaLosDeltasDeSuGananciaYLibinputPlanoLosDejaIguales) {
  const agente::Ajustes a = curvaDe(1.5, 0.6, 2.0, 1.5, 5.0);
  ASSERT_TRUE(ajustesIniciales({{vadrilo::claveCurvaPropia, "si"},
                                {vadrilo::claveCurvaSensibilidad, "1.5"},
                                {vadrilo::claveCurvaAceleracion, "0.6"},
                                {vadrilo::claveCurvaUmbral, "2"},
                                {vadrilo::claveCurvaExponente, "1.5"},
                                {vadrilo::claveCurvaTope, "5"}}));
  auto* raton = conectar(DescripcionDispositivo::ratonCincoBotones("Vadrilo prueba curva"));
  ASSERT_NE(raton, nullptr);
  ASSERT_TRUE(arrancarAgente());
  // Como lo configura el compositor para el ratón de Vadrilo: sin su aceleración encima.
  ASSERT_TRUE(salida_.ratonLibinput->acelerarPlano());

  // Lentos (por debajo del umbral), medios, uno que llega al tope, y en todas las direcciones.
  const std::vector<Movimiento> entrada = {{1, 0},  {0, -1}, {1, 1},  {3, 4}, {-6, 2},
                                           {20, 0}, {2, -2}, {-1, 0}, {0, 9}, {-1, -1}};
  const std::vector<Movimiento> salida = conLaCurva(entrada, a);
  std::vector<Movimiento> crudos, deLibinput;
  for (std::size_t i = 0; i < entrada.size(); ++i) {
    SCOPED_TRACE("movimiento " + std::to_string(i));
    ASSERT_EQ(
        raton->escribirTrama({{EV_REL, REL_X, entrada[i].dx}, {EV_REL, REL_Y, entrada[i].dy}}), 0);
    // Un movimiento que la curva deja en nada no sale.
    if (salida[i].dx == 0 && salida[i].dy == 0) continue;
    auto t = salida_.raton->trama();
    ASSERT_FALSE(t.empty());
    crudos.push_back(
        {valorEn(t, EV_REL, REL_X).value_or(0), valorEn(t, EV_REL, REL_Y).value_or(0)});
    auto e = salida_.ratonLibinput->esperar(LIBINPUT_EVENT_POINTER_MOTION);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->dx, e->dxCrudo) << describir(*e);
    EXPECT_EQ(e->dy, e->dyCrudo) << describir(*e);
    deLibinput.push_back({static_cast<std::int32_t>(e->dx), static_cast<std::int32_t>(e->dy)});
  }
  std::vector<Movimiento> esperados;
  for (const Movimiento& m : salida) {
    if (m.dx != 0 || m.dy != 0) esperados.push_back(m);
  }
  auto pares = [](const std::vector<Movimiento>& v) {
    std::vector<std::pair<std::int32_t, std::int32_t>> r;
    for (const Movimiento& m : v) r.emplace_back(m.dx, m.dy);
    return r;
  };
  EXPECT_EQ(pares(crudos), pares(esperados));
  EXPECT_EQ(pares(deLibinput), pares(esperados));
  EXPECT_TRUE(salida_.raton->trama(0ms).empty());
}

// Control, Alt, Super y Mayúsculas a la vez en un teclado de verdad (uinput, sólo leído por el
// agente): la curva y el control del puntero se apagan, lo demás de la prueba queda confirmado
// (el archivo lo dice) y el movimiento ya sale tal cual.
TEST_F(PruebaAgente, LasCuatroTeclasDeEmergenciaApaganCurvaYControlYDeshacenLaPrueba) {
  auto* teclado = conectar(DescripcionDispositivo::teclado("Vadrilo prueba teclado"), false);
  auto* raton = conectar(DescripcionDispositivo::ratonCincoBotones("Vadrilo prueba emergencia"));
  ASSERT_TRUE(teclado && raton);
  ASSERT_TRUE(arrancarAgente());
  ASSERT_TRUE(esperarRegistro("se leen los modificadores de Vadrilo prueba teclado ("))
      << registro();
  ASSERT_TRUE(ajustar(vadrilo::claveControlarPuntero, "si"));
  ASSERT_TRUE(ajustar(vadrilo::claveVelocidad, "3"));
  ASSERT_TRUE(ajustar(vadrilo::claveCurvaPropia, "si"));

  const auto conCurva = conLaCurva({{10, 0}}, curvaPorDefecto()).at(0);
  ASSERT_NE(conCurva.dx, 10);
  ASSERT_EQ(raton->escribirTrama({{EV_REL, REL_X, 10}}), 0);
  auto t = salida_.raton->trama();
  EXPECT_EQ(valorEn(t, EV_REL, REL_X), conCurva.dx) << describir(t);

  for (int k : {KEY_LEFTCTRL, KEY_LEFTALT, KEY_LEFTMETA, KEY_RIGHTSHIFT}) {
    ASSERT_EQ(teclado->escribirTrama({{EV_KEY, static_cast<std::uint16_t>(k), 1}}), 0);
  }
  ASSERT_TRUE(esperarRegistro("Vadrilo: puntero restablecido (teclas de emergencia)"))
      << registro();
  EXPECT_EQ(guardadoBooleano(vadrilo::claveCurvaPropia), false);
  EXPECT_EQ(guardadoBooleano(vadrilo::claveControlarPuntero), false);
  // Lo demás de la prueba no vuelve a lo confirmado antes: queda, ya confirmado.
  EXPECT_EQ(guardadoReal(vadrilo::claveVelocidad), 3.0);
  for (int k : {KEY_RIGHTSHIFT, KEY_LEFTMETA, KEY_LEFTALT, KEY_LEFTCTRL}) {
    ASSERT_EQ(teclado->escribirTrama({{EV_KEY, static_cast<std::uint16_t>(k), 0}}), 0);
  }

  ASSERT_EQ(raton->escribirTrama({{EV_REL, REL_X, 10}}), 0);
  t = salida_.raton->trama();
  EXPECT_EQ(valorEn(t, EV_REL, REL_X), 10) << describir(t);
  // Las teclas del teclado de verdad no pasan por el agente: el teclado virtual no las repite.
  EXPECT_TRUE(salida_.teclado->trama(0ms).empty());
}

// Un cambio del puntero sin confirmar: a los 15 s de la última lectura, el agente solo escribe
// otra vez los valores confirmados (el archivo lo dice) y lo anota.
TEST_F(PruebaAgente, UnCambioDelPunteroSinConfirmarSeDeshaceALosQuinceSegundos) {
  ASSERT_TRUE(arrancarAgente());
  ASSERT_TRUE(ajustar(vadrilo::claveControlarPuntero, "si"));
  ASSERT_TRUE(ajustar(vadrilo::claveVelocidad, "3"));
  ASSERT_TRUE(ultimaLectura_);
  const auto empezo = ultimaLectura_->llegada;
  EXPECT_EQ(guardadoBooleano(vadrilo::claveControlarPuntero), true);

  auto deshecho =
      esperarRegistro("Vadrilo: puntero restablecido (la prueba no se confirmó)", Plazo{25000});
  ASSERT_TRUE(deshecho) << registro();
  const double s = std::chrono::duration<double>(deshecho->llegada - empezo).count();
  EXPECT_GT(s, 14.5);
  EXPECT_LT(s, 17.0);
  EXPECT_EQ(guardadoBooleano(vadrilo::claveControlarPuntero), false);
  EXPECT_EQ(guardadoReal(vadrilo::claveVelocidad),
            vadrilo::buscarAjuste(vadrilo::claveVelocidad)->porDefecto);
}

}  // namespace
}  // namespace prueba_linux
