// La aplicación de Qt de las pruebas de la ventana, siempre sin pantalla (offscreen): no dependen
// de que haya un servidor X.
#pragma once

#include <QApplication>

namespace prueba {

inline QApplication& aplicacion() {
  static int argc = 1;
  static char nombre[] = "pruebas_escritorio";
  static char* argv[] = {nombre, nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // No se destruye: al salir del programa, sus dispositivos ya no tendrían con qué deshacerse.
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

}  // namespace prueba
