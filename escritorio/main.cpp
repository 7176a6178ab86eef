// vadrilo-escritorio: la sesión simulada de vadrilo-sesion en una ventana, en tiempo real: el
// panel de verdad en Preferencias del Sistema, con el ratón y el teclado de quien lo usa.
#include <QApplication>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "escritorio/mesa_graficas.h"
#include "escritorio/pantalla.h"
#include "escritorio/ventana.h"

namespace {

int uso(std::FILE* f) {
  std::fprintf(f,
               "uso: vadrilo-escritorio [--sistema 10.4|10.5] [--sin-acceso]\n"
               "                        [--linea-de-tiempo RUTA] [--controles RUTA] "
               "[--estadisticas]\n"
               "                        [--mesa] [--mesa-estado RUTA]\n"
               "  --sistema          el sistema con el que arranca el mundo (10.5 si no)\n"
               "  --sin-acceso       sin acceso para dispositivos de ayuda al arrancar\n"
               "  --linea-de-tiempo  añade también cada línea de la línea de tiempo a RUTA\n"
               "  --controles        escribe en RUTA (JSON) dónde está cada control en pantalla\n"
               "  --estadisticas     al salir, los despertares del reloj y sus retrasos\n"
               "  --mesa             abre también la mesa de pruebas al arrancar\n"
               "  --mesa-estado      escribe en RUTA (JSON) lo que enseña la mesa de pruebas cada "
               "vez que cambia\n");
  return f == stderr ? 2 : 0;
}

struct Argumentos {
  escritorio::Ventana::Opciones opciones;
  bool estadisticas = false;
  std::vector<char*> qt;  // lo que no es nuestro, para Qt (-platform...)
};

// Devuelve el error de uso, vacío si todo está bien.
std::string leer(int argc, char** argv, Argumentos& a) {
  a.qt.push_back(argv[0]);
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    bool conValor = arg == "--sistema" || arg == "--linea-de-tiempo" || arg == "--controles" ||
                    arg == "--mesa-estado";
    if (conValor && i + 1 == argc) return arg + ": falta su valor";
    if (arg == "--sistema") {
      std::string s = argv[++i];
      if (s != "10.4" && s != "10.5") return "--sistema: se esperaba 10.4 o 10.5, no «" + s + "»";
      a.opciones.sistema = s == "10.4" ? sim::Sistema::tiger : sim::Sistema::leopard;
    } else if (arg == "--sin-acceso") {
      a.opciones.acceso = false;
    } else if (arg == "--linea-de-tiempo") {
      a.opciones.lineaDeTiempo = argv[++i];
    } else if (arg == "--controles") {
      a.opciones.controles = argv[++i];
    } else if (arg == "--mesa") {
      a.opciones.mesa = true;
    } else if (arg == "--mesa-estado") {
      a.opciones.estadoMesa = argv[++i];
    } else if (arg == "--estadisticas") {
      a.estadisticas = true;
    } else if (arg.rfind("--", 0) == 0) {
      return "opción desconocida «" + arg + "»";
    } else {
      a.qt.push_back(argv[i]);
    }
  }
  a.qt.push_back(nullptr);
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--ayuda") == 0) return uso(stdout);
  Argumentos a;
  if (std::string error = leer(argc, argv, a); !error.empty()) {
    std::fprintf(stderr, "vadrilo-escritorio: %s\n", error.c_str());
    return uso(stderr);
  }
  int argcQt = static_cast<int>(a.qt.size()) - 1;
  if (std::string falta = escritorio::faltaPantalla(argcQt, a.qt.data()); !falta.empty()) {
    std::fprintf(stderr, "vadrilo-escritorio: %s\n", falta.c_str());
    return 1;
  }
  QApplication app(argcQt, a.qt.data());
  int salida = 0;
  std::string estadisticas;
  try {
    // Las gráficas de la mesa se pintan fuera del hilo de la ventana, que lleva el reloj.
    escritorio::GraficaMesa::pintarEnOtroHilo(true);
    escritorio::Ventana ventana(a.opciones);
    ventana.resize(1380, 900);
    ventana.show();
    salida = QApplication::exec();
    estadisticas = ventana.estadisticas();
  } catch (const std::exception& e) {
    // Lo que no deja ni crear el mundo (una carpeta temporal que no sirve): una línea y fuera.
    std::fprintf(stderr, "vadrilo-escritorio: %s\n", e.what());
    return 1;
  }
  if (a.estadisticas) std::printf("vadrilo-escritorio: %s\n", estadisticas.c_str());
  return salida;
}
