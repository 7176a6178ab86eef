// La mesa de pruebas sin pantalla (offscreen): eventos de Qt sintéticos en su zona de pruebas,
// como los mandaría el ratón de una persona, con el agente y el panel de verdad en el mundo. El
// mundo se avanza a mano: nada espera de verdad. Lo que se comprueba es lo que enseña el
// documento, que sólo mueve lo que llegó a las aplicaciones.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "escritorio/mesa.h"
#include "escritorio/mesa_area.h"
#include "escritorio/mesa_pagina.h"
#include "escritorio/mesa_teclas.h"
#include "escritorio/ventana.h"
#include "mundo/usuario.h"
#include "sesion/guion.h"
#include "sesion/sesion.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Una línea de guion sobre los controles del panel, como la haría el usuario.
void orden(sesion::Sesion& s, const std::string& linea) {
  std::istringstream entrada(linea + "\n");
  sesion::LectorGuion lector(entrada, false);
  const sesion::Orden* o = lector.siguiente();
  ASSERT_NE(o, nullptr) << linea;
  o->hacer(s);
}

class MesaSinPantalla : public ::testing::Test {
 protected:
  MesaSinPantalla() {
    sesion_.abrirPanel();
    mundo().avanzar(3);  // el agente arranca y el panel lo encuentra
    sesion_.observarEntregas([this](const sim::Entrega& e) {
      if (e.tipo == plataforma::tipoRueda) ++ruedas_;
      if (e.tipo == plataforma::tipoMovido || e.tipo == plataforma::tipoIzquierdoArrastrado) {
        dx_ += e.campo(plataforma::campoDeltaX);
        dy_ += e.campo(plataforma::campoDeltaY);
      }
    });
    mesa_.resize(1260, 640);
    mesa_.show();
  }

  sim::Mundo& mundo() { return sesion_.mundo(); }
  escritorio::AreaPruebas& area() { return mesa_.area(); }
  QPointF centro() { return QPointF(area().rect().center()); }
  QPointF centroGlobal() { return QPointF(area().mapToGlobal(area().rect().center())); }

  // Algo en el panel y el tiempo que tarda en llegar al agente.
  void enPanel(const std::string& linea) {
    orden(sesion_, linea);
    mundo().avanzar(1);
  }

