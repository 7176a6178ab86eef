// Las órdenes del ratón y del teclado: lo que llega al sistema como eventos.
#include <charconv>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "agent/nombres.h"

#include "ordenes.h"
#include "sesion.h"

namespace sesion::lectura {

namespace {

// Un movimiento mayor que todas las pantallas juntas sólo deja el cursor en el borde; con este
// tope y las pantallas dentro de ±1e5 px, las sumas del cursor del mundo siguen siendo exactas.
constexpr std::int64_t movimientoMaximoPx = 1'000'000;
int movimiento(const std::string& s, const char* que) {
  return static_cast<int>(entero(s, que, -movimientoMaximoPx, movimientoMaximoPx));
}

int numeroBoton(const std::string& s) {
  return enteroInt(s, "el botón", 0, sim::botonesDelRaton - 1);
}

}  // namespace

// Sin modificadores en la línea, la rueda lleva los que estén pulsados; con ellos, esos.
Hacer ordenRueda(const Palabras& p, Contexto&) {
  // Las muescas van tal cual a los campos de 64 bits del evento (el mundo satura los derivados).
  std::int64_t dv = entero(p[1], "la rueda vertical", minimo64, maximo64), dh = 0;
  std::size_t i = 2;
  if (p.size() > 2 && p[2].find_first_not_of("-0123456789") == std::string::npos) {
    dh = entero(p[2], "la rueda horizontal", minimo64, maximo64);
    i = 3;
  }
  sim::Mundo::Banderas b;
  bool continua = false;
  for (; i < p.size(); ++i) {
    if (p[i] == "continua") {
      continua = true;
    } else {
      b = b.value_or(0) | modificador(p[i]);
    }
  }
  return [=](Sesion& s) { s.mundo().inyectarRueda(s.mundo().ahora(), dv, dh, b, continua); };
}

Hacer ordenMover(const Palabras& p, Contexto&) {
  int dx = movimiento(p[1], "DX"), dy = movimiento(p[2], "DY");
  return [=](Sesion& s) { s.mundo().inyectarMovimiento(s.mundo().ahora(), dx, dy); };
}

Hacer ordenBoton(const Palabras& p, Contexto&) {
  int n = numeroBoton(p[1]);
  std::string que = p[2];
  if (que != "bajar" && que != "soltar" && que != "clic") {
    throw Fallo{"se esperaba bajar, soltar o clic, no «" + que + "»"};
  }
  return [=](Sesion& s) {
    double ahora = s.mundo().ahora();
    if (que != "soltar") s.mundo().inyectarBoton(ahora, n, true);
    if (que != "bajar") s.mundo().inyectarBoton(ahora, n, false);
  };
}

Hacer ordenArrastrar(const Palabras& p, Contexto&) {
  int n = numeroBoton(p[1]), dx = movimiento(p[2], "DX"), dy = movimiento(p[3], "DY");
  return [=](Sesion& s) { s.mundo().inyectarArrastre(s.mundo().ahora(), n, dx, dy); };
}

Hacer ordenModificadores(const Palabras& p, Contexto&) {
  plataforma::BanderasEvento b = 0;
  for (std::size_t i = 1; i < p.size(); ++i) b |= modificador(p[i]);
  return [=](Sesion& s) { s.mundo().inyectarModificadores(s.mundo().ahora(), b); };
}

namespace {

// Los tipos de evento por su nombre (o su número del sistema).
const std::map<std::string, plataforma::TipoEvento> tiposDeEvento = {
    {"izquierdo-abajo", plataforma::tipoIzquierdoAbajo},
    {"izquierdo-arriba", plataforma::tipoIzquierdoArriba},
    {"derecho-abajo", plataforma::tipoDerechoAbajo},
    {"derecho-arriba", plataforma::tipoDerechoArriba},
    {"movido", plataforma::tipoMovido},
    {"izquierdo-arrastrado", plataforma::tipoIzquierdoArrastrado},
    {"derecho-arrastrado", plataforma::tipoDerechoArrastrado},
    {"tecla-abajo", plataforma::tipoTeclaAbajo},
    {"tecla-arriba", plataforma::tipoTeclaArriba},
    {"banderas", plataforma::tipoBanderasCambiadas},
    {"rueda", plataforma::tipoRueda},
    {"otro-abajo", plataforma::tipoOtroAbajo},
    {"otro-arriba", plataforma::tipoOtroArriba},
    {"otro-arrastrado", plataforma::tipoOtroArrastrado}};

plataforma::TipoEvento tipoDeEvento(const std::string& s) {
  if (auto it = tiposDeEvento.find(s); it != tiposDeEvento.end()) return it->second;
  if (s.find_first_not_of("0123456789") == std::string::npos) {
    return static_cast<plataforma::TipoEvento>(entero(s, "el tipo", 0, 0xFFFFFFFF));
  }
  std::string nombres;
  for (const auto& [n, t] : tiposDeEvento) nombres += (nombres.empty() ? "" : ", ") + n;
  throw Fallo{"tipo de evento desconocido " + citado(s) + " (" + nombres + ", o su número)"};
}

// Las banderas en hexadecimal (0x100000) o en decimal.
plataforma::BanderasEvento banderasDe(const std::string& s) {
  if (s.starts_with("0x") || s.starts_with("0X")) {
    plataforma::BanderasEvento b = 0;
    auto [fin, ec] = std::from_chars(s.data() + 2, s.data() + s.size(), b, 16);
    if (ec != std::errc() || fin != s.data() + s.size() || s.size() == 2) {
      throw Fallo{"se esperaban unas banderas en hexadecimal, no " + citado(s)};
    }
    return b;
  }
  return static_cast<plataforma::BanderasEvento>(entero(s, "las banderas", 0, maximo64));
}

}  // namespace

// "evento TIPO [CAMPO=VALOR...] [banderas=B] [en X Y] [marcado]": cualquier evento del
// hardware, con cualquier campo de 64 bits; "marcado" lleva la marca de los del agente.
Hacer ordenEvento(const Palabras& p, Contexto&) {
  plataforma::TipoEvento tipo = tipoDeEvento(p[1]);
  std::vector<std::pair<plataforma::CampoEvento, std::int64_t>> campos;
  sim::Mundo::Banderas banderas;
  std::optional<plataforma::Punto> en;
  for (std::size_t i = 2; i < p.size(); ++i) {
    const std::string& w = p[i];
    if (w == "marcado") {
      campos.emplace_back(plataforma::campoDatosUsuario, vadrilo::marcaVadrilo);
    } else if (w == "en") {
      if (i + 2 >= p.size()) throw Fallo{"«en» lleva X e Y"};
      en = plataforma::Punto{static_cast<float>(movimiento(p[i + 1], "X")),
                             static_cast<float>(movimiento(p[i + 2], "Y"))};
      i += 2;
    } else if (w.starts_with("banderas=")) {
      banderas = banderasDe(w.substr(9));
    } else if (auto igual = w.find('='); igual != std::string::npos) {
      auto campo = static_cast<plataforma::CampoEvento>(
          entero(w.substr(0, igual), "el número de campo", 0, plataforma::numeroDeCampos - 1));
      campos.emplace_back(campo,
                          entero(w.substr(igual + 1), "el valor del campo", minimo64, maximo64));
    } else {
      throw Fallo{"se esperaba CAMPO=VALOR, banderas=B, en X Y o marcado, no " + citado(w)};
    }
  }
  return
      [=](Sesion& s) { s.mundo().inyectarEvento(s.mundo().ahora(), tipo, campos, banderas, en); };
}

}  // namespace sesion::lectura
