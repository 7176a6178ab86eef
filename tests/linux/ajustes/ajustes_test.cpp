// La ventana de ajustes de Linux sin pantalla (QT_QPA_PLATFORM=offscreen), con la plataforma de
// Linux de verdad y el panel del paquete de la compilación: los textos son los de Linux y caben,
// el grabador graba la tecla física que se pulsó, y cerrar la ventana a mitad de una prueba del
// puntero pregunta en la hoja del panel. El panel se carga sin seleccionarlo: no instala ni
// arranca ningún agente en esta máquina.
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "agent/nombres.h"
#include "anfitrion.h"
#include "anfitrion_ajustes.h"
#include "escritorio/hoja.h"
#include "mundo/usuario.h"
#include "pane/palabras.h"
#include "plataforma/preferencias.h"
#include "teclas_reales.h"
#include "tests/escritorio/medida_textos.h"
#include "ventana_ajustes.h"

namespace {

namespace fs = std::filesystem;
namespace ui = plataforma::ui;

// Una casa nueva para todo el programa, antes de que la plataforma mire dónde está: el panel
// escribe sus preferencias ahí y no en las de quien corre las pruebas. Sin bus de sesión: los
// avisos al agente no van a ninguna parte.
const fs::path& casa() {
  static const fs::path c = [] {
    std::string plantilla = (fs::temp_directory_path() / "vadrilo-ajustes-XXXXXX").string();
    const char* hecha = ::mkdtemp(plantilla.data());
    EXPECT_NE(hecha, nullptr);
    fs::path p(plantilla);
    ::setenv("HOME", p.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (p / ".config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (p / ".local/share").c_str(), 1);
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    ::unsetenv("XDG_RUNTIME_DIR");
    return p;
  }();
  return c;
}

// Espera (con un plazo) a que la ventana haga lo que tiene en cola.
template <class F>
bool hasta(F condicion) {
  QElapsedTimer t;
  t.start();
  while (!condicion()) {
    if (t.elapsed() > 5000) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

class Ventana : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(casa().empty());
    ASSERT_TRUE(anfitrion.cargar(VADRILO_PAQUETE_COMPILADO)) << anfitrion.fallo();
    ventana = std::make_unique<ajustes::VentanaAjustes>(anfitrion, "");
    ventana->show();
    ventana->trasAlgo();
  }
  void TearDown() override {
    ventana.reset();
    anfitrion.soltar();
  }

  QWidget* widget(const char* id) {
    QWidget* w = ventana->espejo()->widget(id);
    EXPECT_NE(w, nullptr) << id;
    return w;
  }
  ui::Vista& vista(const char* id) {
    ui::Vista* v = sim::buscarPorIdentificador(*anfitrion.panel()->mainView(), id);
    EXPECT_NE(v, nullptr) << id;
    return *v;
  }
  // Todo lo que enseña el espejo: textos de etiquetas, títulos y cada item de cada menú.
  std::vector<std::pair<QWidget*, std::string>> textosALaVista() {
    std::vector<std::pair<QWidget*, std::string>> t;
    for (ui::Vista* v : sim::enOrden(*anfitrion.panel()->mainView())) {
      QWidget* x = ventana->espejo()->widgetDe(v);
      if (v->clase() == ui::Vista::Clase::etiqueta) {
        const auto& e = static_cast<const ui::CampoTexto&>(*v);
        if (!e.texto().empty()) t.emplace_back(x, e.texto());
      } else if (v->clase() == ui::Vista::Clase::boton) {
        t.emplace_back(x, static_cast<const ui::Boton&>(*v).titulo());
      } else if (v->clase() == ui::Vista::Clase::emergente) {
        for (const auto& item : static_cast<ui::Emergente&>(*v).items()) {
          if (!item.separador) t.emplace_back(x, item.titulo);
        }
      }
    }
    return t;
  }

  ajustes::AnfitrionAjustes anfitrion;
  std::unique_ptr<ajustes::VentanaAjustes> ventana;
};

// Un menú enseña el item elegido: para medir cada uno, se elige en el modelo.
std::string medirMenu(ui::Emergente& m, QComboBox* c, escritorio::Espejo& espejo,
                      const std::string& titulo) {
  for (int i = 0; i < static_cast<int>(m.items().size()); ++i) {
    if (m.items()[std::size_t(i)].titulo != titulo) continue;
    m.seleccionarIndice(i);
    espejo.refrescar();
    return faltaSitio(c, titulo);
  }
  return "sin el item «" + titulo + "»";
}

TEST_F(Ventana, EnLinuxLosTextosDeSitiosSonLosDeLinuxYCabenEnSuMarco) {
  const auto palabras = panel::palabrasDelSistema();
  ASSERT_FALSE(palabras.empty());
  const auto vistos = textosALaVista();
  auto aLaVista = [&](const std::string& t) {
    for (const auto& [x, texto] : vistos) {
      if (texto == t) return x;
    }
    return static_cast<QWidget*>(nullptr);
  };
  // Ni un texto de Mac a la vista.
  for (const panel::Palabra& p : palabras) EXPECT_EQ(aLaVista(p.mac), nullptr) << p.mac;
  // Los que se ven al cargar, con la letra de su control; los del estado y la carpeta de los
  // trabajos los pone el panel más tarde.
  int enLaVista = 0;
  for (const panel::Palabra& p : palabras) {
    QWidget* x = aLaVista(p.gnuLinux);
    if (x == nullptr) continue;
    ++enLaVista;
    if (auto* c = qobject_cast<QComboBox*>(x)) {
      auto& m = static_cast<ui::Emergente&>(*sim::buscarPorIdentificador(
          *anfitrion.panel()->mainView(), c->objectName().toStdString()));
      EXPECT_EQ(medirMenu(m, c, *ventana->espejo(), p.gnuLinux), "");
    } else {
      EXPECT_EQ(faltaSitio(x, p.gnuLinux), "");
    }
  }
  EXPECT_EQ(enLaVista, 8);  // las dos casillas, el atajo de emergencia y cinco acciones
  // Los que el panel pone en su línea de estado.
  auto& estado = static_cast<ui::CampoTexto&>(vista("estado"));
  for (const char* mac :
       {"El agente funciona, pero falta «Permitir acceso para dispositivos de ayuda» (Acceso "
        "Universal).",
        "No se pudo escribir el LaunchAgent en ~/Library/LaunchAgents.",
        "Puntero restablecido: manda otra vez el panel Teclado y ratón.",
        "Desinstalado: cierra Preferencias del Sistema.",
        "Agente parado. Quita el panel a mano (clic derecho → Eliminar)."}) {
    const std::string enLinux = panel::enSistema(mac);
    EXPECT_NE(enLinux, mac);
    estado.ponerTexto(enLinux);
    ventana->espejo()->refrescar();
    EXPECT_EQ(faltaSitio(widget("estado"), enLinux), "");
  }
}

// La hoja de desinstalar dice qué pasa en Linux: se cancela sin desinstalar nada.
TEST_F(Ventana, LaHojaDeDesinstalarHablaDeEstaVentanaYSuTextoCabe) {
  QTest::mouseClick(static_cast<QPushButton*>(widget("desinstalarBtn")), Qt::LeftButton);
  ASSERT_TRUE(hasta([&] { return ventana->espejo()->hojaAbierta() != nullptr; }));
  auto* hoja = static_cast<escritorio::Hoja*>(ventana->espejo()->hojaAbierta());
  ASSERT_TRUE(hasta([&] { return hoja->isVisible(); }));
  const std::string informativo = hoja->informativo()->text().toStdString();
  EXPECT_EQ(informativo,
            panel::enSistema("Se para el agente y el panel va a la Papelera (tus ajustes se "
                             "quedan). Después cierra Preferencias del Sistema.",
                             plataforma::FamiliaSistema::gnuLinux));
  EXPECT_EQ(informativo.find("Preferencias del Sistema"), std::string::npos);
  EXPECT_EQ(faltaSitio(const_cast<QLabel*>(hoja->informativo()), informativo), "");
  QTest::mouseClick(hoja->botones()[0], Qt::LeftButton);  // Cancelar
  EXPECT_TRUE(hasta([&] { return ventana->espejo()->hojaAbierta() == nullptr; }));
}

// Lo que pone Qt (el diálogo de archivos, los botones de un aviso) sale en español.
TEST(TraduccionesDeQt, ElDialogoDeArchivosYLosAvisosHablanEspanol) {
  ASSERT_TRUE(ajustes::ponerTraduccionesDeQt())
      << "faltan las traducciones de Qt: scripts/dependencias.sh instala qt6-translations-l10n";
  EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), QString("Ver en:"));
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString("Cancelar"));
  EXPECT_TRUE(ajustes::ponerTraduccionesDeQt());  // una vez basta
}

