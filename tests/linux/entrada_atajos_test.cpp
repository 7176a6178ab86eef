// Los avisos del Dock como atajos del escritorio: los aceleradores de GTK, la tecla de un keysym
// por la distribución de teclado, lo que dicen los ajustes y los atajos por defecto.
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "entrada/atajos.h"
#include "entrada/tabla_teclas.h"
#include "plataforma/sistema.h"

namespace pruebas_entrada {
namespace {

using namespace plataforma::entrada;

constexpr std::uint8_t ctrl = 1, alt = 2, mayus = 4, super = 8;

struct CasoAcelerador {
  const char* texto;
  std::optional<std::uint8_t> mods;  // nada: no se entiende
  const char* tecla = "";
};

void PrintTo(const CasoAcelerador& c, std::ostream* os) {
  *os << '"' << c.texto << '"';
}

class Aceleradores : public ::testing::TestWithParam<CasoAcelerador> {};

TEST_P(Aceleradores, SeLeen) {
  const auto a = leerAcelerador(GetParam().texto);
  ASSERT_EQ(a.has_value(), GetParam().mods.has_value()) << GetParam().texto;
  if (!a) return;
  EXPECT_EQ(a->mods, *GetParam().mods);
  EXPECT_EQ(a->tecla, GetParam().tecla);
}

INSTANTIATE_TEST_SUITE_P(
    Gtk, Aceleradores,
    ::testing::Values(CasoAcelerador{"<Super>d", super, "d"},
                      CasoAcelerador{"<Primary><Shift>F1", ctrl | mayus, "F1"},
                      CasoAcelerador{"<Ctrl><Alt>Delete", ctrl | alt, "Delete"},
                      CasoAcelerador{"<control><mod1>Left", ctrl | alt, "Left"},
                      CasoAcelerador{"<Mod4>space", super, "space"},
                      CasoAcelerador{"Print", 0, "Print"}, CasoAcelerador{"<Hyper>x", std::nullopt},
                      CasoAcelerador{"<Super>", std::nullopt},
                      CasoAcelerador{"<Super", std::nullopt}, CasoAcelerador{"", std::nullopt}));

// Un lector de ajustes falso: lo que "guarda el escritorio" en cada clave.
std::map<std::string, std::vector<std::string>>* guardado = nullptr;
std::optional<std::vector<std::string>> leerFalso(const char* esquema, const char* clave) {
  auto it = guardado->find(std::string(esquema) + " " + clave);
  if (it == guardado->end()) return std::nullopt;
  return it->second;
}

class Atajos : public ::testing::Test {
 protected:
  void SetUp() override { guardado = &ajustes; }
  void TearDown() override { guardado = nullptr; }
  std::optional<TeclaEvdev> para(const char* aviso) {
    const AtajoDelEscritorio* a = atajoDelAviso(aviso);
    EXPECT_NE(a, nullptr) << aviso;
    if (a == nullptr) return std::nullopt;
    return teclaDelAtajo(*a, leerFalso, estadounidense);
  }
  std::map<std::string, std::vector<std::string>> ajustes;
  Distribucion estadounidense{Distribucion::Nombres{"pc105", "us", "", ""}};
};

// Sin ajustes del escritorio: Super+S la vista general (también la de la aplicación, que GNOME no
// tiene), Super+D el escritorio y Super+A las aplicaciones.
TEST_F(Atajos, LosDePorDefecto) {
  EXPECT_EQ(para("com.apple.expose.awake"), (TeclaEvdev{KEY_S, super}));
  EXPECT_EQ(para("com.apple.expose.front.awake"), (TeclaEvdev{KEY_S, super}));
  EXPECT_EQ(para("com.apple.showdesktop.awake"), (TeclaEvdev{KEY_D, super}));
  EXPECT_EQ(para("com.apple.dashboard.awake"), (TeclaEvdev{KEY_A, super}));
  EXPECT_EQ(atajoDelAviso("com.apple.otra.cosa"), nullptr);
}

// Lo que guarda el escritorio manda: el primero que se entienda; una lista vacía (sin atajo, como
// deja GNOME el escritorio) o que no se entiende da el de por defecto.
TEST_F(Atajos, LosDelEscritorio) {
  ajustes["org.gnome.shell.keybindings toggle-overview"] = {"<Super>Above_Tab", "<Alt>F1"};
  ajustes["org.gnome.desktop.wm.keybindings show-desktop"] = {};
  ajustes["org.gnome.shell.keybindings toggle-application-view"] = {"<Hyper>a"};
  EXPECT_EQ(para("com.apple.expose.awake"), (TeclaEvdev{KEY_F1, alt}));
  EXPECT_EQ(para("com.apple.showdesktop.awake"), (TeclaEvdev{KEY_D, super}));
  EXPECT_EQ(para("com.apple.dashboard.awake"), (TeclaEvdev{KEY_A, super}));
}

// El keysym se busca en la distribución: en un teclado francés la "a" está donde la Q; lo que sólo
// está en el segundo nivel se teclea con Mayúsculas.
TEST(Distribucion, LasTeclasDeLosKeysyms) {
  Distribucion us(Distribucion::Nombres{"pc105", "us", "", ""});
  Distribucion fr(Distribucion::Nombres{"pc105", "fr", "", ""});
  if (!us.valida() || !fr.valida()) GTEST_SKIP() << "sin los datos de xkb";
  EXPECT_EQ(us.tecla("a"), (TeclaEvdev{KEY_A, 0}));
  EXPECT_EQ(us.tecla("A"), (TeclaEvdev{KEY_A, 0}));
  EXPECT_EQ(fr.tecla("a"), (TeclaEvdev{KEY_Q, 0}));
  EXPECT_EQ(us.tecla("Left"), (TeclaEvdev{KEY_LEFT, 0}));
  EXPECT_EQ(us.tecla("exclam"), (TeclaEvdev{KEY_1, mayus}));
  EXPECT_EQ(us.tecla("Above_Tab"), std::nullopt);
}

// Sin mapa de teclado (sin datos de xkb, o una distribución que no existe): las letras, cifras y
// teclas de función de un teclado estadounidense.
TEST(Distribucion, SinMapaLaEstadounidense) {
  Distribucion rota(Distribucion::Nombres{"", "no-existe-esta", "", ""});
  ASSERT_FALSE(rota.valida());
  EXPECT_EQ(rota.tecla("s"), (TeclaEvdev{KEY_S, 0}));
  EXPECT_EQ(rota.tecla("M"), (TeclaEvdev{KEY_M, 0}));
  EXPECT_EQ(rota.tecla("0"), (TeclaEvdev{KEY_0, 0}));
  EXPECT_EQ(rota.tecla("F12"), (TeclaEvdev{KEY_F12, 0}));
  EXPECT_EQ(rota.tecla("Left"), std::nullopt);
}

// La función del Dock es la única que se encuentra por su nombre.
TEST(BuscarFuncion, SoloLaDelDock) {
  void* f = plataforma::buscarFuncion("CoreDockSendNotification");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(plataforma::buscarFuncion("CGSCopyManagedDisplaySpaces"), nullptr);
  EXPECT_EQ(plataforma::buscarFuncion(nullptr), nullptr);
  // Sin dispositivos virtuales no hay adónde teclear; un aviso que no es suyo, nada.
  auto dock = reinterpret_cast<plataforma::FuncionAvisoDock>(f);
  EXPECT_EQ(dock("com.apple.otra.cosa", 0), 0);
}

}  // namespace
}  // namespace pruebas_entrada
