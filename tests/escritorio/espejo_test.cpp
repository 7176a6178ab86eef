// El espejo del panel en widgets de Qt, usado como lo usaría una persona: con clics, arrastres,
// menús y teclas de Qt sobre el panel de verdad cargado en una sesión simulada. Sin pantalla (la
// plataforma "offscreen" de Qt) y con el reloj virtual del mundo.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStandardItemModel>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include "agent/nombres.h"
#include "escritorio/espejo.h"
#include "escritorio/hoja.h"
#include "escritorio/panel_abrir.h"
#include "escritorio/teclas.h"
#include "mundo/listas.h"
#include "mundo/usuario.h"
#include "sesion/sesion.h"
#include "tests/escritorio/medida_textos.h"
#include "vadrilo/version.h"

namespace {

namespace ui = plataforma::ui;
using escritorio::Espejo;
using plataforma::Valor;

// Una sesión con el panel abierto y el agente en marcha, y su espejo en una ventana.
struct Escritorio {
  Escritorio()
      : sesion(
            sesion::Config{}, [this](std::string_view l) { lineas.emplace_back(l); }, false) {
    sesion.abrirPanel();
    sesion.mundo().avanzar(3);  // launchd arranca el agente que el panel instaló
    ventana.resize(700, 900);
    ventana.show();
    espejo = std::make_unique<Espejo>(sesion, lienzo);
  }
  ~Escritorio() { sesion.mundo().alAbrirPanel(nullptr); }

  ui::Vista& vista(const char* id) {
    ui::Vista* v = sim::buscarPorIdentificador(*sesion.panel()->mainView(), id);
    EXPECT_NE(v, nullptr) << id;
    return *v;
  }
  template <class W>
  W* w(const char* id) {
    auto* r = qobject_cast<W*>(espejo->widget(id));
    EXPECT_NE(r, nullptr) << id;
    return r;
  }
  std::optional<Valor> enDisco(const std::string& clave) {
    auto leida = sim::leerLista(sesion.mundo().carpetaPreferencias() /
                                (std::string(vadrilo::dominioApp) + ".plist"));
    auto it = leida.valores.find(clave);
    if (it == leida.valores.end()) return std::nullopt;
    return it->second;
  }
  std::optional<Valor> deBoton(int n, const char* sufijo) {
    char k[64];
    return enDisco(vadrilo::claveBoton(k, n, sufijo));
  }
  bool enLaLinea(const std::string& trozo) const {
    for (const auto& l : lineas) {
      if (l.find(trozo) != std::string::npos) return true;
    }
    return false;
  }
  // Elegir en un menú como una persona: abrirlo y hacer clic en el item.
  void elegirEnMenu(QComboBox* c, int indice) {
    c->showPopup();
    QAbstractItemView* v = c->view();
    QRect r = v->visualRect(v->model()->index(indice, 0));
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, r.center());
  }
  // El teclado de la persona en ese widget de la ventana (al cerrarse, un menú se lleva la
  // ventana activa en la plataforma sin pantalla).
  void teclado(QWidget* x) {
    QApplication::setActiveWindow(&ventana);
    x->setFocus();
  }
  std::uint64_t escriturasDelPanel() {
    return sesion.mundo().cuentasPreferencias(sesion.anfitrion().pid()).escrituras;
  }

  std::vector<std::string> lineas;
  sesion::Sesion sesion;
  QWidget ventana;
  QWidget* lienzo = new QWidget(&ventana);
  std::unique_ptr<Espejo> espejo;
};

class ConEspejo : public ::testing::Test, public Escritorio {};

// La clase de widget que toca a cada vista del modelo, y su texto.
void comprobarClaseYTexto(const ui::Vista& v, QWidget* x) {
  switch (v.clase()) {
    case ui::Vista::Clase::etiqueta: {
      auto* l = qobject_cast<QLabel*>(x);
      ASSERT_NE(l, nullptr);
      EXPECT_EQ(l->text().toStdString(), static_cast<const ui::CampoTexto&>(v).texto());
      break;
    }
    case ui::Vista::Clase::boton: {
      const auto& b = static_cast<const ui::Boton&>(v);
      auto* a = qobject_cast<QAbstractButton*>(x);
      ASSERT_NE(a, nullptr);
      EXPECT_EQ(qobject_cast<QCheckBox*>(x) != nullptr, b.tipo() == ui::Boton::Tipo::casilla);
      EXPECT_EQ(a->text().toStdString(), b.titulo());
      EXPECT_EQ(a->accessibleName().toStdString(), b.titulo());
      if (b.tipo() == ui::Boton::Tipo::casilla) {
        EXPECT_EQ(a->isChecked(), b.estado() == 1);
      }
      break;
    }
    case ui::Vista::Clase::deslizador:
      EXPECT_NE(qobject_cast<QSlider*>(x), nullptr);
      break;
    case ui::Vista::Clase::emergente: {
      auto* c = qobject_cast<QComboBox*>(x);
      ASSERT_NE(c, nullptr);
      const auto& e = static_cast<const ui::Emergente&>(v);
      EXPECT_EQ(c->count(), static_cast<int>(e.items().size()));
      EXPECT_EQ(c->currentIndex(), e.indiceSeleccionado());
      break;
    }
    case ui::Vista::Clase::vista:
      break;
  }
}