// La tecla física manda el código; lo que escribe, lo que dice Qt. (X da el código de evdev
// más 8.)
TEST(TeclasReales, ElCodigoEsElDeLaTeclaFisicaYLosCaracteresLosDeLaDistribucion) {
  constexpr std::uint64_t funcion = 0x800000, numerica = 0x200000;
  struct Caso {
    const char* que;
    quint32 evdev;  // 0: sin código nativo
    int tecla;
    Qt::KeyboardModifiers mods;
    QString texto;
    std::uint16_t codigo;
    std::u16string caracteres;
    std::uint64_t banderas;
  };
  const Caso casos[] = {
      {"k", KEY_K, Qt::Key_K, Qt::NoModifier, "k", 40, u"k", 0},
      {"⇧⌘K", KEY_K, Qt::Key_K, Qt::ShiftModifier | Qt::MetaModifier, "K", 40, u"K",
       vadrilo::modMayusculas | vadrilo::modComando},
      {"⌃k: Control no cambia el carácter", KEY_K, Qt::Key_K, Qt::ControlModifier, "\x0b", 40, u"k",
       vadrilo::modControl},
      {"la a de un AZERTY está donde la q", KEY_Q, Qt::Key_A, Qt::NoModifier, "a", 12, u"a", 0},
      {"la ñ de un teclado español", KEY_SEMICOLON, Qt::Key_Ntilde, Qt::NoModifier, "ñ", 41, u"ñ",
       0},
      {"⌃ñ", KEY_SEMICOLON, Qt::Key_Ntilde, Qt::ControlModifier, "", 41, u"ñ", vadrilo::modControl},
      {"⇧ñ", KEY_SEMICOLON, Qt::Key_Ntilde, Qt::ShiftModifier, "Ñ", 41, u"Ñ",
       vadrilo::modMayusculas},
      {"F5", KEY_F5, Qt::Key_F5, Qt::NoModifier, "", 96, u"\xF708", funcion},
      {"←", KEY_LEFT, Qt::Key_Left, Qt::NoModifier, "", 123, u"\xF702", funcion | numerica},
      {"1 del teclado numérico", KEY_KP1, Qt::Key_1, Qt::KeypadModifier, "1", 83, u"1", numerica},
      {"sin código nativo, el de la tecla de Qt", 0, Qt::Key_K, Qt::AltModifier, "k", 40, u"k",
       vadrilo::modOpcion},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.que);
    QKeyEvent e(QEvent::KeyPress, c.tecla, c.mods, c.evdev == 0 ? 0 : c.evdev + 8, 0, 0, c.texto);
    auto r = ajustes::eventoTeclaReal(e);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->tipo, ui::teclaAbajo);
    EXPECT_EQ(r->codigoTecla, c.codigo);
    EXPECT_EQ(r->caracteresSinModificadores, c.caracteres);
    EXPECT_EQ(r->banderas, c.banderas);
  }
  // Un modificador solo no es una pulsación, y una tecla que la plataforma no tiene no llega.
  const std::pair<int, quint32> nada[] = {{Qt::Key_Shift, KEY_LEFTSHIFT},
                                          {Qt::Key_Meta, KEY_LEFTMETA},
                                          {Qt::Key_Super_L, KEY_LEFTMETA},
                                          {Qt::Key_AltGr, KEY_RIGHTALT},
                                          {Qt::Key_Launch0, KEY_PROG1}};
  for (auto [tecla, evdev] : nada) {
    QKeyEvent e(QEvent::KeyPress, tecla, Qt::NoModifier, evdev + 8, 0, 0);
    EXPECT_FALSE(ajustes::eventoTeclaReal(e).has_value()) << evdev;
  }
}

