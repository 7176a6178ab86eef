// Si un texto cabe en su control: lo que deja el estilo del control para el texto y lo que ocupa
// el texto con la letra del propio control. La usan las pruebas del espejo en el mundo simulado y
// las de la ventana de ajustes de Linux.
#pragma once

#include <QRect>
#include <QString>
#include <QWidget>
#include <string>

// Lo que deja un control para su texto, como lo dibuja su estilo, y si lo parte en líneas.
struct Hueco {
  QRect rect;
  bool parte = false;
};

Hueco huecoDe(QWidget* x, const QString& texto);

// Vacío si el texto cabe en el control con la letra del propio control (en las líneas que
// quepan en su alto, si las parte); si no, lo que ocupa y lo que tiene.
std::string faltaSitio(QWidget* x, const std::string& texto);