TEST_F(ConEspejo, LosSesentaYTresControlesConSusTextosMarcosYEstados) {
  std::vector<ui::Vista*> todas = sim::enOrden(*sesion.panel()->mainView());
  ASSERT_EQ(todas.size(), 63u);
  EXPECT_EQ(espejo->controles(), 63u);
  EXPECT_EQ(lienzo->size(), QSize(595, 800));
  for (ui::Vista* v : todas) {
    SCOPED_TRACE(v->identificador());
    QWidget* x = espejo->widgetDe(v);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->parentWidget(), lienzo);
    const ui::Marco& m = v->marco();
    EXPECT_EQ(x->geometry(), QRect(int(m.x), int(800 - (m.y + m.alto)), int(m.ancho), int(m.alto)));
    EXPECT_EQ(x->isHidden(), v->oculta());
    if (auto* c = dynamic_cast<ui::Control*>(v)) {
      EXPECT_EQ(x->isEnabled(), c->habilitado());
    }
    EXPECT_EQ(x->objectName().toStdString(), v->identificador());
    if (!v->identificador().empty()) {
      EXPECT_EQ(espejo->widget(v->identificador()), x);
    }
    comprobarClaseYTexto(*v, x);
  }
  // Lo que se ve a ojo, escrito aparte: el marco de arriba con la y dada la vuelta, el aviso
  // rojo y oculto, "Guardar" apagado, los títulos en negrita y el pie pequeño.
  EXPECT_EQ(espejo->widget("invertirV")->geometry(), QRect(36, 48, 520, 20));
  EXPECT_EQ(espejo->widget("desinstalarBtn")->geometry(), QRect(475, 770, 110, 26));
  EXPECT_TRUE(espejo->widget("aviso")->isHidden());
  EXPECT_EQ(espejo->widget("aviso")->palette().color(QPalette::WindowText), QColor(Qt::red));
  EXPECT_FALSE(espejo->widget("guardarBtn")->isEnabled());
  EXPECT_TRUE(espejo->widget("grabador1")->isHidden() || espejo->widget("elegirApp1")->isHidden());
  QWidget* rueda = espejo->widgetDe(todas.front());
  EXPECT_TRUE(rueda->font().bold());
  EXPECT_EQ(rueda->font().pixelSize(), 13);
  EXPECT_EQ(espejo->widget("estado")->font().pixelSize(), 11);
  EXPECT_FALSE(espejo->widget("invertirV")->font().bold());
  EXPECT_EQ(espejo->widget("modo")->accessibleName().toStdString(),
            static_cast<ui::Emergente&>(vista("modo")).itemSeleccionado()->titulo);
  EXPECT_EQ(espejo->hojaAbierta(), nullptr);
}

// Un contenedor con algo dentro: el marco del hijo es relativo al contenedor, y ocultar el
// contenedor oculta lo de dentro.
TEST_F(ConEspejo, UnaVistaConVistasDentro) {
  ui::Vista* caja = nullptr;
  ui::Boton* dentro = nullptr;
  sesion.enPanel([&](ui::PanelPreferencias& p) {
    caja = p.mainView()->agregar(std::make_unique<ui::Vista>(ui::Marco{100, 300, 200, 100}));
    dentro = caja->agregar(std::make_unique<ui::Boton>(ui::Marco{10, 20, 150, 30}));
    dentro->ponerTipo(ui::Boton::Tipo::casilla);
    dentro->ponerTitulo("Dentro");
    dentro->ponerIdentificador("dentro");
  });
  QWidget otraVentana;
  auto* otroLienzo = new QWidget(&otraVentana);
  otraVentana.show();
  Espejo otro(sesion, otroLienzo);
  EXPECT_EQ(otro.controles(), 65u);
  QWidget* c = otro.widgetDe(caja);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->parentWidget(), otroLienzo);
  EXPECT_EQ(c->geometry(), QRect(100, 400, 200, 100));
  ASSERT_EQ(otro.widget("dentro"), otro.widgetDe(dentro));
  EXPECT_EQ(otro.widget("dentro")->parentWidget(), c);
  EXPECT_EQ(otro.widget("dentro")->geometry(), QRect(10, 50, 150, 30));
  EXPECT_TRUE(otro.widget("dentro")->isVisible());
  sesion.enPanel([&](ui::PanelPreferencias&) { caja->ponerOculta(true); });
  otro.refrescar();
  EXPECT_FALSE(otro.widget("dentro")->isVisible());
}

