#include "teclas_reales.h"

#include "anfitrion.h"
#include "escritorio/teclas.h"

namespace ajustes {

namespace {

bool esModificador(int tecla) {
  switch (tecla) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_Mode_switch:
      return true;
    default:
      return false;
  }
}

// X da a cada tecla su código de evdev más 8.
constexpr quint32 desplazamientoX = 8;

// Lo que escribe una tecla que el teclado de Mac no tiene (la ñ...): lo que Qt dice que escribió
// o, si Control lo volvió un carácter de control, la tecla misma. Como en el sistema, sólo
// Mayúsculas se queda en él.
std::u16string caracterSinModificadores(const QKeyEvent& e) {
  QString t = e.text();
  if (t.isEmpty() || t.at(0).unicode() < 0x20 || t.at(0).unicode() == 0x7F) {
    t = e.key() < 0x10000 ? QString(QChar(static_cast<char16_t>(e.key()))) : QString();
  }
  t = (e.modifiers() & Qt::ShiftModifier) ? t.toUpper() : t.toLower();
  return t.isEmpty() ? std::u16string() : std::u16string(1, t.at(0).unicode());
}

}  // namespace

std::optional<plataforma::ui::EventoTecla> eventoTeclaReal(const QKeyEvent& e) {
  if (esModificador(e.key())) return std::nullopt;
  const std::optional<escritorio::TeclaMac> mac =
      escritorio::teclaMac(e.key(), (e.modifiers() & Qt::KeypadModifier) != 0);
  std::optional<std::uint16_t> codigo;
  if (e.nativeScanCode() > desplazamientoX) {
    codigo = plataforma::anfitrion::codigoDeTecla(
        static_cast<std::uint16_t>(e.nativeScanCode() - desplazamientoX));
  } else if (mac) {
    codigo = mac->codigo;
  }
  if (!codigo) return std::nullopt;
  plataforma::ui::EventoTecla r;
  r.tipo = plataforma::ui::teclaAbajo;
  r.codigoTecla = *codigo;
  r.banderas = escritorio::banderasMac(e.modifiers()) | (mac ? mac->banderas : 0);
  if (mac) {
    char16_t c = mac->caracter;
    if (c >= u'a' && c <= u'z' && (e.modifiers() & Qt::ShiftModifier)) c = c - u'a' + u'A';
    r.caracteresSinModificadores = std::u16string(1, c);
  } else {
    r.caracteresSinModificadores = caracterSinModificadores(e);
  }
  return r;
}

}  // namespace ajustes
