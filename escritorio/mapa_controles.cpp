#include "mapa_controles.h"

#include <QAbstractButton>
#include <QPoint>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QWidget>

namespace escritorio {

namespace {

// Un rectángulo global, con las claves en este orden (ordered_json: como se añaden).
nlohmann::ordered_json rect(const QPoint& origen, const QSize& tamano) {
  return {
      {"x", origen.x()}, {"y", origen.y()}, {"ancho", tamano.width()}, {"alto", tamano.height()}};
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

nlohmann::ordered_json objetoMapa(const std::vector<MapaControles::Control>& controles) {
  auto mapa = nlohmann::ordered_json::object();
  for (const auto& c : controles) {
    if (c.widget == nullptr || !c.widget->isVisible()) continue;
    auto r = rect(c.widget->mapToGlobal(QPoint(0, 0)), c.widget->size());
    if (auto* d = qobject_cast<const QSlider*>(c.widget); d != nullptr) {
      QRect m = mandoDe(*d);
      r["mando"] = rect(d->mapToGlobal(m.topLeft()), m.size());
    }
    if (auto* b = qobject_cast<const QAbstractButton*>(c.widget); b != nullptr) {
      r["texto"] = b->text().remove('&').toStdString();
      // Una casilla dice también si está marcada: así se ve que sigue al modelo del panel.
      if (b->isCheckable()) r["marcada"] = b->isChecked();
    }
    mapa[c.identificador] = std::move(r);
  }
  return mapa;
}

std::string textoMapa(const nlohmann::ordered_json& mapa) {
  // Un texto que no fuera UTF-8 válido se sustituye: el mapa se escribe siempre.
  return mapa.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

std::string textoMapa(const std::vector<MapaControles::Control>& controles) {
  return textoMapa(objetoMapa(controles));
}

bool MapaControles::actualizar(const std::vector<Control>& controles) {
  std::string nuevo = textoMapa(controles);
  if (nuevo == ultimo_) return true;
  // Se escribe al lado y se cambia de nombre: quien lo lee nunca ve uno a medias.
  if (!escribir_(ruta_, nuevo)) return false;
  ultimo_ = std::move(nuevo);
  return true;
}

}  // namespace escritorio
