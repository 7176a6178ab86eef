// La ventana sin pantalla (offscreen) y con la pared quieta, usada con clics y teclas de Qt: sus
// mandos hacen lo mismo que las órdenes del guion, las hojas van dentro de la ventana, la mesa al
// lado del panel, y cerrarla en medio de una prueba del puntero espera a la hoja.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDockWidget>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QToolBar>
#include <QWheelEvent>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "aplicacion.h"
#include "escritorio/hoja.h"
#include "escritorio/linea_tiempo_panel.h"
#include "escritorio/mesa.h"
#include "escritorio/ordenes_mundo.h"
#include "escritorio/ventana.h"
#include "espejo.h"
#include "sesion/guion.h"
#include "sesion/sesion.h"

namespace {

namespace fs = std::filesystem;

std::string leer(const fs::path& ruta) {
  std::ifstream f(ruta, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// Las líneas de tiempo sin las que anuncian cada línea del guion ("▶ N").
std::string sinAnuncios(const std::string& texto) {
  std::istringstream entrada(texto);
  std::string r, l;
  while (std::getline(entrada, l)) {
    if (l.find("▶") == std::string::npos) r += l + "\n";
  }
  return r;
}

class VentanaSinPantalla : public ::testing::Test {
 protected:
  VentanaSinPantalla() {
    prueba::aplicacion();
    carpeta_ =
        fs::temp_directory_path() /
        ("vadrilo-ventana-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(carpeta_);
  }
  ~VentanaSinPantalla() override { fs::remove_all(carpeta_); }

  escritorio::Ventana::Opciones opciones() {
    escritorio::Ventana::Opciones o;
    o.lineaDeTiempo = (carpeta_ / "linea.txt").string();
    o.ajustes = (carpeta_ / "ajustes.ini").string();
    return o;
  }

  // La pared avanza y el mundo corre hasta ella, como si el temporizador despertara.
  void pasar(escritorio::Ventana& v, double segundos) {
    pared_ += segundos;
    v.reloj().despertar();
  }

  fs::path carpeta_;
  double pared_ = 0;
};

// Los mandos del mundo y "Mostrar todo"/"Vadrilo" escriben la misma línea de tiempo que el guion
// con sus órdenes.
TEST_F(VentanaSinPantalla, SusMandosHacenLoMismoQueElGuion) {
  {
    escritorio::Ventana v(opciones(), [this] { return pared_; });
    v.agente(false);
    v.agente(true);
    v.ponerAcceso(false);
    v.ponerAcceso(true);
    v.mostrarTodo();
    EXPECT_TRUE(v.enTodos());
    v.seleccionarVadrilo();
    EXPECT_FALSE(v.enTodos());
    v.sesionUsuario(false);
    v.sesionUsuario(true);
    // Lo de la ventana, antes de que su cierre termine el mundo.
    std::ofstream(carpeta_ / "ventana.txt") << leer(carpeta_ / "linea.txt");
  }
  // Antes de cada acción la ventana corre la agenda hasta ahora: en el guion, "esperar 0".
  std::string texto;
  for (const char* o : {"agente parar", "agente arrancar", "acceso no", "acceso si", "dejar-panel",
                        "abrir-panel", "sesion cerrar", "sesion abrir"}) {
    texto += std::string("esperar 0\n") + o + "\n";
  }
  std::istringstream guion("abrir-panel\n" + texto);
  std::FILE* salida = std::fopen((carpeta_ / "guion.txt").c_str(), "w");
  ASSERT_NE(salida, nullptr);
  EXPECT_FALSE(sesion::correr(guion, salida, false).has_value());
  std::fclose(salida);
  std::string deLaVentana = leer(carpeta_ / "ventana.txt");
  EXPECT_NE(deLaVentana.find("VadriloAgent[203] terminado por la señal 15"), std::string::npos);
  EXPECT_EQ(deLaVentana, sinAnuncios(leer(carpeta_ / "guion.txt")));
  // Al cerrarse, la ventana termina los procesos del mundo como al cerrar la sesión.
  std::string entera = leer(carpeta_ / "linea.txt");
  EXPECT_NE(entera.find("se cierra la sesión", deLaVentana.size()), std::string::npos);
}

// Cerrar la ventana en medio de una prueba del puntero es dejar el panel: la hoja pregunta, la
// ventana sigue abierta, y se cierra cuando se responde.
TEST_F(VentanaSinPantalla, CerrarEnMitadDeUnaPruebaEsperaALaHoja) {
  escritorio::Ventana v(opciones(), [this] { return pared_; });
  v.show();
  escritorio::orden(v.sesion(), "casilla controlarPuntero");
  escritorio::orden(v.sesion(), "deslizador velocidad 3");
  pared_ = 1;
  v.reloj().ponerAlDia();
  ASSERT_NE(v.espejo(), nullptr);
  EXPECT_FALSE(v.close());
  EXPECT_TRUE(v.isVisible());
  QDialog* hoja = v.espejo()->hojaAbierta();
  ASSERT_NE(hoja, nullptr);
  EXPECT_NE(leer(carpeta_ / "linea.txt").find("el panel pide esperar"), std::string::npos);
  QAbstractButton* descartar = nullptr;
  for (QAbstractButton* b : hoja->findChildren<QAbstractButton*>()) {
    if (b->text().remove('&') == "Descartar") descartar = b;
  }
  ASSERT_NE(descartar, nullptr);
  descartar->click();
  for (int i = 0; i < 10 && v.isVisible(); ++i) QCoreApplication::processEvents();
  EXPECT_FALSE(v.isVisible());
  EXPECT_TRUE(v.enTodos());
  EXPECT_NE(leer(carpeta_ / "linea.txt").find("se deja el panel"), std::string::npos);
}

// El panel de abrir para a Preferencias del Sistema, no al mundo: con el diálogo abierto el reloj
// sigue, el agente deshace la prueba del puntero 15 s después de recargarla (a 0,15 s), y el
// panel se entera al cerrarlo.
TEST_F(VentanaSinPantalla, ElPanelDeAbrirNoParaElRelojDelMundo) {
  escritorio::Ventana v(opciones(), [this] { return pared_; });
  v.show();
  escritorio::orden(v.sesion(), "menu accion4 11");
  escritorio::orden(v.sesion(), "casilla controlarPuntero");
  escritorio::orden(v.sesion(), "deslizador velocidad 3");
  pared_ = 1;
  v.reloj().ponerAlDia();
  ASSERT_NE(v.espejo(), nullptr);
  auto* elegir = qobject_cast<QAbstractButton*>(v.espejo()->widget("elegirApp4"));
  ASSERT_NE(elegir, nullptr);
  std::string durante;
  bool abierto = false;
  QTimer::singleShot(0, [&] {
    auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    abierto = d != nullptr;
    pared_ = 16;
    v.reloj().despertar();
    durante = leer(carpeta_ / "linea.txt");
    if (d != nullptr) d->reject();
  });
  elegir->click();
  EXPECT_TRUE(abierto);
  const std::string deshecho = "VadriloAgent[203] publica org.vadrilo.Vadrilo.deshecho";
  const auto aLos15 = durante.find("15.150  aviso        " + deshecho);
  EXPECT_NE(aLos15, std::string::npos) << durante;
  EXPECT_NE(durante.find("lo abre en /Applications"), std::string::npos);
  // Lo del panel esperó: ni su cuenta atrás siguió ni vio el aviso mientras estaba abierto.
  EXPECT_EQ(durante.find("panel        aviso", aLos15), std::string::npos) << durante;
  for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
  v.reloj().ponerAlDia();
  const std::string despues = leer(carpeta_ / "linea.txt");
  EXPECT_NE(despues.find("cierra el de /Applications", durante.size()), std::string::npos);
  EXPECT_NE(despues.find("panel        aviso oculto", durante.size()), std::string::npos)
      << despues;
}

// Lo que hace una persona con el ratón: un clic en medio de un widget.
void clic(QWidget* w) {
  ASSERT_NE(w, nullptr);
  QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

template <class W = QWidget>
W* hijo(QObject& padre, const char* nombre) {
  auto* w = padre.findChild<W*>(nombre);
  EXPECT_NE(w, nullptr) << nombre;
  return w;
}

QWidget* botonDeLaBarra(escritorio::Ventana& v, const char* accion) {
  return v.findChild<QToolBar*>("barra")->widgetForAction(v.findChild<QAction*>(accion));
}

QRect global(const QWidget* w) {
  return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

// La ventana a la vista y activa: el teclado va a ella.
void enseñar(escritorio::Ventana& v) {
  v.show();
  QApplication::setActiveWindow(&v);
  QCoreApplication::processEvents();
}

// Una hoja del panel va dentro de la ventana (no es otra ventana que un gestor de ventanas pueda
// llevarse): pegada arriba del panel y en medio. Lo que tapa no recibe el ratón, "Mostrar todo"
// espera, y las teclas la responden vayan adonde vayan (el teclado es suyo): Retorno el botón
// por defecto, Escape "Cancelar"; el tabulador no sale de ella.
TEST_F(VentanaSinPantalla, LaHojaVaDentroDeLaVentanaYLasTeclasLaResponden) {
  struct Caso {
    const char* nombre;
    bool prueba;  // la hoja de dejar el panel en medio de una prueba; si no, la de desinstalar
    Qt::Key tecla;
    bool cerrada;       // la tecla la responde
    const char* linea;  // lo que llega al mundo tras la tecla
  };
  for (const Caso& c :
       {Caso{"desinstalar y Escape", false, Qt::Key_Escape, true, "hoja         cerrada"},
        Caso{"desinstalar y Retorno", false, Qt::Key_Return, true, "hoja         cerrada"},
        Caso{"dejar y Retorno", true, Qt::Key_Return, true, "se deja el panel"},
        Caso{"dejar y Escape", true, Qt::Key_Escape, false, nullptr}}) {
    SCOPED_TRACE(c.nombre);
    escritorio::Ventana v(opciones(), [this] { return pared_; });
    v.resize(1200, 760);
    enseñar(v);
    pasar(v, 3);
    ASSERT_NE(v.espejo(), nullptr);
    auto* curva = qobject_cast<QAbstractButton*>(v.espejo()->widget("curva"));
    ASSERT_NE(curva, nullptr);
    if (c.prueba) {
      clic(v.espejo()->widget("controlarPuntero"));
      auto* velocidad = v.espejo()->widget("velocidad");
      const int y = velocidad->height() / 2;
      QTest::mousePress(velocidad, Qt::LeftButton, {}, QPoint(200, y));
      QTest::mouseMove(velocidad, QPoint(220, y));
      QTest::mouseRelease(velocidad, Qt::LeftButton, {}, QPoint(220, y));
      pasar(v, 1);
      clic(botonDeLaBarra(v, "mostrarTodo"));
    } else {
      clic(v.espejo()->widget("desinstalarBtn"));
    }
    QCoreApplication::processEvents();
    QDialog* d = v.espejo()->hojaAbierta();
    auto* hoja = qobject_cast<escritorio::Hoja*>(d);
    ASSERT_NE(hoja, nullptr);
    EXPECT_TRUE(hoja->isVisible());
    EXPECT_FALSE(hoja->isWindow());
    EXPECT_EQ(hoja->window(), &v);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // Bajo la barra, en medio del panel.
    const QRect centro = global(v.centralWidget());
    EXPECT_EQ(global(hoja).top(), centro.top());
    EXPECT_LE(std::abs(global(hoja).center().x() - centro.center().x()), 1);
    // Un clic en el panel tapado no llega a él.
    const QPoint enCurva = curva->mapTo(&v, QPoint(8, curva->height() / 2));
    QWidget* bajoElPuntero = v.childAt(enCurva);
    ASSERT_NE(bajoElPuntero, nullptr);
    EXPECT_EQ(bajoElPuntero, hoja->cortina());
    clic(bajoElPuntero);
    EXPECT_FALSE(curva->isChecked());
    EXPECT_FALSE(botonDeLaBarra(v, "mostrarTodo")->isEnabled());
    // Los mandos del mundo, alrededor de la ventana del panel, siguen a mano.
    EXPECT_TRUE(hijo(v, "mundo.pararAgente")->isEnabled());
    // El teclado es de la hoja, también tras el tabulador.
    QWidget* foco = QApplication::focusWidget();
    ASSERT_NE(foco, nullptr);
    EXPECT_TRUE(hoja->isAncestorOf(foco));
    QTest::keyClick(foco, Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    foco = QApplication::focusWidget();
    ASSERT_NE(foco, nullptr);
    EXPECT_TRUE(hoja->isAncestorOf(foco));
    const std::size_t antes = leer(carpeta_ / "linea.txt").size();
    QTest::keyClick(foco, c.tecla);
    QCoreApplication::processEvents();
    pasar(v, 0.1);
    EXPECT_EQ(v.espejo()->hojaAbierta() == nullptr, c.cerrada);
    const std::string despues = leer(carpeta_ / "linea.txt").substr(antes);
    if (c.linea != nullptr) {
      EXPECT_NE(despues.find(c.linea), std::string::npos) << despues;
    }
    // Nada se desinstaló: Retorno es "Cancelar", el botón por defecto de esa hoja.
    EXPECT_EQ(despues.find("Papelera"), std::string::npos) << despues;
    if (c.cerrada) {
      EXPECT_TRUE(botonDeLaBarra(v, "mostrarTodo")->isEnabled());
      EXPECT_FALSE(hoja->cortina() != nullptr && hoja->cortina()->isVisible());
    }
  }
}

// La mesa de pruebas es parte de la ventana: la barra la enseña y la quita, y está al lado del
// panel, nunca encima. La ventana cabe en la pantalla y el panel se desplaza en ella.
TEST_F(VentanaSinPantalla, LaMesaVaAlLadoDelPanelYLaVentanaCabeEnLaPantalla) {
  escritorio::Ventana v(opciones(), [this] { return pared_; });
  v.resize(3000, 2000);
  enseñar(v);
  const QRect libre = v.screen()->availableGeometry();
  EXPECT_TRUE(libre.contains(v.frameGeometry())) << libre.width() << "x" << libre.height();
  EXPECT_LE(v.minimumSizeHint().width(), 1366);
  EXPECT_LE(v.minimumSizeHint().height(), 768 - 40);
  EXPECT_EQ(v.mesa(), nullptr);
  QWidget* boton = botonDeLaBarra(v, "abrirMesa");
  clic(boton);
  QCoreApplication::processEvents();
  ASSERT_NE(v.mesa(), nullptr);
  EXPECT_FALSE(v.mesa()->isWindow());
  EXPECT_EQ(v.mesa()->window(), &v);
  EXPECT_TRUE(v.mesa()->isVisible());
  auto* pagina = hijo<QScrollArea>(v, "paginaPanel");
  auto* marcoMesa = hijo<QScrollArea>(v, "marcoMesa");
  EXPECT_FALSE(global(pagina->viewport()).intersects(global(marcoMesa->viewport())));
  // La ventana es más pequeña que el panel: se desplaza con la rueda hasta su último botón.
  QWidget* desinstalar = v.espejo()->widget("desinstalarBtn");
  ASSERT_NE(desinstalar, nullptr);
  EXPECT_GT(pagina->verticalScrollBar()->maximum(), 0);
  const int antes = pagina->verticalScrollBar()->value();
  for (int i = 0; i < 30; ++i) {
    const QPointF p(5, 5);
    QWheelEvent rueda(p, pagina->viewport()->mapToGlobal(p), {}, {0, -120}, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(pagina->viewport(), &rueda);
  }
  QCoreApplication::processEvents();
  EXPECT_GT(pagina->verticalScrollBar()->value(), antes);
  // A lo alto (a lo ancho, la pantalla sin pantalla es estrecha y el panel también se desplaza).
  const QRect visto = global(pagina->viewport());
  EXPECT_GE(global(desinstalar).top(), visto.top());
  EXPECT_LE(global(desinstalar).bottom(), visto.bottom());
  // Quitarla de la vista la quita de la ventana.
  clic(boton);
  QCoreApplication::processEvents();
  EXPECT_TRUE(hijo<QDockWidget>(v, "dockMesa")->isHidden());
  EXPECT_FALSE(v.mesa()->isVisible());
}

// El sitio, el tamaño y la disposición (con la mesa a la vista o no) se recuerdan al cerrar, en el
// archivo de ajustes que se diga.
TEST_F(VentanaSinPantalla, RecuerdaSuSitioYSiLaMesaEstabaALaVista) {
  for (bool mesa : {true, false}) {
    SCOPED_TRACE(mesa);
    {
      escritorio::Ventana v(opciones(), [this] { return pared_; });
      enseñar(v);
      v.resize(780, 500);
      if (mesa != !hijo<QDockWidget>(v, "dockMesa")->isHidden()) {
        clic(botonDeLaBarra(v, "abrirMesa"));
      }
      v.close();  // deja el panel, y se cierra
      for (int i = 0; i < 10 && v.isVisible(); ++i) QCoreApplication::processEvents();
      EXPECT_FALSE(v.isVisible());
    }
    escritorio::Ventana otra(opciones(), [this] { return pared_; });
    otra.resize(1000, 700);  // lo que diga quien la crea cuenta menos que lo recordado
    enseñar(otra);
    EXPECT_EQ(otra.size(), QSize(780, 500));
    EXPECT_EQ(otra.mesa() != nullptr && otra.mesa()->isVisible(), mesa);
  }
}

// Desinstalado y soltado por el anfitrión, elegir el panel enseña lo que dice el anfitrión: que
// no lo puede cargar, y por qué.
TEST_F(VentanaSinPantalla, SinPanelQueCargarDiceElMotivo) {
  escritorio::Ventana v(opciones(), [this] { return pared_; });
  enseñar(v);
  pasar(v, 3);
  clic(v.espejo()->widget("desinstalarBtn"));
  QCoreApplication::processEvents();
  auto* hoja = qobject_cast<escritorio::Hoja*>(v.espejo()->hojaAbierta());
  ASSERT_NE(hoja, nullptr);
  clic(hoja->botones()[1]);  // "Desinstalar"
  QCoreApplication::processEvents();
  pasar(v, 1);
  clic(botonDeLaBarra(v, "mostrarTodo"));
  ASSERT_TRUE(v.enTodos());
  // Preferencias del Sistema se cierra y vuelve a abrirse: ya no tiene el panel en memoria.
  escritorio::orden(v.sesion(), "salir-preferencias");
  clic(hijo(v, "todos.vadrilo"));
  QCoreApplication::processEvents();
  EXPECT_FALSE(v.enTodos());
  EXPECT_EQ(v.espejo(), nullptr);
  auto* paginas = qobject_cast<QStackedWidget*>(v.centralWidget());
  ASSERT_NE(paginas, nullptr);
  EXPECT_EQ(paginas->currentWidget(), hijo(v, "sinPanel"));
  EXPECT_EQ(hijo<QLabel>(v, "sinPanel.mensaje")->text(),
            "No se puede abrir el panel de preferencias «Vadrilo».");
  EXPECT_EQ(hijo<QLabel>(v, "sinPanel.motivo")->text(),
            "Preferencias del Sistema no puede cargar ~/Library/PreferencePanes/Vadrilo.prefPane: "
            "no tiene un Contents/Info.plist legible.");
  // Y la ventana se cierra sin panel que dejar.
  EXPECT_TRUE(v.close());
}

// Elegir otro sistema pregunta antes: "Cancelar" (o Escape) deja el mundo como estaba; "Empezar
// de nuevo" (Retorno) lo rehace, la línea de tiempo lleva una raya donde empieza el nuevo (sólo en
// la ventana) y las cifras de la barra de estado empiezan de nuevo.
TEST_F(VentanaSinPantalla, OtroSistemaPreguntaAntesYEmpiezaUnMundoNuevo) {
  escritorio::Ventana v(opciones(), [this] { return pared_; });
  enseñar(v);
  for (int i = 0; i < 4; ++i) pasar(v, 1);
  ASSERT_GT(v.reloj().despertares(), 0u);
  auto* estado = hijo<QLabel>(v, "estadisticas");
  EXPECT_FALSE(estado->text().startsWith("despertares 0;"));
  auto* sistema = hijo<QComboBox>(v, "mundo.sistema");
  sesion::Sesion* mundo = &v.sesion();
  auto elegirTiger = [&] {
    sistema->setFocus();
    QTest::keyClick(sistema, Qt::Key_Up);  // de 10.5 a 10.4, como con el teclado
    QCoreApplication::processEvents();
  };

  elegirTiger();
  ASSERT_NE(v.confirmacion(), nullptr);
  EXPECT_FALSE(v.confirmacion()->isWindow());
  EXPECT_EQ(v.confirmacion()->mensaje()->text(),
            "¿Empezar un mundo nuevo con Mac OS X 10.4 (Tiger)?");
  EXPECT_FALSE(hijo(v, "mundo")->isEnabled());
  EXPECT_EQ(&v.sesion(), mundo);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  QCoreApplication::processEvents();
  EXPECT_EQ(v.confirmacion(), nullptr);
  EXPECT_EQ(&v.sesion(), mundo);
  EXPECT_EQ(sistema->currentText(), "Mac OS X 10.5 (Leopard)");
  EXPECT_TRUE(hijo(v, "mundo")->isEnabled());
  EXPECT_EQ(v.lineaTiempo().separadores(), 0);

  const std::string delPrimero = leer(carpeta_ / "linea.txt");
  elegirTiger();
  ASSERT_NE(v.confirmacion(), nullptr);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  QCoreApplication::processEvents();
  EXPECT_EQ(v.confirmacion(), nullptr);
  EXPECT_EQ(sistema->currentText(), "Mac OS X 10.4 (Tiger)");
  EXPECT_TRUE(estado->text().startsWith("despertares 0;")) << estado->text().toStdString();
  // La raya, en la vista tras las líneas del primer mundo y antes de las del nuevo.
  EXPECT_EQ(v.lineaTiempo().separadores(), 1);
  QTextBlock raya = v.lineaTiempo().document()->begin();
  int antes = 0;
  while (raya.isValid() && !escritorio::LineaTiempoPanel::esSeparador(raya)) {
    raya = raya.next();
    ++antes;
  }
  ASSERT_TRUE(raya.isValid());
  EXPECT_NE(raya.text().indexOf("Mac OS X 10.4 (Tiger)"), -1);
  EXPECT_GT(antes, 10);
  ASSERT_TRUE(raya.next().isValid());
  EXPECT_NE(raya.next().text().indexOf("0.000"), -1) << raya.next().text().toStdString();
  EXPECT_FALSE(escritorio::LineaTiempoPanel::esSeparador(raya.next()));
  // El archivo sólo lleva líneas del mundo.
  const std::string entero = leer(carpeta_ / "linea.txt");
  EXPECT_EQ(entero.find("mundo nuevo"), std::string::npos);
  EXPECT_NE(entero.find("paquete      instalado", delPrimero.size()), std::string::npos);
}

// Cada mando del agente está activo sólo cuando puede hacer algo: "Parar" con el agente en
// marcha, "Arrancar" parado y con la sesión abierta.
TEST_F(VentanaSinPantalla, LosMandosDelAgenteSiguenAlMundo) {
  escritorio::Ventana v(opciones(), [this] { return pared_; });
  enseñar(v);
  auto* parar = hijo<QPushButton>(v, "mundo.pararAgente");
  auto* arrancar = hijo<QPushButton>(v, "mundo.arrancarAgente");
  auto* cerrar = hijo<QPushButton>(v, "mundo.cerrarSesion");
  auto* iniciar = hijo<QPushButton>(v, "mundo.iniciarSesion");
  struct Paso {
    const char* nombre;
    QPushButton* boton;  // nulo: sólo mirar
    bool parar, arrancar, cerrar, iniciar;
  };
  for (const Paso& p : {Paso{"al empezar", nullptr, true, false, true, false},
                        Paso{"parado", parar, false, true, true, false},
                        Paso{"arrancado a mano", arrancar, true, false, true, false},
                        Paso{"sesión cerrada", cerrar, false, false, false, true},
                        Paso{"sesión abierta", iniciar, true, false, true, false}}) {
    SCOPED_TRACE(p.nombre);
    if (p.boton != nullptr) {
      EXPECT_TRUE(p.boton->isEnabled());
      clic(p.boton);
    }
    pasar(v, 2);
    EXPECT_EQ(parar->isEnabled(), p.parar);
    EXPECT_EQ(arrancar->isEnabled(), p.arrancar);
    EXPECT_EQ(cerrar->isEnabled(), p.cerrar);
    EXPECT_EQ(iniciar->isEnabled(), p.iniciar);
  }
}

}  // namespace

// Con la rueda suave llegan decenas de líneas por segundo: al archivo, cada una en el acto; a la
// vista, todas juntas en una sola vez, con la raya de otro mundo en su sitio.
TEST_F(VentanaSinPantalla, LaLineaDeTiempoJuntaLoQueLlegaYElArchivoNoEspera) {
  escritorio::LineaTiempoPanel panel;
  const fs::path ruta = carpeta_ / "juntas.txt";
  ASSERT_TRUE(panel.copiarA(ruta.string()));
  for (int i = 0; i < 40; ++i) panel.agregar("0.0" + std::to_string(i) + " linea\n");
  EXPECT_EQ(panel.pendientes(), 40);
  EXPECT_EQ(panel.document()->toPlainText(), "");
  const std::string enElArchivo = leer(ruta);
  EXPECT_EQ(std::count(enElArchivo.begin(), enElArchivo.end(), '\n'), 40);

  panel.separar("mundo nuevo");
  panel.agregar("1.0 otra\n");
  panel.volcar();
  EXPECT_EQ(panel.pendientes(), 0);
  EXPECT_EQ(panel.separadores(), 1);
  QTextBlock b = panel.document()->begin();
  EXPECT_EQ(b.text().toStdString(), "0.00 linea");
  for (int i = 0; i < 40; ++i) b = b.next();
  EXPECT_TRUE(escritorio::LineaTiempoPanel::esSeparador(b));
  EXPECT_EQ(b.next().text().toStdString(), "1.0 otra");
  EXPECT_FALSE(escritorio::LineaTiempoPanel::esSeparador(b.next()));
  EXPECT_EQ(panel.document()->blockCount(), 42);
  const std::string alFinal = leer(ruta);
  EXPECT_EQ(alFinal.substr(alFinal.size() - 9), "1.0 otra\n");
}
