/*
 * Gathers delivered mouse events and draws them as two SVG charts: the pixels of each tic in the
 * last scroll, and the length of each pointer movement as delivered against the length the mouse
 * sent. Deliveries feed two bounded stores, and the drawing functions only read them, so a chart
 * can be drawn between any two deliveries. Movements carry a running number, which lets a caller
 * split those made since a given moment from earlier ones. Both charts round their scales to even
 * steps before placing anything, because every coordinate depends on the final limits.
 */
#include "graficas.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>

#include "mundo/svg.h"

namespace sesion {

namespace {
// Un dispositivo que manda líneas enormes satura en vez de desbordar.
std::int64_t aPixeles(std::int64_t lineas) {
  // On overflow the product in r is unusable, so the sign of the input picks the limit. This
  // relies on pixelesPorLinea being positive.
  std::int64_t r;
  if (!__builtin_mul_overflow(lineas, sim::pixelesPorLinea, &r)) return r;
  return lineas < 0 ? std::numeric_limits<std::int64_t>::min()
                    : std::numeric_limits<std::int64_t>::max();
}
}  // namespace

// Continuous events already carry pixels in their point fields, while the others carry lines that
// must be multiplied. Both branches return the vertical axis first.
PixelesRueda pixelesDeRueda(const sim::Entrega& e) {
  using namespace plataforma;
  if (e.campo(campoRuedaContinua) != 0)
    return {e.campo(campoRuedaPuntos1), e.campo(campoRuedaPuntos2)};
  return {aPixeles(e.campo(campoRuedaDelta1)), aPixeles(e.campo(campoRuedaDelta2))};
}

void Graficas::entregado(const sim::Entrega& e) {
  using namespace plataforma;
  if (e.tipo == tipoRueda) {
    // The pause is measured from the latest event, not from the first, so a scroll can last any
    // time as long as no single gap exceeds the limit.
    if (tics_.empty() || e.tiempo - tics_.back().tiempo > pausaEntreDesplazamientos) {
      tics_.clear();
    }
    if (tics_.size() < ticsMaximos) {
      const PixelesRueda px = pixelesDeRueda(e);
      tics_.push_back(Tic{e.tiempo, px.v, px.h, e.campo(campoRuedaDelta1),
                          e.campo(campoRuedaDelta2), e.campo(campoRuedaContinua) != 0});
    } else {
      // Without this, a scroll longer than the store would soon seem to have paused, and the next
      // event would wipe the tics kept. It also makes the last stored tic carry the end time, so
      // the duration drawn covers the whole scroll.
      tics_.back().tiempo = e.tiempo;  // sigue el mismo desplazamiento, aunque ya no se guarde
    }
    // Goes up even when the tic was not stored, since the end time has changed.
    ++cambiosDesplazamiento_;
    return;
  }
  const bool movimiento = e.tipo == tipoMovido || e.tipo == tipoIzquierdoArrastrado ||
                          e.tipo == tipoDerechoArrastrado || e.tipo == tipoOtroArrastrado;
  // Movements with no raw mouse data have no input to compare with, so they are left out.
  if (!movimiento || !e.movimientoDelRaton) return;
  const auto [ex, ey] = *e.movimientoDelRaton;
  // Deltas de hasta un millón de píxeles: la suma de cuadrados es exacta y basta la raíz.
  const auto largo = [](double x, double y) { return std::sqrt(x * x + y * y); };
  const double entrada = largo(double(ex), double(ey));
  // A zero input says nothing about the curve. Otherwise the length counts, not the direction: (3,
  // 4) enters as 5.
  if (entrada == 0) return;
  const double salida = largo(double(e.campo(campoDeltaX)), double(e.campo(campoDeltaY)));
  // The oldest pair leaves first, but the numbering goes on and is not reused, so a starting
  // number held by a caller stays valid after pairs are dropped.
  if (pares_.size() == paresMaximos) pares_.pop_front();
  pares_.push_back(Par{entrada, salida, totalPares_++});
  ++cambiosCurva_;
}

std::vector<std::pair<double, double>> Graficas::curvaMedia(std::uint64_t desde) const {
  // Grouping by the exact double works because equal sums of squares give the same root: (3, 4)
  // and (5, 0) share key 5. If they came out as 6 and 8, the mean is 7. The map's order also
  // yields the points by ascending input, ready to be joined.
  std::map<double, std::pair<double, int>> sumas;
  for (const auto& p : pares_) {
    if (p.numero < desde) continue;
    auto& m = sumas[p.entrada];
    m.first += p.salida;
    ++m.second;
  }
  std::vector<std::pair<double, double>> r;
  for (const auto& [e, suma] : sumas) r.emplace_back(e, suma.first / suma.second);
  return r;
}

// Gives the smallest step of the form 1, 2, 5 or 10 times a power of ten that covers the range in
// at most the given number of intervals. For 20 and 8 the raw step is 2.5, the power is 1, and 5
// is the first to reach it.
double pasoRedondo(double tope, int marcas) {
  // Written as a negation so that NaN also falls here, not just zero and negatives.
  if (!(tope > 0)) return 1;
  const double bruto = tope / marcas;
  const double potencia = std::pow(10.0, std::floor(std::log10(bruto)));
  for (double m : {1.0, 2.0, 5.0, 10.0}) {
    if (m * potencia >= bruto) return m * potencia;
  }
  return 10 * potencia;
}

namespace {

// Con dos decimales como mucho, sin ceros de más ni "-0".
std::string num(double x) {
  // Anything that would print as 0.00 or -0.00 leaves here.
  if (std::abs(x) < 0.005) return "0";
  char b[48];
  std::snprintf(b, sizeof b, "%.2f", x);
  std::string s = b;
  // The format always writes a decimal point for finite values, so trimming zeros stops there:
  // "12.50" becomes "12.5", and "100.00" becomes "100." and then "100".
  s.erase(s.find_last_not_of('0') + 1);
  if (s.back() == '.') s.pop_back();
  return s;
}

// Los márgenes son fijos (la letra no cambia de tamaño); lo útil es lo que queda del lienzo.
constexpr double izquierda = 70, derecha = 24, arriba = 56, abajo = 56;
// El título, desde el borde: en el sitio de la mesa cabe entero.
constexpr double margenTitulo = 16;

struct Marco {
  double ancho, alto, anchoUtil, altoUtil;
  // The floor of 1 keeps the drawing area positive on a tiny canvas: a width of 80 would otherwise
  // leave 80 - 70 - 24 = -14.
  explicit Marco(Lienzo l)
      : ancho(l.ancho),
        alto(l.alto),
        anchoUtil(std::max(1.0, l.ancho - izquierda - derecha)),
        altoUtil(std::max(1.0, l.alto - arriba - abajo)) {}
};

// Leaves the svg element open for the caller to close. Both texts are inserted as they come, so
// they must already be valid XML content.
std::string cabecera(const Marco& m, const std::string& titulo, const std::string& subtitulo) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
         num(m.ancho) + "\" height=\"" + num(m.alto) + "\" viewBox=\"0 0 " + num(m.ancho) + " " +
         num(m.alto) + "\" font-family=\"" + std::string(familiasDeLasGraficas) +
         "\">\n"
         "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n"
         "<text x=\"" +
         num(margenTitulo) + "\" y=\"24\" font-size=\"15\" font-weight=\"bold\">" + titulo +
         "</text>\n<text x=\"" + num(margenTitulo) +
         "\" y=\"42\" font-size=\"11\" fill=\"#555555\">" + subtitulo + "</text>\n";
}

// The extra attributes are glued right after the colour's closing quote, so they must begin with a
// space.
std::string linea(double x1, double y1, double x2, double y2, const char* color,
                  const char* extra = "") {
  return "<line x1=\"" + num(x1) + "\" y1=\"" + num(y1) + "\" x2=\"" + num(x2) + "\" y2=\"" +
         num(y2) + "\" stroke=\"" + color + "\"" + extra + "/>\n";
}

std::string texto(double x, double y, const std::string& t, const char* ancla, double tamano,
                  const char* extra = "") {
  return "<text x=\"" + num(x) + "\" y=\"" + num(y) + "\" font-size=\"" + num(tamano) +
         "\" text-anchor=\"" + ancla + "\"" + extra + ">" + t + "</text>\n";
}

// Sin curva configurada a la vista, la escala de entradas llega al menos hasta aquí: así se ve
// su forma antes de mover el ratón.
constexpr double entradaVista = 20;

}  // namespace