TEST_F(Ventana, ElGrabadorGrabaLaTeclaFisicaConSusModificadores) {
  auto* accion = static_cast<QComboBox*>(widget("accion1"));
  const int atajo = accion->findData(vadrilo::accionAtajo);
  ASSERT_GE(atajo, 0);
  accion->setCurrentIndex(atajo);
  emit accion->activated(atajo);
  auto* grabador = static_cast<QPushButton*>(widget("grabador1"));
  ASSERT_TRUE(hasta([&] { return grabador->isVisible(); }));
  QTest::mouseClick(grabador, Qt::LeftButton);
  EXPECT_EQ(grabador->text(), QString("Pulsa el atajo…"));
  // Super+Mayúsculas+ñ en un teclado español: la tecla de la ñ es la del ; de un ANSI.
  QKeyEvent e(QEvent::KeyPress, Qt::Key_Ntilde, Qt::MetaModifier | Qt::ShiftModifier,
              KEY_SEMICOLON + 8, 0, 0, "Ñ");
  QApplication::sendEvent(grabador, &e);
  ASSERT_TRUE(hasta([&] { return grabador->text() == QString("⇧⌘Ñ"); }))
      << grabador->text().toStdString();
  char k[64];
  EXPECT_EQ(plataforma::copiarValorApp(vadrilo::claveBoton(k, 1, vadrilo::sufijoTecla),
                                       vadrilo::dominioApp),
            plataforma::Valor::entero(41));
  EXPECT_EQ(plataforma::copiarValorApp(vadrilo::claveBoton(k, 1, vadrilo::sufijoMods),
                                       vadrilo::dominioApp),
            plataforma::Valor::entero(
                static_cast<std::int64_t>(vadrilo::modMayusculas | vadrilo::modComando)));
  // En disco, donde el agente lo lee.
  EXPECT_TRUE(
      fs::exists(casa() / ".config" / "vadrilo" / (std::string(vadrilo::dominioApp) + ".plist")));
}

