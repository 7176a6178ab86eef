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
#include <QLayout>
#include <QMouseEvent>
#include <QWheelEvent>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "agent/nombres.h"
#include "escritorio/mesa.h"
#include "escritorio/mesa_area.h"
#include "escritorio/mesa_graficas.h"
#include "escritorio/mesa_pagina.h"
#include "escritorio/mesa_teclas.h"
#include "escritorio/ventana.h"
#include "mundo/usuario.h"
#include "sesion/guion.h"
#include "sesion/sesion.h"
#include "tests/soporte/orden_guion.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using pruebas::orden;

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
    // La curva configurada de los ajustes de partida, medida aparte: ya está cuando empieza la
    // prueba (nada llega a destiempo en medio).
    EXPECT_TRUE(mesa_.curvaConfigurada().esperar(20000));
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
  // El clic que da el ratón a la zona: sólo lo da, en el mundo no se pulsa nada.
  void tomarRaton() {
    const std::size_t desde = linea_.size();
    clic(Qt::LeftButton);
    mundo().avanzar(0.1);
    ASSERT_TRUE(area().agarrado());
    EXPECT_EQ(linea_.find("botón 0", desde), std::string::npos) << linea_.substr(desde);
  }
  void tecla(Qt::Key k, bool abajo) {
    QKeyEvent e(abajo ? QEvent::KeyPress : QEvent::KeyRelease, k, Qt::NoModifier);
    QApplication::sendEvent(&area(), &e);
  }

  // Lo que harían los temporizadores de las gráficas: rehacer ya lo que esperaba su turno.
  void graficasAlDia() {
    for (escritorio::GraficaMesa* g : {&mesa_.graficaDesplazamiento(), &mesa_.graficaCurva()}) {
      if (g->imagenPendiente()) g->tocaImagen();
    }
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

// Cinco líneas por muesca: un solo evento de cinco líneas, la página salta cinco de golpe, a los
// píxeles por línea del sistema.
TEST_F(MesaSinPantalla, CincoLineasPorMuescaSaltanCincoLineas) {
  enPanel("menu modo 1");
  enPanel("deslizador lineas 5");
  rueda({0, -120});
  mundo().avanzar(1);
  EXPECT_EQ(ruedas_, 1);
  EXPECT_EQ(mesa_.desplazamiento(), 5 * sim::pixelesPorLinea);
}

// La página y la gráfica cuentan lo mismo de lo mismo: por cada gesto, lo que baja la página es
// lo que suma la gráfica del último desplazamiento (una sola conversión de líneas a píxeles).
struct CasoRueda {
  const char* nombre;
  std::vector<std::string> panel;
  QPoint angulo, pixeles;
  double baja;
};

class PaginaYGrafica : public MesaSinPantalla, public ::testing::WithParamInterface<CasoRueda> {};

TEST_P(PaginaYGrafica, CuentanLosMismosPixeles) {
  // La página lejos de sus bordes: nada se recorta.
  for (int i = 0; i < 4; ++i) {
    rueda({0, -120});
    mundo().avanzar(1);
  }
  for (const auto& l : GetParam().panel) enPanel(l);
  const double antes = mesa_.desplazamiento();
  rueda(GetParam().angulo, GetParam().pixeles);
  mundo().avanzar(1);
  double grafica = 0;
  for (const auto& t : sesion_.graficas().ultimoDesplazamiento()) grafica += double(t.pixelesV);
  EXPECT_EQ(mesa_.desplazamiento() - antes, -grafica);
  EXPECT_EQ(mesa_.desplazamiento() - antes, GetParam().baja);
  graficasAlDia();
  mesa_.graficaDesplazamiento().grab();
  const auto svg = mesa_.graficaDesplazamiento().svg();
  EXPECT_NE(svg.find(", " + std::to_string(int(grafica)) + " píxeles en vertical"),
            std::string::npos)
      << svg.substr(0, 600);
}

INSTANTIATE_TEST_SUITE_P(
    Mesa, PaginaYGrafica,
    ::testing::Values(
        CasoRueda{"tresLineas", {"menu modo 1", "deslizador lineas 3"}, {0, -120}, {}, 30},
        CasoRueda{"cincoInvertidas",
                  {"menu modo 1", "deslizador lineas 5", "casilla invertirV"},
                  {0, -120},
                  {},
                  -50},
        CasoRueda{"delSistema", {"menu modo 0"}, {0, -240}, {}, 20},
        CasoRueda{"suave", {}, {0, -120}, {}, 60},
        CasoRueda{"pixeles", {}, {0, -120}, {0, -23}, 23}),
    [](const auto& caso) { return std::string(caso.param.nombre); });

// Las gráficas son el SVG de la sesión pintado; la imagen se rehace sólo cuando cambian sus datos
// y le toca: pintar otra vez sin más no la rehace, mientras espera su turno se pinta la de antes,
// y un gesto de rueda no toca la de la curva (grab pinta aunque la plataforma sin pantalla no
// muestre la ventana).
TEST_F(MesaSinPantalla, LasGraficasSonSuSvgYSeRehacenSoloConSusDatos) {
  auto& curva = mesa_.graficaCurva();
  auto& rueda1 = mesa_.graficaDesplazamiento();
  graficasAlDia();
  curva.grab();
  rueda1.grab();
  const auto hechasCurva = curva.imagenesHechas(), hechasRueda = rueda1.imagenesHechas();
  curva.grab();
  rueda1.grab();
  EXPECT_EQ(curva.imagenesHechas(), hechasCurva);
  EXPECT_EQ(rueda1.imagenesHechas(), hechasRueda);
  rueda({0, -120});
  mundo().avanzar(1);
  EXPECT_TRUE(rueda1.imagenPendiente());
  EXPECT_FALSE(curva.imagenPendiente());
  rueda1.grab();
  EXPECT_EQ(rueda1.imagenesHechas(), hechasRueda) << "antes de su turno, la imagen de antes";
  graficasAlDia();
  curva.grab();
  rueda1.grab();
  EXPECT_EQ(curva.imagenesHechas(), hechasCurva);
  EXPECT_EQ(rueda1.imagenesHechas(), hechasRueda + 1);
  EXPECT_EQ(rueda1.svg(), sesion::svgDesplazamiento(sesion_.graficas(), rueda1.lienzo()));
  clic(Qt::LeftButton);
  mover(6, 8);
  mundo().avanzar(0.1);
  graficasAlDia();
  curva.grab();
  EXPECT_EQ(curva.imagenesHechas(), hechasCurva + 1);
  EXPECT_NE(curva.svg().find("data-entrada=\"10\""), std::string::npos);
}

// Al cambiar un ajuste del puntero, la curva configurada es la que mide el agente aparte con los
// ajustes nuevos, y es lo que luego hace el agente de la sesión; lo movido antes queda apagado.
TEST_F(MesaSinPantalla, LaCurvaConfiguradaSigueAlDeslizadorYEsLaDelAgente) {
  auto configurada = [&] { return mesa_.graficaCurva().opcionesCurva().configurada; };
  ASSERT_TRUE(configurada());
  EXPECT_EQ(configurada()->at(9).second, 10) << "sin curva propia, la diagonal";
  clic(Qt::LeftButton);
  mover(10, 0);
  mundo().avanzar(0.1);
  for (const char* orden : {"casilla curva", "deslizador cSens 1.7", "deslizador cSens 2.3"}) {
    enPanel(orden);
    EXPECT_FALSE(configurada()) << orden << ": la de antes no se enseña como la de ahora";
    ASSERT_TRUE(mesa_.curvaConfigurada().esperar(20000));
    ASSERT_TRUE(configurada()) << orden;
  }
  EXPECT_EQ(mesa_.ajustesPuntero().at(vadrilo::claveCurvaSensibilidad),
            plataforma::Valor::real(2.3));
  EXPECT_EQ(mesa_.movimientosDesdeAjustes(), 0u);
  graficasAlDia();
  mesa_.graficaCurva().grab();
  EXPECT_NE(mesa_.graficaCurva().svg().find("class=\"configurada\""), std::string::npos)
      << "la curva nueva, antes de mover el ratón";
  // El agente de la sesión hace ahora lo medido aparte (a menos de sus fracciones arrastradas).
  dx_ = 0;
  for (int i = 0; i < 8; ++i) {
    mundo().inyectarMovimiento(mundo().ahora(), 12, 0);
    mundo().asentar();
  }
  EXPECT_NEAR(configurada()->at(11).second, double(dx_) / 8, 0.125 + 1e-9);
  EXPECT_GT(dx_, 8 * 12);
  graficasAlDia();
  mesa_.graficaCurva().grab();
  const std::string svg = mesa_.graficaCurva().svg();
  EXPECT_NE(svg.find("class=\"configurada\""), std::string::npos);
  EXPECT_NE(svg.find("class=\"punto-anterior\""), std::string::npos) << "el de antes, apagado";
  EXPECT_NE(svg.find("8 movimientos desde el último cambio"), std::string::npos);
}

// Medir aparte no toca el mundo de la sesión: ni una línea en su línea de tiempo, ni un disparo en
// su agenda, ni un archivo de preferencias.
TEST_F(MesaSinPantalla, MedirAparteNoTocaElMundoDeLaSesion) {
  const std::string antes = linea_;
  const auto disparos = mundo().disparos();
  const auto preferencias = mundo().cambiosEnPreferencias();
  for (double sens : {0.5, 3.0}) {
    mesa_.curvaConfigurada().pedir(
        {{vadrilo::claveCurvaPropia, plataforma::Valor::booleano(true)},
         {vadrilo::claveCurvaSensibilidad, plataforma::Valor::real(sens)}});
    ASSERT_TRUE(mesa_.curvaConfigurada().esperar(20000));
    ASSERT_TRUE(mesa_.curvaConfigurada().curva());
    // Una cuenta por evento, por debajo del umbral: la ganancia base.
    EXPECT_NEAR(mesa_.curvaConfigurada().curva()->at(0).second, sens, 0.125);
  }
  EXPECT_EQ(linea_, antes);
  EXPECT_EQ(mundo().disparos(), disparos);
  EXPECT_EQ(mundo().cambiosEnPreferencias(), preferencias);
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
  tomarRaton();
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
  if (GetParam().boton != Qt::NoButton) {
    tomarRaton();
    clic(GetParam().boton);
  }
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
  tomarRaton();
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
  tomarRaton();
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
  tomarRaton();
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

// El estado para quien mira desde fuera: se escribe entero, a lo más una vez por cuadro de la
// pantalla por muchos tics que lleguen en él, y sólo si cambió; quieta, la mesa no lo pide.
TEST_F(MesaSinPantalla, ElEstadoSeEscribeAloMasUnaVezPorCuadro) {
  const auto ruta = std::filesystem::temp_directory_path() /
                    ("vadrilo-mesa-" + std::to_string(::getpid()) + ".json");
  mesa_.escribirEstadoEn(ruta.string());
  const auto escrituras = mesa_.escriturasEstado();
  EXPECT_FALSE(mesa_.estadoPendiente());
  rueda({0, -120});
  mundo().avanzar(1);
  EXPECT_TRUE(mesa_.estadoPendiente());
  EXPECT_EQ(mesa_.escriturasEstado(), escrituras) << "trece tics, y aún ninguna escritura";
  mesa_.escribirEstado();  // lo que hace su temporizador, un cuadro después
  EXPECT_EQ(mesa_.escriturasEstado(), escrituras + 1);
  EXPECT_FALSE(mesa_.estadoPendiente());
  std::ifstream f(ruta);
  const nlohmann::json j = nlohmann::json::parse(f);
  EXPECT_EQ(j["desplazamiento"], 60);
  EXPECT_EQ(j["pixelesUltimoDesplazamiento"], -60);
  EXPECT_EQ(j["pixelesPorLinea"], sim::pixelesPorLinea);
  EXPECT_EQ(j["tics"], 13);
  EXPECT_EQ(j["area"]["ancho"], area().width());
  EXPECT_EQ(j["pagina"]["alto"], mesa_.pagina().height());
  EXPECT_EQ(j["graficaCurva"]["ancho"], mesa_.graficaCurva().width());
  // Sin nada nuevo no se escribe otra vez, ni se pide.
  mesa_.escribirEstado();
  EXPECT_EQ(mesa_.escriturasEstado(), escrituras + 1);
  mundo().avanzar(1);
  EXPECT_FALSE(mesa_.estadoPendiente());
  std::filesystem::remove(ruta);
}

// La mesa cabe en el sitio que le deja la ventana en una pantalla de 1366×768 (su panel acoplado,
// unos 720×450), y en uno mayor crece: la zona, la página y las dos gráficas se ven enteras, sin
// taparse, y la página (con su demostración) se lleva lo que sobra.
TEST_F(MesaSinPantalla, CabeEnSuSitioYCreceConEl) {
  const QSize minimo = mesa_.minimumSizeHint();
  EXPECT_LE(minimo.width(), 700);
  EXPECT_LE(minimo.height(), 430);
  int anchoPagina = 0, altoPagina = 0, anchoZona = 0;
  for (const QSize sitio : {QSize(700, 430), QSize(1000, 620), QSize(1400, 900)}) {
    SCOPED_TRACE(std::to_string(sitio.width()) + "x" + std::to_string(sitio.height()));
    mesa_.resize(sitio);
    mesa_.layout()->activate();
    QCoreApplication::sendPostedEvents();
    const std::vector<QWidget*> partes = {&area(), &mesa_.pagina(), &mesa_.graficaDesplazamiento(),
                                          &mesa_.graficaCurva()};
    for (std::size_t i = 0; i < partes.size(); ++i) {
      EXPECT_TRUE(mesa_.rect().contains(partes[i]->geometry()))
          << partes[i]->objectName().toStdString();
      for (std::size_t k = i + 1; k < partes.size(); ++k) {
        EXPECT_FALSE(partes[i]->geometry().intersects(partes[k]->geometry()));
      }
    }
    const auto& pagina = mesa_.pagina();
    EXPECT_EQ(mesa_.demostracion().ancho(), pagina.width());
    EXPECT_EQ(mesa_.demostracion().alto(), pagina.height());
    EXPECT_GT(pagina.width(), anchoPagina);
    EXPECT_GT(pagina.height(), altoPagina);
    EXPECT_GT(pagina.width(), area().width());
    if (anchoZona != 0) {
      EXPECT_EQ(area().width(), anchoZona) << "lo que sobra es de la página";
    }
    anchoPagina = pagina.width();
    altoPagina = pagina.height();
    anchoZona = area().width();
  }
}

// En el programa: la mesa va con el reloj de la ventana (una pared de mentira: nada espera). Su
// gesto llega al mundo a la hora de la pared, y el mundo corre cuando la pared avanza. Al
// rehacer el mundo (otro sistema), la mesa se rehace con la sesión nueva y sigue abierta.
TEST(MesaEnLaVentana, VaConElRelojYSeRehaceConElMundo) {
  double pared = 0;
  escritorio::Ventana::Opciones opciones;
  opciones.mesa = true;
  // Sus ajustes en un archivo propio, nunca en los del usuario; se va después de la ventana.
  struct Temporal {
    std::filesystem::path ruta = std::filesystem::temp_directory_path() /
                                 ("vadrilo-mesa-ventana-" + std::to_string(::getpid()) + ".conf");
    Temporal() { std::filesystem::remove(ruta); }
    ~Temporal() { std::filesystem::remove(ruta); }
  } ajustes;
  opciones.ajustes = ajustes.ruta.string();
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

  v.cambiarSistema(sim::Sistema::tiger);
  ASSERT_NE(v.mesa(), nullptr);
  EXPECT_TRUE(v.mesa()->isVisible());
  EXPECT_EQ(v.mesa()->desplazamiento(), 0);
  pared = 7;
  v.reloj().ponerAlDia();
  muesca();
  pared = 8;
  v.reloj().ponerAlDia();
  // En 10.4 no hay eventos continuos: lo suave llega en eventos de una línea (seis por muesca),
  // y la página baja seis líneas del sistema, los 60 píxeles de la muesca.
  EXPECT_EQ(v.mesa()->desplazamiento(), 6 * sim::pixelesPorLinea);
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
