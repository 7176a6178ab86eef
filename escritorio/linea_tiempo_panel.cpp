#include "linea_tiempo_panel.h"

#include <QFontDatabase>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace escritorio {

namespace {

constexpr int propiedadSeparador = QTextFormat::UserProperty + 1;

}  // namespace

LineaTiempoPanel::LineaTiempoPanel(QWidget* padre) : QPlainTextEdit(padre) {
  setObjectName("lineaDeTiempo");
  setReadOnly(true);
  setMaximumBlockCount(lineasMaximas);
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  volcado_.setSingleShot(true);
  volcado_.setInterval(volcadoMs);
  connect(&volcado_, &QTimer::timeout, this, &LineaTiempoPanel::volcar);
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
  pendientes_.push_back(QString::fromUtf8(linea.data(), static_cast<qsizetype>(linea.size())));
  if (!volcado_.isActive()) volcado_.start();
}

void LineaTiempoPanel::volcar() {
  volcado_.stop();
  if (pendientes_.isEmpty()) return;
  // Se sigue el final sólo si ya se estaba en él: quien lee más arriba no pierde su sitio.
  QScrollBar* barra = verticalScrollBar();
  bool alFinal = barra->value() == barra->maximum();
  int antes = barra->value();
  // Con un cursor propio, no el de la vista: no se corre a lo ancho hasta el final de la línea
  // (la hora y la clase, al principio, siguen a la vista). Todas de una vez: una sola
  // disposición y un solo movimiento de la barra.
  QTextCursor final(document());
  final.movePosition(QTextCursor::End);
  if (!document()->isEmpty()) final.insertBlock();
  // La línea tras una raya no hereda su aspecto.
  final.setBlockFormat(QTextBlockFormat());
  final.setCharFormat(QTextCharFormat());
  final.insertText(pendientes_.join(QChar::ParagraphSeparator));
  pendientes_.clear();
  barra->setValue(alFinal ? barra->maximum() : antes);
}

void LineaTiempoPanel::separar(const QString& rotulo) {
  volcar();  // la raya va detrás de lo que ya llegó
  QScrollBar* barra = verticalScrollBar();
  bool alFinal = barra->value() == barra->maximum();
  int antes = barra->value();
  QTextCursor final(document());
  final.movePosition(QTextCursor::End);
  if (!document()->isEmpty()) final.insertBlock();
  QTextBlockFormat bloque;
  bloque.setBackground(QColor(0x3b, 0x5b, 0x8a));
  bloque.setTopMargin(6);
  bloque.setBottomMargin(6);
  bloque.setProperty(propiedadSeparador, true);
  QTextCharFormat letra;
  letra.setForeground(Qt::white);
  letra.setFontWeight(QFont::Bold);
  final.setBlockFormat(bloque);
  final.insertText(QStringLiteral("━━━━ %1 ━━━━").arg(rotulo), letra);
  barra->setValue(alFinal ? barra->maximum() : antes);
}

bool LineaTiempoPanel::esSeparador(const QTextBlock& b) {
  return b.blockFormat().boolProperty(propiedadSeparador);
}

int LineaTiempoPanel::separadores() {
  volcar();
  int n = 0;
  for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) n += esSeparador(b);
  return n;
}

}  // namespace escritorio