TEST_F(Ventana, CerrarAMitadDeUnaPruebaDelPunteroPreguntaYSeCierraAlResponder) {
  auto* controlar = static_cast<QCheckBox*>(widget("controlarPuntero"));
  QTest::mouseClick(controlar, Qt::LeftButton);
  auto* aviso = static_cast<QLabel*>(widget("aviso"));
  ASSERT_TRUE(hasta([&] { return aviso->text().startsWith("Cambios del puntero a prueba"); }))
      << aviso->text().toStdString();
  EXPECT_FALSE(ventana->close());  // el panel pregunta antes
  ASSERT_TRUE(hasta([&] { return ventana->espejo()->hojaAbierta() != nullptr; }));
  auto* hoja = static_cast<escritorio::Hoja*>(ventana->espejo()->hojaAbierta());
  EXPECT_EQ(hoja->mensaje()->text(), QString("¿Guardar los cambios del puntero?"));
  EXPECT_TRUE(ventana->isVisible());
  // Otra vez cerrar con la hoja abierta no abre otra.
  EXPECT_FALSE(ventana->close());
  EXPECT_EQ(ventana->espejo()->hojaAbierta(), hoja);
  QTest::mouseClick(hoja->botones()[0], Qt::LeftButton);  // Descartar
  EXPECT_TRUE(hasta([&] { return !ventana->isVisible(); }));
  // Descartar vuelve a lo guardado: el puntero no queda controlado.
  EXPECT_NE(plataforma::copiarValorApp(vadrilo::claveControlarPuntero, vadrilo::dominioApp),
            plataforma::Valor::booleano(true));
}

// La sesión se cierra con el diálogo de archivos abierto (el bucle de la plataforma, que lee las
// señales de fin, espera mientras tanto): el diálogo se cancela y, al volver, el bucle atiende la
// señal. Va la última: el bucle de este proceso queda terminado.
TEST_F(Ventana, UnaSenalDeFinConElDialogoDeArchivosAbiertoLoCancelaYElBucleLaAtiende) {
  auto* accion = static_cast<QComboBox*>(widget("accion2"));
  const int abrir = accion->findData(vadrilo::accionAbrirApp);
  ASSERT_GE(abrir, 0);
  accion->setCurrentIndex(abrir);
  emit accion->activated(abrir);
  auto* elegir = static_cast<QPushButton*>(widget("elegirApp2"));
  ASSERT_TRUE(hasta([&] { return elegir->isVisible(); }));
  // La señal, en cuanto el diálogo está abierto; si él no se cierra (con un plazo), lo cierra la
  // prueba y lo dice, en vez de quedarse colgada.
  bool visto = false, cerradoPorLaPrueba = false;
  int esperas = 0;
  QTimer vigia;
  QObject::connect(&vigia, &QTimer::timeout, [&] {
    auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (d == nullptr) return;
    if (!visto) {
      visto = true;
      ::kill(::getpid(), SIGTERM);  // bloqueada: queda pendiente para el bucle de la plataforma
    } else if (++esperas > 250) {
      cerradoPorLaPrueba = true;
      d->reject();
    }
  });
  vigia.start(20);
  QTest::mouseClick(elegir, Qt::LeftButton);  // vuelve cuando el diálogo se cierra
  vigia.stop();
  EXPECT_TRUE(visto);
  EXPECT_FALSE(cerradoPorLaPrueba);
  char k[64];
  EXPECT_EQ(plataforma::copiarValorApp(vadrilo::claveBoton(k, 2, vadrilo::sufijoApp),
                                       vadrilo::dominioApp),
            std::nullopt);
  EXPECT_TRUE(plataforma::anfitrion::bucleTerminado());
}

}  // namespace
