// Los botones reasignados a través del agente: lo que sale por el ratón y el teclado virtuales, en
// crudo y por libinput, cuando una persona pulsa cada botón del ratón de verdad.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "agent/nombres.h"
#include "agente_prueba.h"

namespace prueba_linux {
namespace {

using namespace std::chrono_literals;

std::string claveBoton(int n, const char* sufijo) {
  char buf[64];
  return vadrilo::claveBoton(buf, n, sufijo);
}

// Espera (con plazo, por inotify) a que exista un archivo de una carpeta.
bool esperarArchivo(const std::string& carpeta, const std::string& nombre,
                    Plazo plazo = plazoPorOmision) {
  auto limite = Reloj::now() + plazo;
  int fd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  inotify_add_watch(fd, carpeta.c_str(), IN_CREATE | IN_MOVED_TO);
  const std::string ruta = carpeta + "/" + nombre;
  bool hay = access(ruta.c_str(), F_OK) == 0;
  while (!hay) {
    int espera = milisegundosHasta(limite);
    if (espera == 0) break;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, espera) > 0) {
      char buf[4096];
      while (read(fd, buf, sizeof buf) > 0) {
      }
    }
    hay = access(ruta.c_str(), F_OK) == 0;
  }
  close(fd);
  return hay;
}

bool escribirEjecutable(const std::string& ruta, const std::string& texto, mode_t modo) {
  std::ofstream f(ruta);
  f << texto;
  f.close();
  return f && chmod(ruta.c_str(), modo) == 0;
}

// Derecho → central, central → doble clic, lateral → atrás, extra → un atajo grabado (⌃⌘K).
class BotonesReasignados : public PruebaAgente {
 protected:
  void SetUp() override {
    PruebaAgente::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(ajustesIniciales(
        {{claveBoton(1, vadrilo::sufijoAccion), std::to_string(vadrilo::accionClicCentral)},
         {claveBoton(2, vadrilo::sufijoAccion), std::to_string(vadrilo::accionDobleClic)},
         {claveBoton(3, vadrilo::sufijoAccion), std::to_string(vadrilo::accionAtras)},
         {claveBoton(4, vadrilo::sufijoAccion), std::to_string(vadrilo::accionAtajo)},
         {claveBoton(4, vadrilo::sufijoTecla), "40"},  // K
         {claveBoton(4, vadrilo::sufijoMods),
          std::to_string(vadrilo::modControl | vadrilo::modComando)}}));
    raton_ = conectar(DescripcionDispositivo::ratonCincoBotones("Vadrilo prueba botones"));
    ASSERT_NE(raton_, nullptr);
    ASSERT_TRUE(arrancarAgente());
  }

  // Las transiciones (código, valor) de EV_KEY de `cuantas` tramas de un lector.
  static std::vector<std::pair<std::uint16_t, std::int32_t>> teclasDe(LectorEvdev& l,
                                                                      std::size_t cuantas) {
    std::vector<std::pair<std::uint16_t, std::int32_t>> r;
    for (std::size_t i = 0; i < cuantas; ++i) {
      auto t = l.trama();
      if (t.empty()) break;
      for (const input_event& e : t) {
        if (e.type == EV_KEY) r.emplace_back(e.code, e.value);
      }
    }
    return r;
  }

  // Los eventos de teclado de libinput, como (código, pulsada).
  std::vector<std::pair<std::uint32_t, bool>> teclasLibinput(std::size_t cuantas) {
    std::vector<std::pair<std::uint32_t, bool>> r;
    for (const auto& e :
         eventosLibinput(*salida_.tecladoLibinput, LIBINPUT_EVENT_KEYBOARD_KEY, cuantas)) {
      r.emplace_back(e.tecla, e.teclaPulsada);
    }
    return r;
  }

  std::vector<std::pair<std::uint32_t, bool>> botonesLibinput(std::size_t cuantos) {
    std::vector<std::pair<std::uint32_t, bool>> r;
    for (const auto& e :
         eventosLibinput(*salida_.ratonLibinput, LIBINPUT_EVENT_POINTER_BUTTON, cuantos)) {
      r.emplace_back(e.boton, e.pulsado);
    }
    return r;
  }

  DispositivoUinput* raton_ = nullptr;
};

using Transiciones = std::vector<std::pair<std::uint16_t, std::int32_t>>;
using DeLibinput = std::vector<std::pair<std::uint32_t, bool>>;

TEST_F(BotonesReasignados, ElDerechoSaleComoCentral) {
  ASSERT_EQ(clic(*raton_, BTN_RIGHT), 0);
  EXPECT_EQ(teclasDe(*salida_.raton, 2), (Transiciones{{BTN_MIDDLE, 1}, {BTN_MIDDLE, 0}}));
  EXPECT_EQ(botonesLibinput(2), (DeLibinput{{BTN_MIDDLE, true}, {BTN_MIDDLE, false}}));
}

