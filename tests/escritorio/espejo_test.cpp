// El espejo del panel en widgets de Qt, usado como lo usaría una persona: con clics, arrastres,
// menús y teclas de Qt sobre el panel de verdad cargado en una sesión simulada. Sin pantalla (la
// plataforma "offscreen" de Qt) y con el reloj virtual del mundo.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStandardItemModel>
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

namespace {

namespace ui = plataforma::ui;
using escritorio::Espejo;
using plataforma::Valor;

// Una sesión con el panel abierto y el agente en marcha, y su espejo en una ventana.
class ConEspejo : public ::testing::Test {
 protected:
  ConEspejo()
      : sesion(
            sesion::Config{}, [this](std::string_view l) { lineas.emplace_back(l); }, false) {
    sesion.abrirPanel();
    sesion.mundo().avanzar(3);  // launchd arranca el agente que el panel instaló
    ventana.resize(700, 900);
    ventana.show();
    espejo = std::make_unique<Espejo>(sesion, lienzo);
  }
  ~ConEspejo() override { sesion.mundo().alAbrirPanel(nullptr); }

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
  QPoint centro(QWidget* x) { return x->rect().center(); }
  std::uint64_t escriturasDelPanel() {
    return sesion.mundo().cuentasPreferencias(sesion.anfitrion().pid()).escrituras;
  }

  std::vector<std::string> lineas;
  sesion::Sesion sesion;
  QWidget ventana;
  QWidget* lienzo = new QWidget(&ventana);
  std::unique_ptr<Espejo> espejo;
};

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
  EXPECT_TRUE(enLaLinea("InvertirVertical = sí") || enLaLinea("InvertirVertical = true"))
      << lineas.back();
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

}  // namespace

int main(int argc, char** argv) {
  // Sin pantalla: la prueba corre igual en cualquier máquina.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