std::string svgDesplazamiento(const Graficas& g, Lienzo lienzo) {
  const Marco m(lienzo);
  const auto& tics = g.ultimoDesplazamiento();
  // El eje que se movió: el vertical si trae algo, si no el horizontal.
  const bool vertical = std::any_of(tics.begin(), tics.end(), [](const Graficas::Tic& t) {
    return t.pixelesV != 0 || t.lineasV != 0;
  });
  // One axis is chosen for the whole scroll: a single vertical tic is enough for horizontal
  // amounts to go undrawn and stay out of the total.
  std::vector<double> valores;
  double total = 0;
  for (const auto& t : tics) {
    valores.push_back(double(vertical ? t.pixelesV : t.pixelesH));
    total += valores.back();
  }
  // Starting from 1 and 0 keeps zero inside the scale and the range above nothing, so y() cannot
  // divide by zero even with no tics.
  double tope = 1, fondo = 0;
  for (double v : valores) {
    tope = std::max(tope, v);
    fondo = std::min(fondo, v);
  }
  const double duracionMs = tics.size() > 1 ? (tics.back().tiempo - tics.front().tiempo) * 1000 : 0;
  std::string s = cabecera(
      m, "Píxeles por tic del último desplazamiento",
      tics.empty() ? std::string("ningún desplazamiento todavía")
                   : std::to_string(tics.size()) + (tics.size() == 1 ? " tic, " : " tics, ") +
                         num(total) + " píxeles " + (vertical ? "en vertical" : "en horizontal") +
                         (tics.size() > 1 ? ", en " + num(duracionMs) + " ms" : ""));
  // With values from -12 to 37 the range is 49, the raw step 9.8 and the rounded one 10, so the
  // scale grows outwards to -20 and 40.
  const double paso = pasoRedondo(tope - fondo, 5);
  tope = std::ceil(tope / paso) * paso;
  fondo = std::floor(fondo / paso) * paso;
  auto y = [&](double v) { return arriba + (tope - v) / (tope - fondo) * m.altoUtil; };
  // La rejilla y el eje de las y, en píxeles.
  for (double v = fondo; v <= tope + paso / 2; v += paso) {
    s += linea(izquierda, y(v), izquierda + m.anchoUtil, y(v), v == 0 ? "#888888" : "#e4e4e4");
    s += texto(izquierda - 6, y(v) + 4, num(v), "end", 11);
  }
  s += texto(16, arriba + m.altoUtil / 2, "píxeles", "middle", 12,
             (" transform=\"rotate(-90 16 " + num(arriba + m.altoUtil / 2) + ")\"").c_str());
  s += texto(izquierda + m.anchoUtil / 2, m.alto - 14, "tic (uno por evento entregado)", "middle",
             12);
  // Each tic gets an equal slot and its bar takes 70 % of it, up to 48. Ten tics over 500 give
  // slots of 50 and bars of 35, the first centred 25 from the axis.
  const double hueco = tics.empty() ? m.anchoUtil : m.anchoUtil / double(tics.size());
  const double barra = std::min(48.0, hueco * 0.7);
  for (std::size_t i = 0; i < valores.size(); ++i) {
    const double v = valores[i];
    const double x = izquierda + hueco * (double(i) + 0.5);
    // SVG's y grows downwards and a rect needs its top edge and a positive height, hence the
    // minimum and absolute value below; negative bars hang from the zero line.
    const double y0 = y(0), y1 = y(v);
    s += "<rect class=\"barra\" data-tic=\"" + std::to_string(i + 1) + "\" data-valor=\"" + num(v) +
         "\" x=\"" + num(x - barra / 2) + "\" y=\"" + num(std::min(y0, y1)) + "\" width=\"" +
         num(barra) + "\" height=\"" + num(std::abs(y1 - y0)) + "\" fill=\"#3b7dd8\"/>\n";
    s += texto(x, v >= 0 ? y1 - 4 : y1 + 13, num(v), "middle", 11, " class=\"valor\"");
    s += texto(x, y(fondo) + 16, std::to_string(i + 1), "middle", 10, " fill=\"#555555\"");
  }
  return s + "</svg>\n";
}

