// Las órdenes de los controles del panel, hechas como las haría el usuario con el ratón y el
// teclado.
#include <cstdint>
#include <map>
#include <set>

#include "agent/nombres.h"
#include "mundo/usuario.h"
#include "ordenes.h"
#include "pane/controles.h"
#include "plataforma/texto.h"
#include "sesion.h"

namespace sesion::lectura {

namespace ui = plataforma::ui;

namespace {

// Keeps the conversion to std::uint16_t in ordenAtajo free of loss.
constexpr std::int64_t codigoTeclaMaximo = 65535;  // código de tecla de 16 bits

// Los controles del panel por su identificador, el nombre de su campo: se comprueban contra
// los que el panel dice tener, sin enlazar con él.
std::string control(const std::string& nombre, vadrilo::TipoControl tipo, const char* clase) {
  // Name and type must both agree, because enControl later asks for the control as a given class:
  // the name of a slider after «casilla» is refused like an unknown one. The mistake shows up at
  // analysis, before the order acts on the panel.
  const vadrilo::TipoControl* t = vadrilo::tipoDeControl(nombre);
  if (t != nullptr && *t == tipo) return nombre;
  // The set sorts the valid names of that type for the message and drops repeats.
  std::set<std::string> nombres;
  for (const auto& c : vadrilo::controlesConNombre) {
    if (c.tipo == tipo) nombres.insert(c.identificador);
  }
  std::string lista;
  for (const auto& n : nombres) lista += (lista.empty() ? "" : ", ") + n;
  throw Fallo{std::string(clase) + " desconocido «" + nombre + "» (" + lista + ")"};
}

// Returns a copy of the value, as plain auto drops the reference, so the result does not depend on
// the map.
template <class M>
auto buscar(const M& mapa, const std::string& nombre, const char* clase) {
  auto it = mapa.find(nombre);
  if (it == mapa.end()) {
    std::string nombres;
    for (const auto& [k, v] : mapa) nombres += (nombres.empty() ? "" : ", ") + k;
    throw Fallo{std::string(clase) + " desconocido «" + nombre + "» (" + nombres + ")"};
  }
  return it->second;
}

}  // namespace

Hacer ordenAbrirPanel(const Palabras&, Contexto&) {
  return [](Sesion& s) { s.abrirPanel(); };
}

Hacer ordenDejarPanel(const Palabras&, Contexto&) {
  return [](Sesion& s) { s.dejarPanel(); };
}

Hacer ordenCasilla(const Palabras& p, Contexto&) {
  std::string id = control(p[1], vadrilo::TipoControl::casilla, "casilla");
  // The Hacer runs after the analysis, so it copies what it needs with [=] and uses neither p nor
  // the context.
  return [=](Sesion& s) { s.enControl<ui::Boton>(id, [](ui::Boton& b) { sim::clic(b); }); };
}

Hacer ordenDeslizador(const Palabras& p, Contexto&) {
  std::string id = control(p[1], vadrilo::TipoControl::deslizador, "deslizador");
  std::vector<double> valores;
  // The row in the table asks for at least two arguments, so there is at least one value; all go
  // to a single drag, in the order written.
  for (std::size_t i = 2; i < p.size(); ++i) valores.push_back(numero(p[i], "el deslizador"));
  return [=](Sesion& s) {
    s.enControl<ui::Deslizador>(id, [&](ui::Deslizador& d) { sim::arrastrar(d, valores); });
  };
}

Hacer ordenMenu(const Palabras& p, Contexto&) {
  if (p[1] == "modo") {
    // The mode is chosen by position, and the number is not compared here with the length of the
    // menu.
    int i = enteroInt(p[2], "el modo", minimoInt, maximoInt);
    return [=](Sesion& s) {
      s.enControl<ui::Emergente>("modo", [&](ui::Emergente& e) { sim::elegir(e, i); });
    };
  }
  // From position 0, rfind only finds «accion» at the start; substr(6) then leaves the row, so
  // «accion3» gives 3.
  if (p[1].rfind("accion", 0) != 0)
    throw Fallo{"menú desconocido «" + p[1] + "» (modo, accion1..accion4)"};
  int n = filaBoton(p[1].substr(6));
  // The limits come from the setting itself, so they follow it if it changes. The code is then
  // matched to an item's tag, not to its position.
  constexpr const vadrilo::Ajuste& a = vadrilo::ajusteBoton(vadrilo::sufijoAccion);
  int codigo = enteroInt(p[2], "el código de acción", static_cast<int>(a.minimo),
                         static_cast<int>(a.maximo));
  return [=](Sesion& s) {
    s.enControl<ui::Emergente>("accion" + std::to_string(n),
                               [&](ui::Emergente& e) { sim::elegirEtiqueta(e, codigo); });
  };
}

Hacer ordenPulsar(const Palabras& p, Contexto&) {
  static const std::map<std::string, std::string> botones = {{"guardar", "guardarBtn"},
                                                             {"restablecer", "restablecerBtn"},
                                                             {"desinstalar", "desinstalarBtn"}};
  std::string id = buscar(botones, p[1], "botón del panel");
  return [=](Sesion& s) { s.enControl<ui::Boton>(id, [](ui::Boton& b) { sim::clic(b); }); };
}

Hacer ordenAtajo(const Palabras& p, Contexto&) {
  int n = filaBoton(p[1]);
  std::u16string tecla = p[2] == "espacio" ? u" " : plataforma::aUtf16(p[2]);
  int codigo = enteroInt(p[3], "el código de tecla", 0, codigoTeclaMaximo);
  plataforma::BanderasEvento b = 0;
  // Modifiers are optional: with none, b stays 0.
  for (std::size_t i = 4; i < p.size(); ++i) b |= modificador(p[i]);
  return [=](Sesion& s) {
    s.enControl<ui::Boton>("grabador" + std::to_string(n), [&](ui::Boton& g) {
      // The click on the recorder goes before the key, which is sent to its window and not to the
      // button.
      sim::clic(g);
      sim::teclear(*g.ventana(),
                   ui::EventoTecla{ui::teclaAbajo, tecla, b, static_cast<std::uint16_t>(codigo)});
    });
  };
}

Hacer ordenHoja(const Palabras& p, Contexto&) {
  int boton = p[1] == "retorno" ? 0 : enteroInt(p[1], "el botón de la hoja", minimoInt, maximoInt);
  return [=](Sesion& s) {
    s.enPanel([&](ui::PanelPreferencias& v) {
      if (!sim::responderHoja(*v.ventana(), boton)) s.nota("sesión", "no hay hoja que responder");
    });
  };
}

}  // namespace sesion::lectura
