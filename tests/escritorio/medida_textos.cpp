/*
 * Checks whether a given text fits inside a Qt widget. faltaSitio asks huecoDe for the rectangle
 * the widget's style leaves for text, measures the text in the widget's own font, and compares the
 * two sizes. An empty result means it fits; otherwise the string names the control and gives both
 * sizes.
 */
#include "tests/escritorio/medida_textos.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <cstdio>

Hueco huecoDe(QWidget* x, const QString& texto) {
  QStyle* s = x->style();
  if (auto* l = qobject_cast<QLabel*>(x)) return {l->contentsRect(), l->wordWrap()};
  if (auto* c = qobject_cast<QCheckBox*>(x)) {
    QStyleOptionButton o;
    o.initFrom(c);
    o.text = texto;
    // The option carries the text under test, not the one the widget shows now.
    return {s->subElementRect(QStyle::SE_CheckBoxContents, &o, c)};
  }
  if (auto* b = qobject_cast<QPushButton*>(x)) {
    QStyleOptionButton o;
    o.initFrom(b);
    o.text = texto;
    // Styles may reserve a margin for the default-button frame, which shrinks the contents.
    if (b->autoDefault() || b->isDefault()) o.features |= QStyleOptionButton::AutoDefaultButton;
    return {s->subElementRect(QStyle::SE_PushButtonContents, &o, b)};
  }
  if (auto* m = qobject_cast<QComboBox*>(x)) {
    QStyleOptionComboBox o;
    o.initFrom(m);
    o.currentText = texto;
    o.frame = m->hasFrame();
    // El estilo deja un píxel a cada lado del texto del item elegido.
    return {s->subControlRect(QStyle::CC_ComboBox, &o, QStyle::SC_ComboBoxEditField, m)
                .adjusted(1, 0, -1, 0)};
  }
  // Non-fatal: the test goes on with a 0×0 rectangle, so faltaSitio reports a misfit too.
  ADD_FAILURE() << "sin texto: " << x->objectName().toStdString();
  return {};
}

std::string faltaSitio(QWidget* x, const std::string& texto) {
  const QString t = QString::fromStdString(texto);
  const Hueco h = huecoDe(x, t);
  const QFontMetrics fm(x->font());
  // Wrapping uses the available width, and the huge height keeps the measurement from being
  // limited vertically. A single word wider than the rectangle can still exceed its width.
  const QSize ocupa = h.parte ? fm.boundingRect(QRect(0, 0, h.rect.width(), 100000),
                                                Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, t)
                                    .size()
                              : QSize(fm.horizontalAdvance(t), fm.height());
  // Equal sizes fit: 80×16 in 80×16 passes, 81×16 does not.
  if (ocupa.width() <= h.rect.width() && ocupa.height() <= h.rect.height()) return {};
  char medidas[96];
  std::snprintf(medidas, sizeof medidas, " %d×%d en %d×%d (%s %d px)", ocupa.width(),
                ocupa.height(), h.rect.width(), h.rect.height(),
                QFontInfo(x->font()).family().toUtf8().constData(), x->font().pixelSize());
  // Las etiquetas fijas no tienen nombre: se dicen por su sitio.
  std::string control = x->objectName().toStdString();
  if (control.empty()) {
    control = "(" + std::to_string(x->x()) + ", " + std::to_string(x->y()) + ")";
  }
  return control + ": «" + texto + "»" + medidas;
}