TEST_F(ConEspejo, UnCambioDelModeloSeVeAlRefrescarSinMandarNada) {
  auto escrituras = escriturasDelPanel();
  sesion.enPanel([&](ui::PanelPreferencias&) {
    static_cast<ui::Deslizador&>(vista("lineas")).ponerValor(7);
    static_cast<ui::CampoTexto&>(vista("estado")).ponerTexto("Hola & adiós");
    static_cast<ui::Boton&>(vista("invertirH")).ponerEstado(1);
    static_cast<ui::Boton&>(vista("guardarBtn")).ponerHabilitado(true);
    static_cast<ui::Boton&>(vista("guardarBtn")).ponerTitulo("Guardar & salir");
    vista("aviso").ponerOculta(false);
    vista("restablecerBtn").ponerMarco({440, 100, 145, 30});
    static_cast<ui::Control&>(vista("estado")).ponerFuente(ui::fuenteNegrita(15));
    static_cast<ui::CampoTexto&>(vista("estado")).ponerColorTexto({0, 0, 1});
    auto& modo = static_cast<ui::Emergente&>(vista("modo"));
    modo.agregarItem("Otro");
    modo.seleccionarIndice(3);
  });
  QSignalSpy tocado(espejo.get(), &Espejo::tocado);
  espejo->refrescar();
  auto* lineasQt = w<QSlider>("lineas");
  // 7 en [1, 12]: a seis onceavos del recorrido.
  EXPECT_NEAR(
      double(lineasQt->value() - lineasQt->minimum()) / (lineasQt->maximum() - lineasQt->minimum()),
      6.0 / 11, 1.0 / lineasQt->maximum());
  EXPECT_EQ(w<QLabel>("estado")->text(), QString("Hola & adiós"));
  EXPECT_EQ(w<QLabel>("estado")->accessibleName(), QString("Hola & adiós"));
  EXPECT_TRUE(w<QCheckBox>("invertirH")->isChecked());
  EXPECT_TRUE(w<QPushButton>("guardarBtn")->isEnabled());
  EXPECT_EQ(w<QPushButton>("guardarBtn")->text(), QString("Guardar && salir"));
  EXPECT_FALSE(w<QLabel>("aviso")->isHidden());
  EXPECT_EQ(w<QPushButton>("restablecerBtn")->geometry(), QRect(440, 670, 145, 30));
  EXPECT_TRUE(w<QLabel>("estado")->font().bold());
  EXPECT_EQ(w<QLabel>("estado")->font().pixelSize(), 15);
  EXPECT_EQ(w<QLabel>("estado")->palette().color(QPalette::WindowText), QColor(Qt::blue));
  EXPECT_EQ(w<QComboBox>("modo")->count(), 4);
  EXPECT_EQ(w<QComboBox>("modo")->currentText(), QString("Otro"));
  // Copiar no es la persona: ninguna acción del panel, nada escrito, nadie avisado.
  EXPECT_EQ(escriturasDelPanel(), escrituras);
  EXPECT_EQ(tocado.count(), 0);
  // Sin nada nuevo en el modelo, refrescar no toca ningún widget.
  auto antes = espejo->escrituras();
  espejo->refrescar();
  espejo->refrescar();
  EXPECT_EQ(espejo->escrituras(), antes);
}

TEST_F(ConEspejo, UnClicEnUnaCasillaLlegaAlPanelYAlArchivo) {
  QSignalSpy tocado(espejo.get(), &Espejo::tocado);
  auto* casilla = w<QCheckBox>("invertirV");
  // Donde haga clic una persona: lejos del título, dentro del marco, también vale.
  QTest::mouseClick(casilla, Qt::LeftButton, {}, QPoint(500, 10));
  EXPECT_EQ(tocado.count(), 1);
  EXPECT_EQ(static_cast<ui::Boton&>(vista("invertirV")).estado(), 1);
  EXPECT_TRUE(casilla->isChecked());
  EXPECT_EQ(enDisco(vadrilo::claveInvertirVertical), Valor::booleano(true));
  // La línea de tiempo de la sesión lo ve igual que con un guion.
  EXPECT_TRUE(enLaLinea("InvertirVertical = true")) << lineas.back();
  QTest::mouseClick(casilla, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(tocado.count(), 2);
  EXPECT_FALSE(casilla->isChecked());
  EXPECT_EQ(enDisco(vadrilo::claveInvertirVertical), Valor::booleano(false));
}

TEST_F(ConEspejo, LosMenusLlevanSusSeparadoresYEtiquetas) {
  const auto& modelo = static_cast<ui::Emergente&>(vista("accion1"));
  auto* menu = w<QComboBox>("accion1");
  ASSERT_EQ(menu->count(), static_cast<int>(modelo.items().size()));
  auto* items = qobject_cast<QStandardItemModel*>(menu->model());
  ASSERT_NE(items, nullptr);
  int separadores = 0;
  for (int i = 0; i < menu->count(); ++i) {
    const auto& item = modelo.items()[std::size_t(i)];
    SCOPED_TRACE(i);
    EXPECT_EQ(items->item(i)->isSelectable(), !item.separador);
    if (item.separador) {
      ++separadores;
      EXPECT_EQ(menu->itemData(i, Qt::AccessibleDescriptionRole).toString(), "separator");
    } else {
      EXPECT_EQ(menu->itemText(i).toStdString(), item.titulo);
      EXPECT_EQ(menu->itemData(i).toInt(), item.etiqueta);
    }
  }
  EXPECT_EQ(separadores, 4);
  // Elegir "Atajo de teclado" con el ratón: la etiqueta del item llega al archivo y la fila
  // enseña su grabador.
  int atajo = menu->findData(vadrilo::accionAtajo);
  ASSERT_GT(atajo, 0);
  QSignalSpy tocado(espejo.get(), &Espejo::tocado);
  elegirEnMenu(menu, atajo);
  EXPECT_EQ(tocado.count(), 1);
  EXPECT_EQ(modelo.etiquetaSeleccionada(), vadrilo::accionAtajo);
  EXPECT_EQ(menu->currentIndex(), atajo);
  EXPECT_EQ(deBoton(1, vadrilo::sufijoAccion), Valor::entero(vadrilo::accionAtajo));
  EXPECT_FALSE(espejo->widget("grabador1")->isHidden());
  EXPECT_TRUE(espejo->widget("elegirApp1")->isHidden());
  // El mismo item otra vez también es una elección (el panel la recibe), aunque nada cambie.
  elegirEnMenu(menu, atajo);
  EXPECT_EQ(tocado.count(), 2);
}

TEST_F(ConEspejo, ArrastrarUnDeslizadorEsUnPasoPorMovimiento) {
  auto* s = w<QSlider>("duracion");
  auto& d = static_cast<ui::Deslizador&>(vista("duracion"));
  QSignalSpy tocado(espejo.get(), &Espejo::tocado);
  auto escrituras = escriturasDelPanel();
  const double antes = d.valor();
  // La rueda no mueve un deslizador del sistema.
  QWheelEvent rueda(QPointF(100, 10), s->mapToGlobal(QPointF(100, 10)), {}, {0, -120}, Qt::NoButton,
                    {}, Qt::NoScrollPhase, false);
  QApplication::sendEvent(s, &rueda);
  EXPECT_EQ(d.valor(), antes);
  EXPECT_EQ(tocado.count(), 0);
  const int y = s->height() / 2;
  QTest::mousePress(s, Qt::LeftButton, {}, QPoint(20, y));
  for (int x : {60, 100, 140, 180}) QTest::mouseMove(s, QPoint(x, y));
  QTest::mouseRelease(s, Qt::LeftButton, {}, QPoint(180, y));
  // El primer paso al bajar (el mando salta donde está el ratón) y uno por movimiento.
  EXPECT_EQ(tocado.count(), 5);
  EXPECT_GT(escriturasDelPanel(), escrituras);
  EXPECT_GT(d.valor(), d.minimo());
  EXPECT_LT(d.valor(), d.maximo());
  EXPECT_NEAR((d.valor() - d.minimo()) / (d.maximo() - d.minimo()),
              double(s->value()) / s->maximum(), 1e-9);
  // En el archivo, con el redondeo hacia abajo de la duración.
  EXPECT_EQ(enDisco(vadrilo::claveDuracionSuaveMs), Valor::real(std::floor(d.valor())));
  char texto[32];
  std::snprintf(texto, sizeof texto, "%.0f ms", d.valor());
  EXPECT_EQ(w<QLabel>("txtDuracion")->text().toStdString(), texto);
}

TEST_F(ConEspejo, UnClicEnElMandoNoMueveElValor) {
  auto* s = w<QSlider>("duracion");
  auto& d = static_cast<ui::Deslizador&>(vista("duracion"));
  sesion.enPanel([&](ui::PanelPreferencias&) { d.ponerValor(187.654321); });
  espejo->refrescar();
  QStyleOptionSlider opt;
  opt.initFrom(s);
  opt.orientation = s->orientation();
  opt.minimum = s->minimum();
  opt.maximum = s->maximum();
  opt.sliderPosition = s->sliderPosition();
  QRect mango = s->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, s);
  QSignalSpy tocado(espejo.get(), &Espejo::tocado);
  QTest::mouseClick(s, Qt::LeftButton, {}, mango.center());
  EXPECT_EQ(tocado.count(), 1);
  EXPECT_EQ(d.valor(), 187.654321);
}

