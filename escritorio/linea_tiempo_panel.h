// La línea de tiempo en la ventana: las mismas líneas que escribe vadrilo-sesion, en letra de
// ancho fijo y con un tope de líneas (no crece sin fin); también, si se pide, a un archivo. Donde
// empieza otro mundo, una raya. Al archivo, cada línea en el acto; a la vista, juntas a lo más
// cuatro veces por segundo: con la rueda suave llegan decenas por segundo, y meter cada una (y
// mover la barra) costaba más que todo el mundo.
#pragma once

#include <QPlainTextEdit>
#include <QStringList>
#include <QTextBlock>
#include <QTimer>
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
  // Una línea entera, con su salto; al archivo sale en el acto, a la vista con las demás.
  void agregar(std::string_view linea);
  // Lo que espera sale ya a la vista (lo hace solo a su hora).
  void volcar();
  // Lo que aún no se ve.
  int pendientes() const { return static_cast<int>(pendientes_.size()); }
  // Una raya con ese rótulo donde empieza otro mundo: sólo en la ventana (no es una línea del
  // mundo, el archivo no la lleva).
  void separar(const QString& rotulo);
  // Cuántas rayas hay ahora en la vista (tras volcar lo pendiente), y si ese bloque es una.
  int separadores();
  static bool esSeparador(const QTextBlock& bloque);

 private:
  static constexpr int volcadoMs = 250;

  std::FILE* archivo_ = nullptr;
  QStringList pendientes_;
  QTimer volcado_;  // armado sólo con algo pendiente: ningún despertar en reposo
};

}  // namespace escritorio
