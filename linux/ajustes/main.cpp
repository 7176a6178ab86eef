// vadrilo-ajustes [--controles MAPA.json] [PAQUETE]: los ajustes de Vadrilo en un escritorio
// Linux. Carga el panel del paquete (Vadrilo.prefPane) como Preferencias del Sistema, lo enseña
// en una ventana y lo selecciona: el panel instala el agente como servicio de usuario, lo arranca
// y le pregunta cómo está. El paquete: el argumento, si no $VADRILO_PAQUETE, si no el instalado
// junto a este programa (<prefijo>/lib/vadrilo/Vadrilo.prefPane) o, corrido desde la compilación,
// el de la compilación.
//
// Como vadrilo-agente, se enlaza con la plataforma de Linux, que tiene el mismo soname que la del
// mundo simulado: el módulo del panel usa la ya cargada.
#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "anfitrion.h"
#include "anfitrion_ajustes.h"
#include "escritorio/espejo.h"
#include "escritorio/pantalla.h"
#include "ventana_ajustes.h"

namespace {

int uso(std::FILE* f) {
  std::fprintf(f,
               "uso: vadrilo-ajustes [--controles RUTA] [PAQUETE]\n"
               "  --controles  escribe en RUTA (JSON) dónde está cada control en pantalla\n"
               "  PAQUETE      el paquete del panel (Vadrilo.prefPane); si no, el instalado\n");
  return f == stderr ? 2 : 0;
}

struct Argumentos {
  std::string mapa;
  std::string paquete;
  std::vector<char*> qt;
};

std::string leer(int argc, char** argv, Argumentos& a) {
  a.qt.push_back(argv[0]);
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--controles") {
      if (i + 1 == argc) return arg + ": falta su valor";
      a.mapa = argv[++i];
    } else if (arg.rfind("--", 0) == 0) {
      return "opción desconocida «" + arg + "»";
    } else if (arg.rfind("-", 0) == 0) {
      a.qt.push_back(argv[i]);  // las de Qt (-platform...)
      if (i + 1 < argc && argv[i + 1][0] != '-') a.qt.push_back(argv[++i]);
    } else if (a.paquete.empty()) {
      a.paquete = arg;
    } else {
      return "sobra «" + arg + "»";
    }
  }
  a.qt.push_back(nullptr);
  if (a.paquete.empty()) {
    const char* entorno = std::getenv("VADRILO_PAQUETE");
    a.paquete = entorno != nullptr && entorno[0] != '\0'
                    ? std::string(entorno)
                    : plataforma::anfitrion::paqueteInstalado();
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--ayuda") == 0) return uso(stdout);
  Argumentos a;
  if (std::string error = leer(argc, argv, a); !error.empty()) {
    std::fprintf(stderr, "vadrilo-ajustes: %s\n", error.c_str());
    return uso(stderr);
  }
  int argcQt = static_cast<int>(a.qt.size()) - 1;
  if (std::string falta = escritorio::faltaPantalla(argcQt, a.qt.data()); !falta.empty()) {
    std::fprintf(stderr, "vadrilo-ajustes: %s\n", falta.c_str());
    return 1;
  }
  QApplication app(argcQt, a.qt.data());
  QApplication::setApplicationName(QStringLiteral("Vadrilo"));
  QApplication::setDesktopFileName(QStringLiteral("vadrilo-ajustes"));
  if (!ajustes::ponerTraduccionesDeQt()) {
    std::fprintf(stderr,
                 "vadrilo-ajustes: faltan las traducciones de Qt (paquete qt6-translations-l10n): "
                 "sus diálogos irán en inglés\n");
  }
  ajustes::AnfitrionAjustes anfitrion;
  if (!anfitrion.cargar(a.paquete)) {
    const std::string motivo =
        "No puedo cargar el panel de " + a.paquete + ": " + anfitrion.fallo();
    std::fprintf(stderr, "vadrilo-ajustes: %s\n", motivo.c_str());
    // Abierto desde el menú del escritorio, nadie ve la salida de errores.
    QMessageBox::critical(nullptr, QStringLiteral("Vadrilo"), QString::fromStdString(motivo));
    return 1;
  }
  int salida = 0;
  {
    ajustes::VentanaAjustes ventana(anfitrion, a.mapa);
    ventana.show();
    anfitrion.seleccionar();
    ventana.trasAlgo();
    salida = QApplication::exec();
  }
  anfitrion.soltar();
  return salida;
}