// Lo que se ve de una hoja: su diálogo sobre la ventana, sus textos y sus botones en orden, el
// primero el de por defecto y a la derecha.
void comprobarHoja(QDialog* d, QWidget* ventana, const char* mensaje,
                   const std::vector<std::string>& botones) {
  auto* hoja = qobject_cast<escritorio::Hoja*>(d);
  ASSERT_NE(hoja, nullptr);
  EXPECT_TRUE(hoja->isVisible());
  EXPECT_EQ(hoja->parentWidget(), ventana);
  EXPECT_EQ(hoja->windowModality(), Qt::WindowModal);
  EXPECT_EQ(hoja->mensaje()->text().toStdString(), mensaje);
  EXPECT_FALSE(hoja->informativo()->text().isEmpty());
  ASSERT_EQ(hoja->botones().size(), botones.size());
  for (std::size_t i = 0; i < botones.size(); ++i) {
    EXPECT_EQ(hoja->botones()[i]->text().toStdString(), botones[i]);
    EXPECT_EQ(hoja->botones()[i]->isDefault(), i == 0);
    if (i > 0) {
      EXPECT_LT(hoja->botones()[i]->x(), hoja->botones()[i - 1]->x());
    }
  }
}

// Una prueba del puntero en marcha: "Ajustar el puntero" y la velocidad, con el ratón.
void empezarPrueba(QCheckBox* controlar, QSlider* velocidad) {
  QTest::mouseClick(controlar, Qt::LeftButton, {}, QPoint(10, 10));
  const int y = velocidad->height() / 2;
  QTest::mousePress(velocidad, Qt::LeftButton, {}, QPoint(200, y));
  QTest::mouseMove(velocidad, QPoint(220, y));
  QTest::mouseRelease(velocidad, Qt::LeftButton, {}, QPoint(220, y));
}

