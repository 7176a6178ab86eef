// Cómo pinta la mesa de pruebas, sin pantalla (offscreen) y contando, nunca midiendo tiempos: la
// página pinta sólo lo que cambió, a lo más una vez por cuadro, a cualquier tamaño, y lo que queda
// en pantalla es lo mismo que pintarla entera; las gráficas se rehacen a lo más diez veces por
// segundo; el clic que da el ratón a la zona de pruebas no llega al mundo.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>
#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "escritorio/mesa_area.h"
#include "escritorio/mesa_demo.h"
#include "escritorio/mesa_graficas.h"
#include "escritorio/mesa_pagina.h"
#include "plataforma/eventos.h"
#include "sesion/graficas.h"
#include "sesion/raton_real.h"
#include "sesion/sesion.h"

namespace {

using escritorio::Demostracion;
using escritorio::PaginaMesa;

// Los píxeles que cubre una región.
long long pixeles(const QRegion& r) {
  long long n = 0;
  for (const QRect& q : r) n += static_cast<long long>(q.width()) * q.height();
  return n;
}

// La página sola con su demostración, la hora del mundo y una pared de mentira. El temporizador
// del cuadro no corre nunca: la prueba hace ella el cuadro (pintarCuadro) y entrega sólo lo que
// Qt tiene en cola (el repintado pedido), sin temporizadores.
class PaginaSinPantalla : public ::testing::Test {
 public:
  PaginaSinPantalla() {
    pagina_.show();
    // Se ve y se pinta entera; aún no hay ningún cuadro pedido.
    QCoreApplication::processEvents();
  }

  static void vuelta() { QCoreApplication::sendPostedEvents(); }

  void entregar(plataforma::TipoEvento tipo, std::initializer_list<std::pair<int, long>> campos) {
    campos_.fill(0);
    for (const auto& [c, v] : campos) campos_[static_cast<std::size_t>(c)] = v;
    demo_.entregado({ahora_, tipo, 0, {0, 0}, campos_.data(), std::nullopt});
    pagina_.cambiado();
  }
  // Un tic continuo de la rueda suave, en píxeles: negativos bajan la página.
  void rueda(long pixeles) {
    entregar(plataforma::tipoRueda,
             {{plataforma::campoRuedaContinua, 1}, {plataforma::campoRuedaPuntos1, pixeles}});
  }
  void mover(long dx, long dy) {
    entregar(plataforma::tipoMovido,
             {{plataforma::campoDeltaX, dx}, {plataforma::campoDeltaY, dy}});
  }
  void marca(const std::string& nombre) {
    demo_.anotado({ahora_, "dock", "recibe " + nombre});
    pagina_.cambiado();
  }
  // Lo que hace el temporizador del cuadro un cuadro después, y el repintado que pida.
  void cuadro() {
    pared_ += PaginaMesa::segundosPorCuadro;
    pagina_.pintarCuadro();
    vuelta();
  }

  // Lo que hay en pantalla (la imagen de la ventana) contra la página pintada entera de nuevo.
  void comoPintadaEntera() {
    const QImage pantalla = pagina_.screen()
                                ->grabWindow(pagina_.winId())
                                .toImage()
                                .convertToFormat(QImage::Format_RGB32);
    const QImage entera = pagina_.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(pantalla.size(), entera.size());
    int distintos = 0;
    for (int y = 0; y < entera.height(); ++y) {
      for (int x = 0; x < entera.width(); ++x)
        distintos += pantalla.pixel(x, y) != entera.pixel(x, y);
    }
    EXPECT_EQ(distintos, 0);
  }