TEST_F(BotonesReasignados, ElLateralEsAtrasEnElTecladoVirtual) {
  ASSERT_EQ(clic(*raton_, BTN_SIDE), 0);
  EXPECT_EQ(teclasDe(*salida_.teclado, 2), (Transiciones{{KEY_BACK, 1}, {KEY_BACK, 0}}));
  EXPECT_EQ(teclasLibinput(2), (DeLibinput{{KEY_BACK, true}, {KEY_BACK, false}}));
  // El botón se lo traga: por el ratón virtual no sale nada (saldría antes que las teclas).
  EXPECT_TRUE(salida_.raton->trama(0ms).empty());
}

TEST_F(BotonesReasignados, ElExtraTecleaElAtajoConSusModificadores) {
  ASSERT_EQ(clic(*raton_, BTN_EXTRA), 0);
  // Los modificadores antes de la tecla y soltados al revés, cada transición en su trama.
  const Transiciones esperadas = {{KEY_LEFTCTRL, 1}, {KEY_LEFTMETA, 1}, {KEY_K, 1},
                                  {KEY_K, 0},        {KEY_LEFTMETA, 0}, {KEY_LEFTCTRL, 0}};
  EXPECT_EQ(teclasDe(*salida_.teclado, 6), esperadas);
  DeLibinput deLibinput;
  for (auto [codigo, valor] : esperadas) deLibinput.emplace_back(codigo, valor == 1);
  EXPECT_EQ(teclasLibinput(6), deLibinput);
  EXPECT_TRUE(salida_.raton->trama(0ms).empty());
}

TEST_F(BotonesReasignados, ElCentralEsUnDobleClicQueLibinputDaComoDosClics) {
  ASSERT_EQ(clic(*raton_, BTN_MIDDLE), 0);
  std::vector<std::vector<input_event>> tramas;
  for (int i = 0; i < 4; ++i) {
    tramas.push_back(salida_.raton->trama());
    ASSERT_FALSE(tramas.back().empty()) << "salieron " << i << " tramas del doble clic";
  }
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(valorEn(tramas[i], EV_KEY, BTN_LEFT), i % 2 == 0 ? 1 : 0) << describir(tramas[i]);
    EXPECT_FALSE(valorEn(tramas[i], EV_KEY, BTN_MIDDLE)) << describir(tramas[i]);
    // Cada pulsación y cada hueco, por encima del antirrebote de libinput.
    if (i > 0) {
      EXPECT_GE(msEntre(tramas[i - 1], tramas[i]), 29.0) << "antes de la trama " << i;
    }
  }
  EXPECT_EQ(botonesLibinput(4),
            (DeLibinput{{BTN_LEFT, true}, {BTN_LEFT, false}, {BTN_LEFT, true}, {BTN_LEFT, false}}));
}

// Abrir una aplicación: un ejecutable, y un .desktop que lanza GIO como el escritorio. Cada uno
// deja un archivo; por el ratón virtual no sale nada.
TEST_F(BotonesReasignados, ElCentralAbreUnaAplicacion) {
  const std::string marca = carpeta_ + "/abiertas";
  ASSERT_TRUE(carpetaDeAna(marca, 0755));
  const std::string programa = carpeta_ + "/abrir.sh";
  ASSERT_TRUE(
      escribirEjecutable(programa, "#!/bin/sh\necho \"$@\" >" + marca + "/ejecutable\n", 0755));
  const std::string escritorio = carpeta_ + "/abrir.desktop";
  ASSERT_TRUE(escribirEjecutable(escritorio,
                                 "[Desktop Entry]\nType=Application\nName=Prueba\nExec=/bin/sh -c "
                                 "'echo > " +
                                     marca + "/escritorio'\n",
                                 0644));
  ASSERT_TRUE(
      ajustar(claveBoton(2, vadrilo::sufijoAccion), std::to_string(vadrilo::accionAbrirApp)));
  struct Caso {
    std::string app, deja;
  };
  for (const Caso& c : {Caso{programa, "ejecutable"}, Caso{escritorio, "escritorio"}}) {
    SCOPED_TRACE(c.app);
    ASSERT_TRUE(ajustar(claveBoton(2, vadrilo::sufijoApp), c.app));
    ASSERT_EQ(clic(*raton_, BTN_MIDDLE), 0);
    EXPECT_TRUE(esperarArchivo(marca, c.deja)) << registro();
    EXPECT_TRUE(salida_.raton->trama(0ms).empty());
  }
}

}  // namespace
}  // namespace prueba_linux