TEST(Espejo, DejarElPanelDuranteLaPruebaPreguntaEnUnaHojaYCadaRespuestaLlega) {
  struct Caso {
    int boton;  // -1: la hoja se responde en el modelo, no en el diálogo
    bool guardado;
  };
  for (Caso caso : {Caso{0, false}, Caso{1, true}, Caso{-1, true}}) {
    SCOPED_TRACE(caso.boton);
    Escritorio c;
    auto antes = c.enDisco(vadrilo::claveVelocidad);
    empezarPrueba(c.w<QCheckBox>("controlarPuntero"), c.w<QSlider>("velocidad"));
    EXPECT_FALSE(c.espejo->widget("aviso")->isHidden());
    EXPECT_TRUE(c.espejo->widget("guardarBtn")->isEnabled());
    const double nueva = static_cast<ui::Deslizador&>(c.vista("velocidad")).valor();
    EXPECT_FALSE(c.sesion.anfitrion().dejar().has_value());
    EXPECT_EQ(c.espejo->hojaAbierta(), nullptr);  // hasta refrescar
    c.espejo->refrescar();
    comprobarHoja(c.espejo->hojaAbierta(), &c.ventana, "¿Guardar los cambios del puntero?",
                  {"Descartar", "Guardar"});
    auto* hoja = qobject_cast<escritorio::Hoja*>(c.espejo->hojaAbierta());
    if (caso.boton >= 0) {
      QTest::mouseClick(hoja->botones()[std::size_t(caso.boton)], Qt::LeftButton);
    } else {
      c.sesion.enPanel([](ui::PanelPreferencias& p) { sim::responderHoja(*p.ventana(), 1); });
      EXPECT_NE(c.espejo->hojaAbierta(), nullptr);
      c.espejo->refrescar();
    }
    EXPECT_EQ(c.espejo->hojaAbierta(), nullptr);
    EXPECT_EQ(c.sesion.panel()->ventana()->hoja(), nullptr);
    EXPECT_EQ(c.sesion.panel()->respuestaSalida(), std::optional<bool>(true));
    EXPECT_EQ(c.enDisco(vadrilo::claveVelocidad),
              caso.guardado ? std::optional(Valor::real(nueva)) : antes);
    EXPECT_TRUE(c.espejo->widget("aviso")->isHidden());
  }
}

TEST_F(ConEspejo, DesinstalarPreguntaYEscapeEsCancelar) {
  auto* boton = w<QPushButton>("desinstalarBtn");
  QTest::mouseClick(boton, Qt::LeftButton);
  comprobarHoja(espejo->hojaAbierta(), &ventana, "¿Desinstalar Vadrilo?",
                {"Cancelar", "Desinstalar"});
  QTest::keyClick(espejo->hojaAbierta(), Qt::Key_Escape);
  EXPECT_EQ(espejo->hojaAbierta(), nullptr);
  EXPECT_EQ(sesion.panel()->ventana()->hoja(), nullptr);
  const std::string estado = w<QLabel>("estado")->text().toStdString();
  sesion.mundo().avanzar(1);
  espejo->refrescar();
  EXPECT_EQ(w<QLabel>("estado")->text().toStdString(), estado);
  // Otra vez, y ahora "Desinstalar": el panel para el agente y se va a la Papelera.
  QTest::mouseClick(boton, Qt::LeftButton);
  auto* hoja = qobject_cast<escritorio::Hoja*>(espejo->hojaAbierta());
  ASSERT_NE(hoja, nullptr);
  QTest::mouseClick(hoja->botones()[1], Qt::LeftButton);
  EXPECT_EQ(espejo->hojaAbierta(), nullptr);
  sesion.mundo().avanzar(1);
  espejo->refrescar();
  EXPECT_EQ(w<QLabel>("estado")->text(), QString("Desinstalado: cierra Preferencias del Sistema."));
  EXPECT_TRUE(sesion.mundo().pids("VadriloAgent").empty());
}

TEST_F(ConEspejo, ElPanelDeAbrirListaLasAplicacionesYDevuelveLaElegida) {
  namespace fs = std::filesystem;
  // Las del sistema (las de un usuario de 10.5) y una que se añade.
  const fs::path apps = sesion.mundo().raiz() / "Applications";
  fs::create_directories(apps / "Vista Previa.app" / "Contents" / "MacOS");
  std::ofstream(apps / "léeme.txt") << "no es una aplicación";
  sesion.mundo().alAbrirPanel(escritorio::preguntaPanelAbrir(sesion.mundo(), &ventana));
  elegirEnMenu(w<QComboBox>("accion2"), w<QComboBox>("accion2")->findData(vadrilo::accionAbrirApp));
  auto* elegir = w<QPushButton>("elegirApp2");
  ASSERT_FALSE(elegir->isHidden());
  struct Caso {
    const char* elegida;  // nulo: cancelar
  };
  for (Caso caso : {Caso{nullptr}, Caso{"Vista Previa"}}) {
    std::vector<std::string> vistas;
    bool modal = false;
    QTimer::singleShot(0, [&] {
      auto* d = qobject_cast<escritorio::PanelAbrir*>(QApplication::activeModalWidget());
      ASSERT_NE(d, nullptr);
      modal = d->isModal();
      for (int i = 0; i < d->lista()->count(); ++i) {
        vistas.push_back(d->lista()->item(i)->text().toStdString());
      }
      EXPECT_FALSE(d->abrir()->isEnabled());
      if (caso.elegida == nullptr) return QTest::mouseClick(d->cancelar(), Qt::LeftButton);
      auto encontradas = d->lista()->findItems(caso.elegida, Qt::MatchExactly);
      ASSERT_EQ(encontradas.size(), 1);
      QRect r = d->lista()->visualItemRect(encontradas.front());
      QTest::mouseClick(d->lista()->viewport(), Qt::LeftButton, {}, r.center());
      QTest::mouseClick(d->abrir(), Qt::LeftButton);
    });
    auto escrituras = escriturasDelPanel();
    QTest::mouseClick(elegir, Qt::LeftButton);
    EXPECT_TRUE(modal);
    auto lista = [&](const std::string& n) {
      return std::find(vistas.begin(), vistas.end(), n) != vistas.end();
    };
    for (const char* n : {"Mail", "Safari", "TextEdit", "Vista Previa"}) EXPECT_TRUE(lista(n)) << n;
    EXPECT_FALSE(lista("léeme.txt"));
    EXPECT_FALSE(lista("léeme"));
    if (caso.elegida == nullptr) {
      EXPECT_EQ(escriturasDelPanel(), escrituras);
      EXPECT_EQ(deBoton(2, vadrilo::sufijoApp), std::nullopt);
    } else {
      EXPECT_EQ(deBoton(2, vadrilo::sufijoApp),
                Valor::cadena((apps / "Vista Previa.app").string()));
      EXPECT_EQ(w<QLabel>("detalle2")->text(), QString("Vista Previa"));
    }
  }
  ASSERT_EQ(sesion.mundo().panelesAbrir().size(), 0u);  // la sesión no guarda historial
}