  double ahora_ = 100, pared_ = 1000;
  Demostracion demo_{520, 560};
  PaginaMesa pagina_{demo_, [this] { return ahora_; }, nullptr, [this] { return pared_; }};
  std::array<std::int64_t, plataforma::numeroDeCampos> campos_{};
};

// Cada cambio pinta una vez, sólo lo que cambió (un tic corre lo pintado y pinta la franja que
// entra, el cursor y el indicador; una marca, su caja), y lo que queda es la página entera. La
// página va al tamaño que le dan: igual con la de partida que con una estrecha y baja (la de una
// pantalla pequeña) o una grande.
struct CasoCambio {
  const char* nombre;
  std::function<void(PaginaSinPantalla&)> antes;  // dónde empieza (pintado y asentado)
  std::function<void(PaginaSinPantalla&)> cambio;
  int filas;            // las filas enteras de la página que puede pintar (-1: todas)
  long long extra = 0;  // y los píxeles de lo dibujado encima
};

class CambiosDeLaPagina : public PaginaSinPantalla,
                          public ::testing::WithParamInterface<std::tuple<CasoCambio, QSize>> {};

constexpr long long adornos = 3000;     // el cursor y el indicador, donde estaban y donde están
constexpr long long rotulo = 400 * 30;  // lo que ocupa la marca de una notificación

TEST_P(CambiosDeLaPagina, PintanSoloLoQueCambioYQuedaComoEntera) {
  const auto& [caso, tamano] = GetParam();
  pagina_.resize(tamano);
  ASSERT_EQ(QSize(int(demo_.ancho()), int(demo_.alto())), tamano) << "la demostración, a su tamaño";
  QCoreApplication::processEvents();
  if (caso.antes) {
    caso.antes(*this);
    cuadro();
  }
  const auto antes = pagina_.repintados();
  caso.cambio(*this);
  vuelta();
  EXPECT_EQ(pagina_.repintados(), antes) << "nada se pinta antes del cuadro";
  cuadro();
  ASSERT_EQ(pagina_.repintados(), antes + 1);
  const long long ancho = tamano.width();
  const long long maximo =
      caso.filas < 0 ? ancho * tamano.height() : ancho * caso.filas + caso.extra;
  EXPECT_LE(pixeles(pagina_.ultimaRegion()), maximo);
  comoPintadaEntera();
}

INSTANTIATE_TEST_SUITE_P(
    Mesa, CambiosDeLaPagina,
    ::testing::Combine(
        ::testing::Values(CasoCambio{"tic_suave", {}, [](auto& f) { f.rueda(-10); }, 10, adornos},
                          CasoCambio{"tres_lineas", {}, [](auto& f) { f.rueda(-60); }, 60, adornos},
                          CasoCambio{"hacia_arriba", [](auto& f) { f.rueda(-300); },
                                     [](auto& f) { f.rueda(7); }, 7, adornos},
                          CasoCambio{"dos_tics_en_un_cuadro",
                                     {},
                                     [](auto& f) {
                                       f.rueda(-10);
                                       f.rueda(-6);
                                     },
                                     16,
                                     adornos},
                          CasoCambio{"cursor", {}, [](auto& f) { f.mover(40, -25); }, 0, adornos},
                          // El anillo y el rótulo de un clic viajan con el texto al correr la
                          // página: se pintan donde quedan.
                          CasoCambio{"tic_con_marca",
                                     [](auto& f) {
                                       f.marca("com.apple.dashboard.awake");
                                       f.mover(-100, 80);
                                     },
                                     [](auto& f) { f.rueda(-12); }, 12, adornos + 2 * rotulo},
                          CasoCambio{"marca_nueva",
                                     {},
                                     [](auto& f) { f.marca("com.apple.dashboard.awake"); },
                                     0,
                                     adornos + rotulo},
                          CasoCambio{"marca_que_se_apaga",
                                     [](auto& f) { f.marca("com.apple.dashboard.awake"); },
                                     [](auto& f) {
                                       f.ahora_ += 0.4;
                                       f.pagina_.animar();
                                     },
                                     0, adornos + 2 * rotulo},
                          // Más de lo que se ve: entera.
                          CasoCambio{"salto", {}, [](auto& f) { f.rueda(-2000); }, -1}),
        ::testing::Values(QSize(520, 560), QSize(300, 200), QSize(900, 700))),
    [](const auto& caso) {
      const QSize medida = std::get<1>(caso.param);
      return std::string(std::get<0>(caso.param).nombre) + "_" + std::to_string(medida.width()) +
             "x" + std::to_string(medida.height());
    });

// Al cambiar de tamaño, la demostración va con la página: el cursor y lo bajado se quedan donde
// estaban mientras quepan (abajo del todo, la página sigue abajo del todo), se pinta entera una
// vez y lo que queda es la página entera; lo siguiente vuelve a pintar sólo lo que cambia.
TEST_F(PaginaSinPantalla, AlCambiarDeTamanoLaDemostracionVaConElla) {
  int avisos = 0;
  QObject::connect(&pagina_, &PaginaMesa::redimensionada, [&] { ++avisos; });
  mover(200, 200);  // a (460, 480)
  rueda(-1000);
  cuadro();
  rueda(-1000000);  // abajo del todo
  cuadro();
  const double maximo = demo_.desplazamientoMaximo();
  ASSERT_EQ(demo_.desplazamiento(), maximo);

  pagina_.resize(300, 200);
  QCoreApplication::processEvents();
  EXPECT_EQ(avisos, 1);
  EXPECT_EQ(demo_.ancho(), 300);
  EXPECT_EQ(demo_.alto(), 200);
  EXPECT_EQ(demo_.cursor().x, 300);
  EXPECT_EQ(demo_.cursor().y, 200);
  EXPECT_EQ(demo_.desplazamiento(), maximo) << "más baja, cabe lo mismo: no se mueve";
  EXPECT_EQ(demo_.desplazamientoMaximo(), maximo + 360);
  comoPintadaEntera();

  // Más alta que antes: lo de abajo del todo sube lo que crece.
  pagina_.resize(640, 760);
  QCoreApplication::processEvents();
  EXPECT_EQ(avisos, 2);
  EXPECT_EQ(demo_.desplazamiento(), maximo - 200);
  EXPECT_EQ(demo_.cursor().x, 300) << "el cursor, donde estaba";
  comoPintadaEntera();
  const auto antes = pagina_.repintados();
  rueda(10);
  cuadro();
  EXPECT_EQ(pagina_.repintados(), antes + 1);
  EXPECT_LE(pixeles(pagina_.ultimaRegion()), 640 * 10 + adornos);
  comoPintadaEntera();
}

// Lo que llega en un mismo cuadro se pinta junto, y el cuadro siguiente espera a que pase uno
// de la pantalla desde el último: los tics de una muesca suave, uno por cuadro, pintan una vez
// por evento entregado; todos en un cuadro, una vez.
TEST_F(PaginaSinPantalla, AloMasUnRepintadoPorCuadro) {
  pared_ += 1;
  auto antes = pagina_.repintados();
  for (long tic : {15, 10, 6, 3, 2}) rueda(-tic);
  EXPECT_TRUE(pagina_.cuadroPendiente());
  EXPECT_EQ(pagina_.esperaCuadroMs(), 0);  // el último cuadro queda lejos: ya
  pagina_.pintarCuadro();
  vuelta();
  EXPECT_EQ(pagina_.repintados(), antes + 1);
  EXPECT_EQ(demo_.desplazamiento(), 36);

  // 5 ms después del cuadro: el siguiente, a los 16,7 ms de éste.
  pared_ += 0.005;
  rueda(-2);
  EXPECT_TRUE(pagina_.cuadroPendiente());
  EXPECT_EQ(pagina_.esperaCuadroMs(), 12);
  vuelta();
  EXPECT_EQ(pagina_.repintados(), antes + 1);

  antes = pagina_.repintados();
  const std::vector<long> tics = {15, 10, 6, 3, 2, 2, 1, 1, 1, 1, 1, 1, 1};
  for (long tic : tics) {
    rueda(-tic);
    cuadro();
  }
  EXPECT_EQ(pagina_.repintados(), antes + tics.size());
  comoPintadaEntera();
}

// Si nada de lo que se ve cambió, no se pinta nada.
TEST_F(PaginaSinPantalla, SinNadaQueVerNoSePinta) {
  struct Caso {
    const char* nombre;
    std::function<void()> hacer;
  };
  const std::vector<Caso> casos = {
      {"un cambio sin cambio", [&] { pagina_.cambiado(); }},
      {"la rueda arriba del todo", [&] { rueda(40); }},
      {"un movimiento contra el borde",
       [&] {
         mover(-1000, 0);
         mover(-5, 0);
       }},
      {"la animación sin marcas", [&] { pagina_.animar(); }},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    c.hacer();
    cuadro();
    const auto antes = pagina_.repintados();
    c.hacer();
    cuadro();
    EXPECT_EQ(pagina_.repintados(), antes);
  }
  // Una marca que ya se apagó: el cuadro que la quita pinta; después, nada, y la animación para.
  marca("com.apple.dashboard.awake");
  cuadro();
  ahora_ += Demostracion::vidaMarca;
  pagina_.animar();
  EXPECT_FALSE(pagina_.animando());
  cuadro();
  const auto antes = pagina_.repintados();
  pagina_.animar();
  cuadro();
  EXPECT_EQ(pagina_.repintados(), antes);
  comoPintadaEntera();
}

// Una gráfica con sus datos a mano y una pared de mentira: su temporizador no corre nunca, la
// prueba hace lo que haría cuando vence (tocaImagen) y entrega el repintado que pida.
class GraficaSinPantalla : public ::testing::Test {
 public:
  GraficaSinPantalla() {
    grafica_.resize(480, 250);
    grafica_.show();
    QCoreApplication::processEvents();  // la primera imagen, al verse
  }