  void rueda(QPoint angulo, QPoint pixeles = {}) {
    QWheelEvent e(centro(), centroGlobal(), pixeles, angulo, Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(&area(), &e);
  }
  void boton(Qt::MouseButton b, bool abajo) {
    QMouseEvent e(abajo ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease, centro(),
                  centroGlobal(), b, abajo ? b : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&area(), &e);
  }
  void clic(Qt::MouseButton b) {
    boton(b, true);
    boton(b, false);
  }
  // El puntero llega a centro + (dx, dy); la zona lo devuelve al centro.
  void mover(int dx, int dy, Qt::MouseButtons pulsados = Qt::NoButton) {
    const QPointF d(dx, dy);
    QMouseEvent e(QEvent::MouseMove, centro() + d, centroGlobal() + d, Qt::NoButton, pulsados,
                  Qt::NoModifier);
    QApplication::sendEvent(&area(), &e);
  }
  void tecla(Qt::Key k, bool abajo) {
    QKeyEvent e(abajo ? QEvent::KeyPress : QEvent::KeyRelease, k, Qt::NoModifier);
    QApplication::sendEvent(&area(), &e);
  }

  int casilla(const std::string& id) {
    int estado = -1;
    sesion_.enControl<plataforma::ui::Boton>(id, [&](auto& b) { estado = b.estado(); });
    return estado;
  }

  std::string linea_;
  sesion::Sesion sesion_{sesion::Config{}, [this](std::string_view l) { linea_ += l; }, false};
  escritorio::Mesa mesa_{sesion_};
  int ruedas_ = 0;
  std::int64_t dx_ = 0, dy_ = 0;
};

// Una muesca en el modo suave: nada hasta que el mundo corre; luego la página baja los píxeles
// de la muesca, repartidos en los tics del animador.
TEST_F(MesaSinPantalla, UnaMuescaSuaveBajaSusPixelesEnTrece) {
  rueda({0, -120});
  EXPECT_EQ(mesa_.desplazamiento(), 0);
  mundo().avanzar(1);
  EXPECT_EQ(mesa_.desplazamiento(), 60);
  EXPECT_EQ(ruedas_, 13);
  EXPECT_EQ(sesion_.graficas().ultimoDesplazamiento().size(), 13u);
  // Las gráficas se repintan por lo que cambió en ellas.
  EXPECT_GE(mesa_.repintadosGraficas(), 1u);
}

// El mismo gesto con la inversión vertical sube la página lo que antes la bajaba.
TEST_F(MesaSinPantalla, ConLaInversionLaMismaMuescaVaAlReves) {
  for (int i = 0; i < 2; ++i) {
    rueda({0, -120});
    mundo().avanzar(1);
  }
  ASSERT_EQ(mesa_.desplazamiento(), 120);
  enPanel("casilla invertirV");
  rueda({0, -120});
  mundo().avanzar(1);
  EXPECT_EQ(mesa_.desplazamiento(), 60);
}

// Cinco líneas por muesca: un solo evento de cinco líneas, la página salta cinco de golpe.
TEST_F(MesaSinPantalla, CincoLineasPorMuescaSaltanCincoLineas) {
  enPanel("menu modo 1");
  enPanel("deslizador lineas 5");
  rueda({0, -120});
  mundo().avanzar(1);
  EXPECT_EQ(ruedas_, 1);
  EXPECT_EQ(mesa_.desplazamiento(), 5 * escritorio::Demostracion::altoLinea);
}

// Una rueda de alta resolución manda partes de muesca: hasta que suman una, nada se mueve.
TEST_F(MesaSinPantalla, LasFraccionesDeMuescaSeAcumulan) {
  rueda({0, -40});
  rueda({0, -40});
  mundo().avanzar(1);
  EXPECT_EQ(ruedas_, 0);
  EXPECT_EQ(mesa_.desplazamiento(), 0);
  rueda({0, -40});
  mundo().avanzar(1);
  EXPECT_EQ(mesa_.desplazamiento(), 60);
}

// Un dispositivo que da píxeles y muescas a la vez: cuentan los píxeles, en un evento continuo
// que la página baja tal cual (el modo suave no reparte lo que ya es continuo).
TEST_F(MesaSinPantalla, UnDispositivoDePixelesYLineasCuentaLosPixeles) {
  rueda({0, -120}, {0, -23});
  mundo().avanzar(1);
  EXPECT_EQ(ruedas_, 1);
  EXPECT_EQ(mesa_.desplazamiento(), 23);
}

// Un botón que hace de atrás: llega a las aplicaciones ⌘←, y así lo marca el documento. La marca
// se apaga sola y la animación se para: quieta, la mesa no gasta nada.
TEST_F(MesaSinPantalla, UnBotonQueHaceDeAtrasMarcaComandoFlecha) {
  enPanel("menu accion3 4");
  clic(Qt::BackButton);
  mundo().avanzar(0.1);
  EXPECT_THAT(mesa_.marcasVivas(), ElementsAre("⌘←"));
  EXPECT_TRUE(mesa_.pagina().animando());
  mundo().avanzar(2);
  mesa_.pagina().animar();
  EXPECT_THAT(mesa_.marcasVivas(), IsEmpty());
  EXPECT_FALSE(mesa_.pagina().animando());
}

// Lo que llega por el diario del mundo también se marca: el Dock, una aplicación abierta, la
// aceleración que pone el agente.
struct CasoMarca {
  const char* nombre;
  std::vector<std::string> panel;
  Qt::MouseButton boton;
  std::string marca;
};

class MarcasDelDiario : public MesaSinPantalla, public ::testing::WithParamInterface<CasoMarca> {};

TEST_P(MarcasDelDiario, SeVenEnElDocumento) {
  for (const auto& l : GetParam().panel) enPanel(l);
  if (GetParam().boton != Qt::NoButton) clic(GetParam().boton);
  mundo().avanzar(0.5);
  EXPECT_THAT(mesa_.marcasVivas(), ::testing::Contains(GetParam().marca));
}

INSTANTIATE_TEST_SUITE_P(
    Mesa, MarcasDelDiario,
    ::testing::Values(
        CasoMarca{"dock", {"menu accion1 9"}, Qt::RightButton, "Dock: com.apple.dashboard.awake"},
        CasoMarca{"aplicacion",
                  {"menu accion4 11", "elegir-app 4 Calculadora"},
                  Qt::ForwardButton,
                  "abre Calculadora"},
        CasoMarca{"aceleracion", {"casilla curva"}, Qt::NoButton, "aceleración -1.00"}),
    [](const auto& caso) { return std::string(caso.param.nombre); });

// El doble clic del agente (número de clic 2 en el evento) y dos clics seguidos de la persona.
TEST_F(MesaSinPantalla, DobleClicDelAgenteYDeDosClics) {
  enPanel("menu accion2 12");
  clic(Qt::MiddleButton);
  mundo().avanzar(0.1);
  EXPECT_THAT(mesa_.marcasVivas(), ElementsAre("clic", "doble clic"));
  mundo().avanzar(2);
  clic(Qt::LeftButton);
  mundo().avanzar(0.1);
  clic(Qt::LeftButton);
  mundo().avanzar(0.1);
  EXPECT_THAT(mesa_.marcasVivas(), ElementsAre("clic", "doble clic"));
}

// Más allá del quinto botón: llega con su número y así se marca.
TEST_F(MesaSinPantalla, UnBotonMasAllaDelQuinto) {
  clic(Qt::ExtraButton3);
  clic(Qt::ExtraButton24);
  mundo().avanzar(0.1);
  EXPECT_THAT(mesa_.marcasVivas(), ElementsAre("clic del botón 5", "clic del botón 26"));
  EXPECT_THAT(mesa_.raton().pulsados(), IsEmpty());
}

// Con la curva propia, el cursor dibujado se mueve lo que llegó (no lo que movió la persona).
TEST_F(MesaSinPantalla, ConLaCurvaElCursorSeMueveLoQueLlego) {
  enPanel("casilla curva");
  clic(Qt::LeftButton);  // la zona se queda el ratón
  mundo().avanzar(0.1);
  const auto antes = mesa_.cursor();
  dx_ = dy_ = 0;
  mover(3, 4);
  mover(20, 0);
  mundo().avanzar(0.1);
  const auto despues = mesa_.cursor();
  EXPECT_EQ(despues.x - antes.x, double(dx_));
  EXPECT_EQ(despues.y - antes.y, double(dy_));
  // La curva hizo algo: lo que llegó no es lo que se movió.
  EXPECT_GT(dx_, 23);
  EXPECT_GT(dy_, 4);
}

// Los cuatro modificadores a la vez, pulsados de verdad en la zona: el agente deshace la curva
// y la casilla del panel la sigue.
TEST_F(MesaSinPantalla, ElAcordeQuitaLaCurvaYElPanelLoSigue) {
  enPanel("casilla curva");
  ASSERT_EQ(casilla("curva"), 1);
  for (Qt::Key k : {Qt::Key_Control, Qt::Key_Alt, Qt::Key_Shift, Qt::Key_Meta}) tecla(k, true);
  EXPECT_EQ(mesa_.raton().banderas(), 0x1E0000u);
  mundo().avanzar(1);
  EXPECT_EQ(casilla("curva"), 0);
  EXPECT_NE(linea_.find("CurvaPropia = false"), std::string::npos);
  for (Qt::Key k : {Qt::Key_Control, Qt::Key_Alt, Qt::Key_Shift, Qt::Key_Meta}) tecla(k, false);
  EXPECT_EQ(mesa_.raton().banderas(), 0u);
}

// Perder el foco a media pulsación (un arrastre): el mundo recibe la suelta y nada queda pulsado.
enum class Perdida { foco, desactivar, cerrar };

class PerderElFoco : public MesaSinPantalla, public ::testing::WithParamInterface<Perdida> {};

TEST_P(PerderElFoco, AMitadDeUnArrastreSueltaElBoton) {
  boton(Qt::LeftButton, true);
  tecla(Qt::Key_Shift, true);
  mover(5, 0, Qt::LeftButton);
  mundo().avanzar(0.1);
  ASSERT_THAT(mesa_.raton().pulsados(), ElementsAre(0));
  ASSERT_TRUE(area().agarrado());
  const std::size_t desde = linea_.size();
  if (GetParam() == Perdida::foco) {
    QFocusEvent e(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(&area(), &e);
  } else if (GetParam() == Perdida::desactivar) {
    QEvent e(QEvent::WindowDeactivate);
    QApplication::sendEvent(&mesa_, &e);
  } else {
    mesa_.close();
  }
  mundo().avanzar(0.1);
  EXPECT_THAT(mesa_.raton().pulsados(), IsEmpty());
  EXPECT_EQ(mesa_.raton().banderas(), 0u);
  EXPECT_FALSE(area().agarrado());
  const std::string despues = linea_.substr(desde);
  EXPECT_NE(despues.find("izquierdo arriba botón 0"), std::string::npos) << despues;
  EXPECT_NE(despues.find("modificadores en"), std::string::npos) << despues;
}

INSTANTIATE_TEST_SUITE_P(Mesa, PerderElFoco,
                         ::testing::Values(Perdida::foco, Perdida::desactivar, Perdida::cerrar),
                         [](const auto& caso) {
                           return std::string(caso.param == Perdida::foco         ? "foco"
                                              : caso.param == Perdida::desactivar ? "desactivar"
                                                                                  : "cerrar");
                         });

// Sólo el agarre cuenta el movimiento: pasar por encima no mueve nada en el mundo.
TEST_F(MesaSinPantalla, SinAgarrarElMovimientoNoCuentaYEscapeLoDevuelve) {
  mover(10, 10);
  mundo().avanzar(0.1);
  EXPECT_EQ(dx_, 0);
  clic(Qt::LeftButton);
  EXPECT_TRUE(area().agarrado());
  tecla(Qt::Key_Escape, true);
  EXPECT_FALSE(area().agarrado());
  mover(10, 10);
  mundo().avanzar(0.1);
  EXPECT_EQ(dx_, 0);
}

// El estado para quien mira desde fuera: se escribe entero una vez por vuelta del bucle, por
// muchos tics que lleguen en ella.
TEST_F(MesaSinPantalla, ElEstadoSeEscribeUnaVezPorVueltaDelBucle) {
  const auto ruta = std::filesystem::temp_directory_path() /
                    ("vadrilo-mesa-" + std::to_string(::getpid()) + ".json");
  mesa_.escribirEstadoEn(ruta.string());
  const auto escrituras = mesa_.escriturasEstado();
  rueda({0, -120});
  mundo().avanzar(1);
  QCoreApplication::processEvents();
  EXPECT_EQ(mesa_.escriturasEstado(), escrituras + 1);
  std::ifstream f(ruta);
  const nlohmann::json j = nlohmann::json::parse(f);
  EXPECT_EQ(j["desplazamiento"], 60);
  EXPECT_EQ(j["tics"], 13);
  EXPECT_EQ(j["area"]["ancho"], area().width());
  std::filesystem::remove(ruta);
}

// En el programa: la mesa va con el reloj de la ventana (una pared de mentira: nada espera). Su
// gesto llega al mundo a la hora de la pared, y el mundo corre cuando la pared avanza. Al
// rehacer el mundo (otro sistema), la mesa se rehace con la sesión nueva y sigue abierta.
TEST(MesaEnLaVentana, VaConElRelojYSeRehaceConElMundo) {
  double pared = 0;
  escritorio::Ventana::Opciones opciones;
  opciones.mesa = true;
  escritorio::Ventana v(opciones, [&] { return pared; });
  v.show();
  ASSERT_NE(v.mesa(), nullptr);
  EXPECT_TRUE(v.mesa()->isVisible());
  pared = 3;
  v.reloj().ponerAlDia();
  // A la zona de la mesa de ahora: al rehacerse el mundo es otra.
  auto muesca = [&] {
    escritorio::AreaPruebas& area = v.mesa()->area();
    const QPointF c(area.rect().center());
    QWheelEvent e(c, area.mapToGlobal(c), {}, {0, -120}, Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(&area, &e);
  };
  muesca();
  EXPECT_EQ(v.mesa()->desplazamiento(), 0);
  pared = 4;
  v.reloj().ponerAlDia();
  EXPECT_EQ(v.mesa()->desplazamiento(), 60);

  v.cambiarSistema(true);
  ASSERT_NE(v.mesa(), nullptr);
  EXPECT_TRUE(v.mesa()->isVisible());
  EXPECT_EQ(v.mesa()->desplazamiento(), 0);
  pared = 7;
  v.reloj().ponerAlDia();
  muesca();
  pared = 8;
  v.reloj().ponerAlDia();
  // En 10.4 no hay eventos continuos: lo suave llega en eventos de una línea (seis por muesca),
  // y la página baja seis de sus líneas.
  EXPECT_EQ(v.mesa()->desplazamiento(), 6 * escritorio::Demostracion::altoLinea);
}

// Los nombres de las pulsaciones, del código del teclado de Mac.
TEST(TeclasMesa, NombreDeCadaPulsacion) {
  using escritorio::textoPulsacion;
  EXPECT_EQ(textoPulsacion(123, 0x100000), "⌘←");
  EXPECT_EQ(textoPulsacion(124, 0x100000), "⌘→");
  EXPECT_EQ(textoPulsacion(0, 0x1E0000), "⌃⌥⇧⌘A");
  EXPECT_EQ(textoPulsacion(40, 0x120000), "⇧⌘K");
  EXPECT_EQ(textoPulsacion(18, 0), "1");
  EXPECT_EQ(textoPulsacion(29, 0), "0");
  EXPECT_EQ(textoPulsacion(36, 0), "↩");
  EXPECT_EQ(textoPulsacion(53, 0), "⎋");
  EXPECT_EQ(textoPulsacion(48, 0x40000), "⌃⇥");
  EXPECT_EQ(textoPulsacion(49, 0), "espacio");
  EXPECT_EQ(textoPulsacion(122, 0), "F1");
  EXPECT_EQ(textoPulsacion(111, 0), "F12");
  EXPECT_EQ(textoPulsacion(125, 0x10000), "↓");  // el bloqueo de mayúsculas no se enseña
  EXPECT_EQ(textoPulsacion(10, 0), "tecla 10");
}

}  // namespace