std::string formato(const char* f, double x) {
  char buf[160];
  std::snprintf(buf, sizeof buf, f, x);
  return buf;
}

struct Texto {
  std::string control, texto;
};

// Lo que el panel escribe mientras funciona (pane/*.cpp), cada cosa en su control; con hueco, el
// caso más largo que puede salir.
std::vector<Texto> textosQuePoneElPanel(sesion::Sesion& s) {
  std::vector<Texto> t;
  const std::string version = vadrilo::versionAgente;
  for (const char* e :
       {"Buscando el agente…", "Agente Vadrilo funcionando.",
        "El agente funciona, pero falta «Permitir acceso para dispositivos de ayuda» (Acceso "
        "Universal).",
        "El agente funciona, pero no contesta al panel: cierra la sesión y vuelve a entrar.",
        "El agente no está en marcha: cierra la sesión y vuelve a entrar.",
        "No se pudo escribir el LaunchAgent en ~/Library/LaunchAgents.",
        "Cambios del puntero deshechos.", "Cambios del puntero guardados.",
        "Puntero restablecido: manda otra vez el panel Teclado y ratón.",
        "Se han deshecho los cambios del puntero.",
        "Desinstalado: cierra Preferencias del Sistema.",
        "Agente parado. Quita el panel a mano (clic derecho → Eliminar)."}) {
    t.push_back({"estado", e});
  }
  t.push_back({"estado", "Agente Vadrilo " + version + " funcionando."});
  // La cuenta de la prueba: de 15 a 1.
  for (int n = 15; n >= 1; --n) {
    t.push_back({"aviso", formato("Cambios del puntero a prueba: pulsa «Guardar» con el ratón o se "
                                  "deshacen en %.0f s.",
                                  n)});
  }
  t.push_back({"aviso", "Deshaciendo los cambios del puntero…"});
  // El valor de cada deslizador, con su formato, de un extremo a otro.
  struct Cifra {
    const char* control;
    const char* formato;
    const char* clave;
  };
  const Cifra cifras[] = {
      {"txtLineas", "%.0f", vadrilo::claveLineasPorPaso},
      {"txtPixeles", "%.0f px", vadrilo::clavePixelesPorPaso},
      {"txtDuracion", "%.0f ms", vadrilo::claveDuracionSuaveMs},
      {"txtVelocidad", "%.2f", vadrilo::claveVelocidad},
      {"tSens", "× %.2f", vadrilo::claveCurvaSensibilidad},
      {"tAcel", "%.2f", vadrilo::claveCurvaAceleracion},
      {"tUmbral", "%.1f cuentas", vadrilo::claveCurvaUmbral},
      {"tExp", "%.2f", vadrilo::claveCurvaExponente},
      {"tTope", "× %.1f máx.", vadrilo::claveCurvaTope},
  };
  for (const Cifra& v : cifras) {
    const vadrilo::Ajuste& a = *vadrilo::buscarAjuste(v.clave);
    for (int i = 0; i <= 40; ++i) {
      double x = a.minimo + (a.maximo - a.minimo) * i / 40;
      std::string texto = formato(v.formato, x);
      if (std::string_view(v.control) == "txtVelocidad" && x > 3.0) texto += " (más que Apple)";
      t.push_back({v.control, texto});
    }
  }
  // Las filas de botones tienen los mismos marcos: basta la primera. El atajo más ancho: los
  // cuatro modificadores y una tecla que va por su código.
  for (const char* g : {"Grabar atajo", "Pulsa el atajo…", "⌃⌥⇧⌘tecla 122", "⌃⌥⇧⌘W"}) {
    t.push_back({"grabador1", g});
  }
  t.push_back({"elegirApp1", "Elegir…"});
  t.push_back({"detalle1", "(ninguna)"});
  // Cada aplicación que se puede elegir: las del sistema del mundo.
  namespace fs = std::filesystem;
  const fs::path apps = s.mundo().raiz() / "Applications";
  for (auto it = fs::recursive_directory_iterator(apps); it != fs::recursive_directory_iterator();
       ++it) {
    if (it->path().extension() != ".app") continue;
    it.disable_recursion_pending();
    t.push_back({"detalle1", it->path().stem().string()});
  }
  return t;
}

