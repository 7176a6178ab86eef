#include "linea_tiempo_panel.h"

#include <QFontDatabase>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>

namespace escritorio {

LineaTiempoPanel::LineaTiempoPanel(QWidget* padre) : QPlainTextEdit(padre) {
  setObjectName("lineaDeTiempo");
  setReadOnly(true);
  setMaximumBlockCount(lineasMaximas);
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
}

LineaTiempoPanel::~LineaTiempoPanel() {
  if (archivo_ != nullptr) std::fclose(archivo_);
}

bool LineaTiempoPanel::copiarA(const std::string& ruta) {
  if (archivo_ != nullptr) std::fclose(archivo_);
  archivo_ = std::fopen(ruta.c_str(), "a");
  return archivo_ != nullptr;
}

void LineaTiempoPanel::agregar(std::string_view linea) {
  if (archivo_ != nullptr) {
    std::fwrite(linea.data(), 1, linea.size(), archivo_);
    // Quien lo lee (la prueba de la ventana) lo hace mientras el programa corre.
    std::fflush(archivo_);
  }
  if (!linea.empty() && linea.back() == '\n') linea.remove_suffix(1);
  // Se sigue el final sólo si ya se estaba en él: quien lee más arriba no pierde su sitio.
  QScrollBar* barra = verticalScrollBar();
  bool alFinal = barra->value() == barra->maximum();
  int antes = barra->value();
  // Con un cursor propio, no el de la vista: no se corre a lo ancho hasta el final de la línea
  // (la hora y la clase, al principio, siguen a la vista).
  QTextCursor final(document());
  final.movePosition(QTextCursor::End);
  if (!document()->isEmpty()) final.insertBlock();
  final.insertText(QString::fromUtf8(linea.data(), static_cast<qsizetype>(linea.size())));
  barra->setValue(alFinal ? barra->maximum() : antes);
}

}  // namespace escritorio
