// Las pantallas de un /sys/class/drm falso y el cursor sustituto que se mueve por ellas.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "entrada/pantallas.h"

namespace pruebas_entrada {
namespace {

using namespace plataforma;
using namespace plataforma::entrada;
namespace fs = std::filesystem;

class DrmFalso : public ::testing::Test {
 protected:
  void SetUp() override {
    raiz = fs::temp_directory_path() /
           ("vadrilo-drm-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(raiz);
    fs::create_directories(raiz);
  }
  void TearDown() override { fs::remove_all(raiz); }
  void salida(const std::string& nombre, const std::string& estado, const std::string& modos) {
    fs::create_directories(raiz / nombre);
    std::ofstream(raiz / nombre / "status") << estado << "\n";
    std::ofstream(raiz / nombre / "modes") << modos;
  }
  fs::path raiz;
};

bool iguales(const Rect& a, const Rect& b) {
  return a.origen == b.origen && a.tamano.ancho == b.tamano.ancho && a.tamano.alto == b.tamano.alto;
}

// Las conectadas, con su modo preferido, una al lado de otra por su nombre; lo demás no cuenta.
TEST_F(DrmFalso, LasSalidasConectadas) {
  salida("card0-HDMI-A-1", "connected", "1920x1080\n1280x720\n");
  salida("card0-DP-1", "connected", "2560x1440\n1920x1080\n");
  salida("card0-DP-2", "disconnected", "");
  salida("card1-VGA-1", "connected", "");  // sin modos que leer
  fs::create_directories(raiz / "card0");  // la tarjeta, no una salida
  std::ofstream(raiz / "version") << "drm 1.1.0\n";
  const auto p = leerPantallas(raiz.string());
  ASSERT_EQ(p.size(), 2u);
  EXPECT_TRUE(iguales(p[0], Rect{{0, 0}, {2560, 1440}}));
  EXPECT_TRUE(iguales(p[1], Rect{{2560, 0}, {1920, 1080}}));
}

TEST_F(DrmFalso, SinNingunaUnaDe1920Por1080) {
  salida("card0-eDP-1", "disconnected", "1366x768\n");
  for (const auto& carpeta : {raiz, raiz / "no-existe"}) {
    const auto p = leerPantallas(carpeta.string());
    ASSERT_EQ(p.size(), 1u);
    EXPECT_TRUE(iguales(p[0], Rect{{0, 0}, {1920, 1080}}));
  }
}

// Dos pantallas de distinto alto: el cursor pasa de una a otra, y lo que cae fuera de las dos se
// retiene en la que estaba, en su último píxel.
TEST(Cursor, SeMueveRetenidoEnLasPantallas) {
  Cursor c({Rect{{0, 0}, {2560, 1440}}, Rect{{2560, 0}, {1920, 1080}}});
  EXPECT_EQ(c.posicion(), (Punto{1280, 720}));
  c.mover(1500, 0);
  EXPECT_EQ(c.posicion(), (Punto{2780, 720}));
  c.mover(0, 500);  // bajo la segunda, que es más baja
  EXPECT_EQ(c.posicion(), (Punto{2780, 1079}));
  c.mover(-300, 0);
  c.mover(0, 2000);
  EXPECT_EQ(c.posicion(), (Punto{2480, 1439}));
  c.mover(-5000, -5000);
  EXPECT_EQ(c.posicion(), (Punto{0, 0}));
  c.poner(Punto{-7.5f, 3});  // un salto va donde se pide
  EXPECT_EQ(c.posicion(), (Punto{-7.5f, 3}));
  IdPantalla ids[2] = {};
  EXPECT_EQ(c.pantallasEn(Punto{2600, 10}, 2, ids), 1u);
  EXPECT_EQ(ids[0], 2u);
  EXPECT_EQ(c.pantallasEn(Punto{2600, 1200}, 2, ids), 0u);
  EXPECT_EQ(c.principal(), 1u);
  EXPECT_TRUE(iguales(c.limites(2), Rect{{2560, 0}, {1920, 1080}}));
  EXPECT_TRUE(iguales(c.limites(3), Rect{}));
}

}  // namespace
}  // namespace pruebas_entrada