// Cada texto que el panel puede enseñar, puesto en su control del modelo y copiado al espejo: lo
// que no cabe en su marco con la letra que tiene el widget. Primero lo que trae la vista al
// cargarse (títulos, etiquetas, cada item de cada menú), luego lo que el panel escribe.
std::vector<std::string> losQueNoCaben(Escritorio& c, std::size_t& medidos) {
  std::vector<std::string> fallos;
  auto medir = [&](QWidget* x, const std::string& texto) {
    ++medidos;
    if (std::string f = faltaSitio(x, texto); !f.empty()) fallos.push_back(f);
  };
  for (ui::Vista* v : sim::enOrden(*c.sesion.panel()->mainView())) {
    QWidget* x = c.espejo->widgetDe(v);
    if (v->clase() == ui::Vista::Clase::etiqueta) {
      const auto& e = static_cast<const ui::CampoTexto&>(*v);
      if (!e.texto().empty()) medir(x, e.texto());
    } else if (v->clase() == ui::Vista::Clase::boton) {
      medir(x, static_cast<const ui::Boton&>(*v).titulo());
    } else if (v->clase() == ui::Vista::Clase::emergente) {
      auto& m = static_cast<ui::Emergente&>(*v);
      for (int i = 0; i < static_cast<int>(m.items().size()); ++i) {
        if (m.items()[std::size_t(i)].separador) continue;
        c.sesion.enPanel([&](ui::PanelPreferencias&) { m.seleccionarIndice(i); });
        c.espejo->refrescar();
        EXPECT_EQ(qobject_cast<QComboBox*>(x)->currentIndex(), i);
        medir(x, m.items()[std::size_t(i)].titulo);
      }
    }
  }
  for (const Texto& t : textosQuePoneElPanel(c.sesion)) {
    ui::Vista& v = c.vista(t.control.c_str());
    c.sesion.enPanel([&](ui::PanelPreferencias&) {
      if (v.clase() == ui::Vista::Clase::etiqueta) {
        static_cast<ui::CampoTexto&>(v).ponerTexto(t.texto);
      } else {
        static_cast<ui::Boton&>(v).ponerTitulo(t.texto);
      }
    });
    c.espejo->refrescar();
    medir(c.espejo->widgetDe(&v), t.texto);
  }
  return fallos;
}

TEST_F(ConEspejo, CadaTextoDelPanelCabeEnSuMarco) {
  EXPECT_EQ(QFontInfo(espejo->widget("estado")->font()).family().toStdString(),
            escritorio::familiaDelPanel)
      << "falta la letra del panel: scripts/dependencias.sh instala fonts-paratype";
  std::size_t medidos = 0;
  for (const std::string& f : losQueNoCaben(*this, medidos)) ADD_FAILURE() << f;
  EXPECT_GT(medidos, 480u);
}

// La misma comprobación con la letra que tenía el espejo, la de la aplicación (DejaVu Sans en
// Debian): el estado sin acceso y otros no caben. Lo que se mide de verdad puede fallar.
TEST_F(ConEspejo, ConLaLetraDeLaAplicacionHayTextosQueNoCaben) {
  if (QFontInfo(QApplication::font()).family() != "DejaVu Sans") {
    GTEST_SKIP() << "la letra de la aplicación aquí es otra";
  }
  for (QWidget* x : lienzo->findChildren<QWidget*>()) {
    QFont f = QApplication::font();
    f.setPixelSize(x->font().pixelSize());
    f.setBold(x->font().bold());
    x->setFont(f);
  }
  std::size_t medidos = 0;
  std::vector<std::string> fallos = losQueNoCaben(*this, medidos);
  auto falla = [&](const std::string& trozo) {
    return std::any_of(fallos.begin(), fallos.end(),
                       [&](const std::string& f) { return f.find(trozo) != std::string::npos; });
  };
  EXPECT_TRUE(falla("estado: «El agente funciona, pero falta"));
  EXPECT_TRUE(falla("txtVelocidad: «6.00 (más que Apple)»"));
  EXPECT_TRUE(falla("detalle1: «System Preferences»"));
  EXPECT_TRUE(falla("accion1: «Exposé: ventanas de la aplicación»"));
}

TEST(LetraDelPanel, LaEstrechaDeSuPaqueteYSinElSeSigue) {
  QFont f = escritorio::letraDelPanel(11);
  EXPECT_EQ(QFontInfo(f).family().toStdString(), escritorio::familiaDelPanel);
  EXPECT_EQ(f.pixelSize(), 11);
  EXPECT_FALSE(f.bold());
  QFont negrita = escritorio::letraDelPanel(13, true);
  EXPECT_EQ(negrita.pixelSize(), 13);
  EXPECT_TRUE(QFontInfo(negrita).bold());
  // Sin sus archivos y sin nada instalado con ese nombre, no hay familia que dar.
  EXPECT_EQ(escritorio::cargarLetra({"/no/existe.ttf"}, "Letra Que No Existe"), QString());
  EXPECT_EQ(escritorio::cargarLetra({"/no/existe.ttf"}, escritorio::familiaDelPanel),
            QString(escritorio::familiaDelPanel));
}

