// PROVISIONAL: un espejo mínimo de los controles del panel, con la interfaz del de verdad (que
// llega de otra rama y sustituye a este), sólo para compilar y probar la ventana mientras tanto.
#pragma once

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <cstddef>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "plataforma/ui.h"
#include "sesion/sesion.h"

namespace escritorio {

class Espejo : public QObject {
  Q_OBJECT

 public:
  Espejo(sesion::Sesion& sesion, QWidget* lienzo);
  ~Espejo() override;

  void refrescar();
  QWidget* widget(std::string_view identificador) const;
  QWidget* widgetDe(const plataforma::ui::Vista* v) const;
  std::size_t controles() const { return widgets_.size(); }
  QDialog* hojaAbierta() const { return hoja_; }

 signals:
  void tocado();

 private:
  void construir();
  QWidget* crear(plataforma::ui::Vista& v);
  void actuar(const std::function<void()>& f);
  void refrescarHoja();

  sesion::Sesion& sesion_;
  QWidget* lienzo_;
  std::vector<std::pair<plataforma::ui::Vista*, QWidget*>> widgets_;
  std::unordered_map<const plataforma::ui::Vista*, QWidget*> porVista_;
  QPointer<QDialog> hoja_;
  const plataforma::ui::Alerta* hojaVista_ = nullptr;
};

}  // namespace escritorio