std::string svgCurva(const Graficas& g, const OpcionesCurva& o) {
  const Marco m(o.lienzo);
  const auto& pares = g.movimientos();
  const auto actual = [&](const Graficas::Par& p) { return p.numero >= o.desde; };
  // Earlier pairs may still be in the store, so this count decides the subtitle.
  const std::size_t actuales = std::size_t(std::count_if(pares.begin(), pares.end(), actual));
  // Only current pairs stretch the scale; earlier ones must fit into it or be skipped.
  double topeX = o.configurada ? entradaVista : 1, topeY = 1;
  for (const auto& p : pares) {
    if (!actual(p)) continue;
    topeX = std::max(topeX, p.entrada);
    topeY = std::max(topeY, p.salida);
  }
  if (o.configurada) {
    for (const auto& [e, salida] : *o.configurada) {
      // Configured points beyond the visible inputs must not raise the height, or a long table
      // would flatten the part on show.
      if (e <= topeX) topeY = std::max(topeY, salida);
    }
  }
  // An input limit of 23 gives a raw step of 2.875, rounded to 5, and the axis then ends at 25.
  const double pasoX = pasoRedondo(topeX, 8), pasoY = pasoRedondo(topeY, 5);
  topeX = std::ceil(topeX / pasoX) * pasoX;
  topeY = std::ceil(topeY / pasoY) * pasoY;
  std::string subtitulo;
  if (actuales == 0) {
    subtitulo = pares.empty() ? "ningún movimiento del ratón todavía"
                              : "ningún movimiento desde el último cambio del puntero";
  } else if (actuales == pares.size()) {
    subtitulo =
        std::to_string(actuales) + " movimientos: lo que llegó frente a lo que mandó el ratón";
  } else {
    subtitulo = std::to_string(actuales) +
                " movimientos desde el último cambio del puntero; los de antes, en gris";
  }
  std::string s = cabecera(m, "Salida frente a entrada de los últimos movimientos", subtitulo);
  auto x = [&](double v) { return izquierda + v / topeX * m.anchoUtil; };
  auto y = [&](double v) { return arriba + m.altoUtil - v / topeY * m.altoUtil; };
  // The half step of slack keeps the last line when repeated additions land slightly above the
  // limit.
  for (double v = 0; v <= topeX + pasoX / 2; v += pasoX) {
    s += linea(x(v), y(0), x(v), y(topeY), v == 0 ? "#888888" : "#e4e4e4");
    s += texto(x(v), y(0) + 16, num(v), "middle", 11);
  }
  for (double v = 0; v <= topeY + pasoY / 2; v += pasoY) {
    s += linea(x(0), y(v), x(topeX), y(v), v == 0 ? "#888888" : "#e4e4e4");
    s += texto(x(0) - 6, y(v) + 4, num(v), "end", 11);
  }
  // La diagonal: lo que llegaría sin curva ninguna.
  const double diagonal = std::min(topeX, topeY);
  s += linea(x(0), y(0), x(diagonal), y(diagonal), "#aaaaaa", " stroke-dasharray=\"5 4\"");
  s += texto(x(diagonal) - 4, y(diagonal) - 6, "sin curva (salida = entrada)", "end", 11,
             " fill=\"#777777\"");
  s += texto(x(topeX / 2), m.alto - 14, "entrada: cuentas del ratón por evento", "middle", 12);
  s += texto(16, y(topeY / 2), "salida: píxeles por evento", "middle", 12,
             (" transform=\"rotate(-90 16 " + num(y(topeY / 2)) + ")\"").c_str());
  // La curva tal como está configurada, hasta donde llega la escala: la mide el agente.
  if (o.configurada) {
    std::string puntos, valores;
    for (const auto& [e, salida] : *o.configurada) {
      // Stopping at the first point outside expects inputs in ascending order. The output can
      // exceed the scale too: rounding the input limit from 23 to 25 lets in a point at 24 that
      // was not counted for the height.
      if (e > topeX || salida > topeY) break;
      puntos += (puntos.empty() ? "" : " ") + num(x(e)) + "," + num(y(salida));
      valores += (valores.empty() ? "" : " ") + num(e) + ":" + num(salida);
    }
    s += "<polyline class=\"configurada\" data-valores=\"" + valores + "\" points=\"" + puntos +
         "\" fill=\"none\" stroke=\"#2f9e5a\" stroke-width=\"2\"/>\n";
    s += texto(x(0) + 8, arriba + 14, "curva configurada (la del agente, sin mover el ratón)",
               "start", 11, " fill=\"#2f9e5a\"");
  }
  // Los de otros ajustes, apagados detrás; los que quepan en la escala de ahora.
  for (const auto& p : pares) {
    if (actual(p) || p.entrada > topeX || p.salida > topeY) continue;
    s += "<circle class=\"punto-anterior\" cx=\"" + num(x(p.entrada)) + "\" cy=\"" +
         num(y(p.salida)) + "\" r=\"3\" fill=\"#999999\" fill-opacity=\"0.3\"/>\n";
  }
  // La curva tal como se aplicó: por cada entrada, la media de lo que salió, unida en orden.
  const auto medias = g.curvaMedia(o.desde);
  // A line needs two different inputs; with one, only its circles appear.
  if (medias.size() > 1) {
    std::string puntos;
    for (const auto& [e, media] : medias) {
      puntos += (puntos.empty() ? "" : " ") + num(x(e)) + "," + num(y(media));
    }
    s += "<polyline points=\"" + puntos + "\" fill=\"none\" stroke=\"#d8553b\"/>\n";
  }
  // Drawn last so the current points lie over the lines and the grey ones.
  for (const auto& p : pares) {
    if (!actual(p)) continue;
    s += "<circle class=\"punto\" data-entrada=\"" + num(p.entrada) + "\" data-salida=\"" +
         num(p.salida) + "\" cx=\"" + num(x(p.entrada)) + "\" cy=\"" + num(y(p.salida)) +
         "\" r=\"3.5\" fill=\"#d8553b\" fill-opacity=\"0.6\"/>\n";
  }
  return s + "</svg>\n";
}

bool guardarTexto(const std::filesystem::path& ruta, const std::string& texto) {
  return sim::guardarArchivo(ruta, texto);
}

}  // namespace sesion
