#include "mapa_controles.h"

#include <QAbstractButton>
#include <QPoint>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QWidget>
#include <cstdio>

#include "sesion/graficas.h"

namespace escritorio {

namespace {

// Una cadena JSON: comillas, barras y controles escapados; el resto, UTF-8 tal cual.
void cadena(std::string& s, const std::string& t) {
  s += '"';
  for (char c : t) {
    if (c == '"' || c == '\\') {
      s += '\\';
      s += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", static_cast<unsigned>(c));
      s += esc;
    } else {
      s += c;
    }
  }
  s += '"';
}

void rect(std::string& s, const QPoint& origen, const QSize& tamano) {
  s += "{\"x\": " + std::to_string(origen.x()) + ", \"y\": " + std::to_string(origen.y()) +
       ", \"ancho\": " + std::to_string(tamano.width()) +
       ", \"alto\": " + std::to_string(tamano.height());
}

// Dónde está el mando de un deslizador: es lo que se agarra para arrastrarlo.
QRect mandoDe(const QSlider& d) {
  QStyleOptionSlider opcion;
  opcion.initFrom(&d);
  opcion.orientation = d.orientation();
  opcion.minimum = d.minimum();
  opcion.maximum = d.maximum();
  opcion.sliderPosition = d.sliderPosition();
  opcion.sliderValue = d.value();
  opcion.upsideDown = d.invertedAppearance();
  opcion.tickPosition = d.tickPosition();
  opcion.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
  return d.style()->subControlRect(QStyle::CC_Slider, &opcion, QStyle::SC_SliderHandle, &d);
}

}  // namespace

std::string textoMapa(const std::vector<MapaControles::Control>& controles) {
  std::string s = "{";
  bool primero = true;
  for (const auto& c : controles) {
    if (c.widget == nullptr || !c.widget->isVisible()) continue;
    QPoint origen = c.widget->mapToGlobal(QPoint(0, 0));
    s += primero ? "\n  " : ",\n  ";
    primero = false;
    cadena(s, c.identificador);
    s += ": ";
    rect(s, origen, c.widget->size());
    if (auto* d = qobject_cast<const QSlider*>(c.widget); d != nullptr) {
      QRect m = mandoDe(*d);
      s += ", \"mando\": ";
      rect(s, d->mapToGlobal(m.topLeft()), m.size());
      s += "}";
    }
    if (auto* b = qobject_cast<const QAbstractButton*>(c.widget); b != nullptr) {
      s += ", \"texto\": ";
      cadena(s, b->text().remove('&').toStdString());
      // Una casilla dice también si está marcada: así se ve que sigue al modelo del panel.
      if (b->isCheckable()) s += b->isChecked() ? ", \"marcada\": true" : ", \"marcada\": false";
    }
    s += "}";
  }
  s += primero ? "}\n" : "\n}\n";
  return s;
}

bool MapaControles::actualizar(const std::vector<Control>& controles) {
  std::string nuevo = textoMapa(controles);
  if (nuevo == ultimo_) return true;
  // Se escribe al lado y se cambia de nombre: quien lo lee nunca ve uno a medias.
  if (!sesion::guardarTexto(ruta_, nuevo)) return false;
  ultimo_ = std::move(nuevo);
  return true;
}

}  // namespace escritorio