  // Un tic de la rueda suave que llega a las aplicaciones, un cuadro después del anterior; si el
  // temporizador vence antes, vence a su hora.
  void tic() {
    const double siguiente = pared_ + 1.0 / 60;
    if (grafica_.imagenPendiente() && vence_ <= siguiente) vencer();
    pared_ = siguiente;
    campos_.fill(0);
    campos_[plataforma::campoRuedaContinua] = 1;
    campos_[plataforma::campoRuedaPuntos1] = -5;
    ahora_ += 1.0 / 60;
    graficas_.entregado({ahora_, plataforma::tipoRueda, 0, {0, 0}, campos_.data(), std::nullopt});
    grafica_.datosCambiados();
    if (grafica_.imagenPendiente()) vence_ = pared_ + grafica_.esperaImagenMs() / 1000.0;
    QCoreApplication::sendPostedEvents();
  }
  // Lo que hace el temporizador a su hora, y el repintado que pide.
  void vencer() {
    pared_ = std::max(pared_, vence_);
    grafica_.tocaImagen();
    QCoreApplication::sendPostedEvents();
  }

  double ahora_ = 100, pared_ = 1000, vence_ = 0;
  sesion::Graficas graficas_;
  escritorio::GraficaMesa grafica_{graficas_, escritorio::GraficaMesa::Tipo::desplazamiento,
                                   nullptr, [this] { return pared_; }};
  std::array<std::int64_t, plataforma::numeroDeCampos> campos_{};
};

// Dos segundos de tics a sesenta por segundo, sin parar, rehacen la imagen una vez por cada
// segundosSinPonerseAlDia, no sesenta por segundo; entre medias se pinta la guardada. Al parar,
// la última llega tras segundosDeCalma y es la de todos los datos, y después nada queda armado ni
// se rehace al pintar otra vez.
TEST_F(GraficaSinPantalla, SinCalmaSeRehaceUnaVezPorIntervaloYAlPararEnSeguida) {
  using escritorio::GraficaMesa;
  const auto antes = grafica_.imagenesHechas();
  ASSERT_GE(antes, 1u);
  for (int i = 0; i < 120; ++i) tic();
  const auto hechas = grafica_.imagenesHechas() - antes;
  const double intervalos = 2.0 / GraficaMesa::segundosSinPonerseAlDia;
  EXPECT_LE(static_cast<double>(hechas), intervalos);
  EXPECT_GE(static_cast<double>(hechas), intervalos - 1)
      << "con los datos cambiando sin parar, también se pone al día";
  EXPECT_LE(vence_ - pared_, GraficaMesa::segundosDeCalma + 0.001) << "al parar, en seguida";
  ASSERT_TRUE(grafica_.imagenPendiente());
  vencer();
  EXPECT_EQ(grafica_.svg(), sesion::svgDesplazamiento(graficas_, grafica_.lienzo()));
  EXPECT_EQ(graficas_.ultimoDesplazamiento().size(), 120u);
  EXPECT_FALSE(grafica_.imagenPendiente());
  const auto quieta = grafica_.imagenesHechas();
  grafica_.update();
  grafica_.repaint();
  EXPECT_EQ(grafica_.imagenesHechas(), quieta) << "pintarla otra vez es copiar la imagen";
}

// Pintada en otro hilo (el programa): mientras llega, la ventana pinta la imagen de antes y no
// pide otra; al llegar, es la de los datos que había al pedirla, y lo que cambió mientras tanto
// se pide después, una vez.
TEST_F(GraficaSinPantalla, EnOtroHiloSePintaLaDeAntesHastaQueLlega) {
  struct EnOtroHilo {
    EnOtroHilo() { escritorio::GraficaMesa::pintarEnOtroHilo(true); }
    ~EnOtroHilo() { escritorio::GraficaMesa::pintarEnOtroHilo(false); }
  } enOtroHilo;
  const auto antes = grafica_.imagenesHechas();
  tic();
  vence_ = pared_;
  vencer();
  ASSERT_TRUE(grafica_.pintandoAparte() || grafica_.imagenesHechas() == antes);
  const std::string pedido = grafica_.svg();
  EXPECT_EQ(pedido, sesion::svgDesplazamiento(graficas_, grafica_.lienzo()));
  // Más datos mientras se pinta: no se pide otra aún.
  for (int i = 0; i < 3; ++i) tic();
  grafica_.repaint();
  EXPECT_EQ(grafica_.svg(), pedido);
  EXPECT_EQ(grafica_.imagenesHechas(), antes);
  grafica_.esperarPintado();
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  EXPECT_EQ(grafica_.imagenesHechas(), antes + 1);
  // Lo de después, a su hora, en otra.
  if (grafica_.imagenPendiente()) vencer();
  grafica_.repaint();
  grafica_.esperarPintado();
  QCoreApplication::processEvents();
  EXPECT_EQ(grafica_.imagenesHechas(), antes + 2);
  EXPECT_EQ(grafica_.svg(), sesion::svgDesplazamiento(graficas_, grafica_.lienzo()));
}

// Escondida (la pestaña de la mesa detrás de otra), los datos que cambian no arman nada; al verse
// se rehace una vez, con todos.
TEST_F(GraficaSinPantalla, EscondidaNoSeArmaYAlVerseSePoneAlDia) {
  grafica_.hide();
  const auto antes = grafica_.imagenesHechas();
  for (int i = 0; i < 30; ++i) tic();
  EXPECT_FALSE(grafica_.imagenPendiente());
  EXPECT_EQ(grafica_.imagenesHechas(), antes);
  grafica_.show();
  QCoreApplication::processEvents();
  EXPECT_EQ(grafica_.imagenesHechas(), antes + 1);
  EXPECT_EQ(grafica_.svg(), sesion::svgDesplazamiento(graficas_, grafica_.lienzo()));
}

// En un sitio menor que su lienzo mínimo la gráfica se pide a ese mínimo con la forma del sitio
// (y se pinta reducida): sus títulos caben enteros; en uno mayor, a su tamaño.
TEST_F(GraficaSinPantalla, ElLienzoVaConSuSitioYNoBajaDelMinimo) {
  using escritorio::GraficaMesa;
  struct Caso {
    QSize sitio;
    double ancho, alto;
  };
  for (const Caso& c : {Caso{{480, 250}, 480, 250}, Caso{{900, 400}, 900, 400},
                        Caso{{240, 150}, 480, 300}, Caso{{600, 150}, 1000, 250}}) {
    SCOPED_TRACE(std::to_string(c.sitio.width()) + "x" + std::to_string(c.sitio.height()));
    grafica_.resize(c.sitio);
    grafica_.repaint();
    EXPECT_EQ(grafica_.lienzo().ancho, c.ancho);
    EXPECT_EQ(grafica_.lienzo().alto, c.alto);
    EXPECT_GE(grafica_.lienzo().ancho, GraficaMesa::lienzoMinimo.ancho);
    EXPECT_GE(grafica_.lienzo().alto, GraficaMesa::lienzoMinimo.alto);
  }
}

// El clic que da el ratón a la zona de pruebas sólo se lo da: ni su pulsación ni su suelta
// llegan al mundo. Lo que se pulse después, sí, una vez cada cosa.
struct Paso {
  enum Que { abajo, arriba, doble, escape } que;
  Qt::MouseButton boton = Qt::LeftButton;
};

struct CasoAgarre {
  const char* nombre;
  std::vector<Paso> pasos;
  int bajadas, subidas;  // las que llegan a las aplicaciones
  bool agarrado;
};

class ClicQueAgarra : public ::testing::TestWithParam<CasoAgarre> {};

TEST_P(ClicQueAgarra, NoLlegaAlMundo) {
  sesion::Sesion sesion(
      {}, [](std::string_view) {}, false);
  int bajadas = 0, subidas = 0;
  sesion.observarEntregas([&](const sim::Entrega& e) {
    using namespace plataforma;
    bajadas +=
        e.tipo == tipoIzquierdoAbajo || e.tipo == tipoDerechoAbajo || e.tipo == tipoOtroAbajo;
    subidas +=
        e.tipo == tipoIzquierdoArriba || e.tipo == tipoDerechoArriba || e.tipo == tipoOtroArriba;
  });
  sesion::RatonReal raton(sesion.mundo());
  escritorio::AreaPruebas area(raton, [&](const auto& f) { f(raton); });
  area.resize(300, 240);
  area.show();
  const QPointF centro(area.rect().center()), global(area.mapToGlobal(area.rect().center()));
  Qt::MouseButtons pulsados;
  for (const Paso& p : GetParam().pasos) {
    if (p.que == Paso::escape) {
      QKeyEvent e(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      QApplication::sendEvent(&area, &e);
      continue;
    }
    const bool baja = p.que != Paso::arriba;
    pulsados.setFlag(p.boton, baja);
    QMouseEvent e(p.que == Paso::abajo   ? QEvent::MouseButtonPress
                  : p.que == Paso::doble ? QEvent::MouseButtonDblClick
                                         : QEvent::MouseButtonRelease,
                  centro, global, p.boton, pulsados, Qt::NoModifier);
    QApplication::sendEvent(&area, &e);
  }
  sesion.mundo().avanzar(0.1);
  EXPECT_EQ(bajadas, GetParam().bajadas);
  EXPECT_EQ(subidas, GetParam().subidas);
  EXPECT_EQ(area.agarrado(), GetParam().agarrado);
  EXPECT_TRUE(raton.pulsados().empty());
  area.soltar();
}

using P = Paso;
INSTANTIATE_TEST_SUITE_P(
    Mesa, ClicQueAgarra,
    ::testing::Values(
        CasoAgarre{"el_que_agarra", {{P::abajo}, {P::arriba}}, 0, 0, true},
        CasoAgarre{"con_un_lateral",
                   {{P::abajo, Qt::BackButton}, {P::arriba, Qt::BackButton}},
                   0,
                   0,
                   true},
        CasoAgarre{
            "y_el_siguiente", {{P::abajo}, {P::arriba}, {P::abajo}, {P::arriba}}, 1, 1, true},
        // Qt da el segundo clic de un doble clic como doble: es el primero que llega.
        CasoAgarre{"doble_clic", {{P::abajo}, {P::arriba}, {P::doble}, {P::arriba}}, 1, 1, true},
        CasoAgarre{
            "otro_boton_a_medias",
            {{P::abajo, Qt::RightButton}, {P::abajo}, {P::arriba}, {P::arriba, Qt::RightButton}},
            1,
            1,
            true},
        CasoAgarre{"devuelto_antes_de_soltar", {{P::abajo}, {P::escape}, {P::arriba}}, 0, 0, false},
        // La suelta del que agarró se perdió (fuera de la zona): el botón vuelve a contar.
        CasoAgarre{"suelta_perdida", {{P::abajo}, {P::abajo}, {P::arriba}}, 1, 1, true}),
    [](const auto& caso) { return std::string(caso.param.nombre); });

}  // namespace
