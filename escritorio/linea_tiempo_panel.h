// La línea de tiempo en la ventana: las mismas líneas que escribe vadrilo-sesion, en letra de
// ancho fijo y con un tope de líneas (no crece sin fin); también, si se pide, a un archivo.
#pragma once

#include <QPlainTextEdit>
#include <cstdio>
#include <string>
#include <string_view>

namespace escritorio {

class LineaTiempoPanel : public QPlainTextEdit {
  Q_OBJECT

 public:
  static constexpr int lineasMaximas = 5000;

  explicit LineaTiempoPanel(QWidget* padre = nullptr);
  ~LineaTiempoPanel() override;

  // También añade cada línea a ese archivo (se abre para añadir); false si no se puede abrir.
  bool copiarA(const std::string& ruta);
  // Una línea entera, con su salto; al archivo sale en el acto.
  void agregar(std::string_view linea);

 private:
  std::FILE* archivo_ = nullptr;
};

}  // namespace escritorio