TEST(Teclas, LaTablaDaElCodigoYLosCaracteresDelTecladoDeMac) {
  struct Caso {
    int tecla;
    Qt::KeyboardModifiers mods;
    std::uint16_t codigo;
    std::u16string caracteres;
    std::uint64_t banderas;
  };
  const std::uint64_t funcion = 0x800000, numerica = 0x200000;
  const Caso casos[] = {
      {Qt::Key_A, Qt::NoModifier, 0, u"a", 0},
      {Qt::Key_S, Qt::NoModifier, 1, u"s", 0},
      {Qt::Key_D, Qt::NoModifier, 2, u"d", 0},
      {Qt::Key_K, Qt::ShiftModifier | Qt::MetaModifier, 40, u"K",
       vadrilo::modMayusculas | vadrilo::modComando},
      {Qt::Key_K, Qt::ControlModifier | Qt::AltModifier, 40, u"k",
       vadrilo::modControl | vadrilo::modOpcion},
      {Qt::Key_Exclam, Qt::ShiftModifier, 18, u"!", vadrilo::modMayusculas},
      {Qt::Key_0, Qt::NoModifier, 29, u"0", 0},
      {Qt::Key_Space, Qt::NoModifier, 49, u" ", 0},
      {Qt::Key_Return, Qt::NoModifier, 36, u"\r", 0},
      {Qt::Key_Escape, Qt::NoModifier, 53, u"\x1b", 0},
      {Qt::Key_Backspace, Qt::NoModifier, 51, u"\x7f", 0},
      {Qt::Key_Tab, Qt::NoModifier, 48, u"\t", 0},
      {Qt::Key_Left, Qt::NoModifier, 123, u"\xF702", funcion | numerica},
      {Qt::Key_Right, Qt::NoModifier, 124, u"\xF703", funcion | numerica},
      {Qt::Key_Down, Qt::NoModifier, 125, u"\xF701", funcion | numerica},
      {Qt::Key_Up, Qt::NoModifier, 126, u"\xF700", funcion | numerica},
      {Qt::Key_F1, Qt::NoModifier, 122, u"\xF704", funcion},
      {Qt::Key_F5, Qt::NoModifier, 96, u"\xF708", funcion},
      {Qt::Key_1, Qt::KeypadModifier, 83, u"1", numerica},
      {Qt::Key_Enter, Qt::KeypadModifier, 76, u"\x03", numerica},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(QKeySequence(c.tecla).toString().toStdString());
    QKeyEvent e(QEvent::KeyPress, c.tecla, c.mods);
    auto r = escritorio::eventoTecla(e);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->tipo, ui::teclaAbajo);
    EXPECT_EQ(r->codigoTecla, c.codigo);
    EXPECT_EQ(r->caracteresSinModificadores, c.caracteres);
    EXPECT_EQ(r->banderas, c.banderas);
  }
  // Un modificador solo no es una pulsación para el sistema (cambia las banderas), y una tecla
  // que el teclado de Mac no tiene no llega.
  for (int sola : {Qt::Key_Shift, Qt::Key_Control, Qt::Key_Alt, Qt::Key_Meta, Qt::Key_Launch0}) {
    EXPECT_FALSE(escritorio::eventoTecla(QKeyEvent(QEvent::KeyPress, sola, Qt::NoModifier)));
  }
}

TEST_F(ConEspejo, ElGrabadorGrabaCmdMayusKConTeclasDeVerdad) {
  // Un atajo de la ventana de escritorio con la misma combinación: grabando, no se lo lleva.
  auto* atajoVentana = new QAction(&ventana);
  atajoVentana->setShortcut(QKeySequence(Qt::META | Qt::SHIFT | Qt::Key_K));
  ventana.addAction(atajoVentana);
  QSignalSpy disparos(atajoVentana, &QAction::triggered);
  elegirEnMenu(w<QComboBox>("accion1"), w<QComboBox>("accion1")->findData(vadrilo::accionAtajo));
  auto* grabador = w<QPushButton>("grabador1");
  ASSERT_FALSE(grabador->isHidden());
  QTest::mouseClick(grabador, Qt::LeftButton);
  EXPECT_EQ(grabador->text(), QString("Pulsa el atajo…"));
  teclado(grabador);
  QSignalSpy tocado(espejo.get(), &Espejo::tocado);
  QTest::keyClick(ventana.windowHandle(), Qt::Key_K, Qt::MetaModifier | Qt::ShiftModifier);
  EXPECT_EQ(tocado.count(), 1);  // los modificadores solos no llegan
  EXPECT_EQ(disparos.count(), 0);
  EXPECT_EQ(deBoton(1, vadrilo::sufijoTecla), Valor::entero(40));
  EXPECT_EQ(deBoton(1, vadrilo::sufijoMods),
            Valor::entero(std::int64_t(vadrilo::modMayusculas | vadrilo::modComando)));
  EXPECT_EQ(deBoton(1, vadrilo::sufijoTexto), Valor::cadena("⇧⌘K"));
  EXPECT_EQ(grabador->text(), QString("⇧⌘K"));
  // Sin grabar, la misma combinación es otra vez el atajo de la ventana.
  teclado(grabador);
  QTest::keyClick(ventana.windowHandle(), Qt::Key_K, Qt::MetaModifier | Qt::ShiftModifier);
  EXPECT_EQ(disparos.count(), 1);
}

TEST_F(ConEspejo, SinPanelNoQuedaNingunWidget) {
  sesion.salirDePreferencias();
  espejo->refrescar();
  EXPECT_EQ(espejo->controles(), 0u);
  EXPECT_EQ(espejo->widget("invertirV"), nullptr);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(lienzo->findChildren<QWidget*>().isEmpty());
  espejo->refrescar();
}

}  // namespace
