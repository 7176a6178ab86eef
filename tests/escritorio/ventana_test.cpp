// La ventana sin pantalla (offscreen) y con la pared quieta: sus mandos hacen lo mismo que las
// órdenes del guion, y cerrarla en medio de una prueba del puntero espera a la hoja.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "aplicacion.h"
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
    return o;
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

}  // namespace
