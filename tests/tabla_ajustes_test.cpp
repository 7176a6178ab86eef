// La tabla de ajustes y lo que promete cada fila: con la clave ausente, el agente y el panel
// enseñan el mismo defecto; un número guardado se lee igual en los dos y, fuera de su
// intervalo, acaba en el mismo extremo; cada control del panel tiene el intervalo de su fila.
// Los casos salen de la tabla: una fila nueva sin campo en el agente o sin control en el panel
// falla aquí hasta que se le dé.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "agent/ajustes.h"
#include "soporte/ayudas_panel.h"

namespace {

using agente::Ajustes;
using panel::VadriloPane;
using plataforma::Valor;
using pruebas::ConPanel;
using vadrilo::Ajuste;
using vadrilo::Tipo;
namespace ui = plataforma::ui;

// Dónde deja el agente cada ajuste (los de botón, del botón n), escrito aparte del agente.
using CampoAgente = std::function<double(const Ajustes&, int n)>;
const std::map<std::string, CampoAgente>& camposAgente() {
  static const std::map<std::string, CampoAgente> m = {
      {"InvertirVertical", [](const Ajustes& a, int) { return double(a.invertirVertical); }},
      {"InvertirHorizontal", [](const Ajustes& a, int) { return double(a.invertirHorizontal); }},
      {"ModoRueda", [](const Ajustes& a, int) { return double(a.modoRueda); }},
      {"LineasPorPaso", [](const Ajustes& a, int) { return a.lineasPorPaso; }},
      {"PixelesPorPaso", [](const Ajustes& a, int) { return a.pixelesPorPaso; }},
      {"DuracionSuaveMs", [](const Ajustes& a, int) { return a.duracionSuaveMs; }},
      {"ControlarPuntero", [](const Ajustes& a, int) { return double(a.controlarPuntero); }},
      {"Velocidad", [](const Ajustes& a, int) { return a.velocidad; }},
      {"SinAceleracion", [](const Ajustes& a, int) { return double(a.sinAceleracion); }},
      {"CurvaPropia", [](const Ajustes& a, int) { return double(a.curvaPropia); }},
      {"CurvaSensibilidad", [](const Ajustes& a, int) { return a.curvaSensibilidad; }},
      {"CurvaAceleracion", [](const Ajustes& a, int) { return a.curvaAceleracion; }},
      {"CurvaUmbral", [](const Ajustes& a, int) { return a.curvaUmbral; }},
      {"CurvaExponente", [](const Ajustes& a, int) { return a.curvaExponente; }},
      {"CurvaTope", [](const Ajustes& a, int) { return a.curvaTope; }},
      {"Accion", [](const Ajustes& a, int n) { return double(a.botones[n].accion); }},
      {"Tecla", [](const Ajustes& a, int n) { return double(a.botones[n].tecla); }},
      {"Mods", [](const Ajustes& a, int n) { return double(a.botones[n].mods); }},
  };
  return m;
}

// El control del panel que enseña cada ajuste; los menús de acción eligen por etiqueta.
struct ControlPanel {
  std::function<ui::Control*(VadriloPane&, int n)> control;
  bool porEtiqueta = false;
};
template <auto campo>
ControlPanel de() {
  return {[](VadriloPane& p, int) -> ui::Control* { return p.*campo; }};
}
const std::map<std::string, ControlPanel>& controlesPanel() {
  static const std::map<std::string, ControlPanel> m = {
      {"InvertirVertical", de<&VadriloPane::invertirV>()},
      {"InvertirHorizontal", de<&VadriloPane::invertirH>()},
      {"ModoRueda", de<&VadriloPane::modo>()},
      {"LineasPorPaso", de<&VadriloPane::lineas>()},
      {"PixelesPorPaso", de<&VadriloPane::pixeles>()},
      {"DuracionSuaveMs", de<&VadriloPane::duracion>()},
      {"ControlarPuntero", de<&VadriloPane::controlarPuntero>()},
      {"Velocidad", de<&VadriloPane::velocidad>()},
      {"SinAceleracion", de<&VadriloPane::sinAceleracion>()},
      {"CurvaPropia", de<&VadriloPane::curva>()},
      {"CurvaSensibilidad", de<&VadriloPane::cSens>()},
      {"CurvaAceleracion", de<&VadriloPane::cAcel>()},
      {"CurvaUmbral", de<&VadriloPane::cUmbral>()},
      {"CurvaExponente", de<&VadriloPane::cExp>()},
      {"CurvaTope", de<&VadriloPane::cTope>()},
      {"Accion", {[](VadriloPane& p, int n) -> ui::Control* { return p.accion[n]; }, true}},
  };
  return m;
}
// Los de botón que el panel no enseña: los escriben el grabador y el panel de abrir.
const std::set<std::string> sinControl = {"Tecla", "Mods", "App", "Texto"};

// Lo que enseña un control, como número.
double mostrado(const ui::Control* c, bool porEtiqueta) {
  if (const auto* b = dynamic_cast<const ui::Boton*>(c)) return b->estado();
  if (const auto* d = dynamic_cast<const ui::Deslizador*>(c)) return d->valor();
  const auto& m = dynamic_cast<const ui::Emergente&>(*c);
  return porEtiqueta ? m.etiquetaSeleccionada() : m.indiceSeleccionado();
}

Valor guardado(const Ajuste& f, double x) {
  if (f.tipo == Tipo::booleano) return Valor::booleano(x != 0);
  if (f.tipo == Tipo::entero) return Valor::entero(static_cast<std::int64_t>(x));
  return Valor::real(x);
}

// Un valor del intervalo distinto del defecto: el del medio (entero, si la fila es de enteros).
double deDentro(const Ajuste& f) {
  if (f.tipo == Tipo::booleano) return f.porDefecto == 0 ? 1 : 0;
  double medio = (f.minimo + f.maximo) / 2;
  if (f.tipo == Tipo::entero) medio = std::trunc(medio);
  return medio != f.porDefecto ? medio : f.maximo;
}

struct Caso {
  std::string nombre;
  const Ajuste* fila;
  bool deBoton;
  std::optional<double> guardar;  // vacío: la clave ausente
  double esperado;
};

void PrintTo(const Caso& c, std::ostream* os) {
  *os << c.nombre;
}

std::vector<Caso> casosDe(const Ajuste& f, bool deBoton) {
  std::string nombre = std::string(deBoton ? "Boton" : "") + f.clave;
  std::vector<Caso> r = {{nombre + "Ausente", &f, deBoton, std::nullopt, f.porDefecto},
                         {nombre + "Dentro", &f, deBoton, deDentro(f), deDentro(f)}};
  if (f.tipo != Tipo::booleano) {
    r.push_back({nombre + "PorDebajo", &f, deBoton, f.minimo - 1, f.minimo});
    r.push_back({nombre + "PorEncima", &f, deBoton, f.maximo + 1, f.maximo});
  }
  return r;
}

std::vector<Caso> casos() {
  std::vector<Caso> r;
  for (const Ajuste& f : vadrilo::ajustes) {
    for (Caso& c : casosDe(f, false)) r.push_back(c);
  }
  for (const Ajuste& f : vadrilo::ajustesBoton) {
    if (f.tipo == Tipo::cadena) continue;  // no son números: sus reglas tienen pruebas propias
    for (Caso& c : casosDe(f, true)) r.push_back(c);
  }
  return r;
}

// La clave de la fila, la del botón n si es de botón.
std::string clave(const Caso& k, int n) {
  char buf[64];
  return k.deBoton ? vadrilo::claveBoton(buf, n, k.fila->clave) : k.fila->clave;
}

class FilaDeLaTabla : public ::testing::TestWithParam<Caso> {};

TEST_P(FilaDeLaTabla, ElAgenteYElPanelEnsenanLoMismo) {
  const Caso& k = GetParam();
  auto campo = camposAgente().find(k.fila->clave);
  ASSERT_NE(campo, camposAgente().end()) << "sin campo del agente en la prueba";
  auto control = controlesPanel().find(k.fila->clave);
  bool enPanel = control != controlesPanel().end();
  ASSERT_TRUE(enPanel || (k.deBoton && sinControl.contains(k.fila->clave)))
      << "sin control del panel en la prueba";
  std::vector<int> botones = k.deBoton ? std::vector<int>{1, 2, 3, 4} : std::vector<int>{0};
  ConPanel c;
  if (k.guardar) {
    std::vector<pruebas::Clave> claves;
    for (int n : botones) claves.push_back({clave(k, n), guardado(*k.fila, *k.guardar)});
    c.guardar(claves);
  }
  int agente = c.iniciarAgente();
  VadriloPane& p = c.cargar();
  for (int n : botones) {
    SCOPED_TRACE(clave(k, n));
    c.mundo.en(agente, [&] { EXPECT_EQ(campo->second(*agente::aj, n), k.esperado); });
    if (enPanel) {
      c.enPanel([&](VadriloPane&) {
        EXPECT_EQ(mostrado(control->second.control(p, n), control->second.porEtiqueta), k.esperado);
      });
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Tabla, FilaDeLaTabla, ::testing::ValuesIn(casos()),
                         [](const auto& caso) { return caso.param.nombre; });

// Los deslizadores van del mínimo al máximo de su fila, el menú del modo tiene un item por
// modo, y los de acción un item por código: lo que el panel deja elegir es lo que el agente
// acepta sin recortar.
TEST(TablaAjustes, CadaControlDelPanelTieneElIntervaloDeSuFila) {
  ConPanel c;
  VadriloPane& p = c.cargar();
  for (const Ajuste& f : vadrilo::ajustes) {
    SCOPED_TRACE(f.clave);
    EXPECT_GE(f.porDefecto, f.minimo);
    EXPECT_LE(f.porDefecto, f.maximo);
    auto control = controlesPanel().find(f.clave);
    ASSERT_NE(control, controlesPanel().end());
    ui::Control* cc = control->second.control(p, 0);
    switch (f.tipo) {
      case Tipo::booleano:
        ASSERT_NE(dynamic_cast<ui::Boton*>(cc), nullptr);
        EXPECT_EQ(static_cast<ui::Boton*>(cc)->tipo(), ui::Boton::Tipo::casilla);
        break;
      case Tipo::real: {
        auto* d = dynamic_cast<ui::Deslizador*>(cc);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->minimo(), f.minimo);
        EXPECT_EQ(d->maximo(), f.maximo);
        break;
      }
      case Tipo::entero: {
        auto* m = dynamic_cast<ui::Emergente*>(cc);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(f.minimo, 0);  // se elige por índice
        EXPECT_EQ(double(m->items().size()), f.maximo + 1);
        break;
      }
      case Tipo::cadena:
        ADD_FAILURE() << "una cadena sin control que la enseñe";
    }
  }
  const Ajuste& a = vadrilo::ajusteBoton(vadrilo::sufijoAccion);
  for (int n = 1; n <= 4; ++n) {
    std::vector<int> etiquetas, codigos;
    for (const auto& item : p.accion[n]->items()) {
      if (!item.separador) etiquetas.push_back(item.etiqueta);
    }
    std::ranges::sort(etiquetas);
    for (int x = int(a.minimo); x <= int(a.maximo); ++x) codigos.push_back(x);
    EXPECT_EQ(etiquetas, codigos) << "botón " << n;
  }
}

// Las nueve, en el orden en que el panel las guarda en su foto.
TEST(TablaAjustes, LasClavesDelPunteroSonLasNueve) {
  std::vector<std::string> claves(vadrilo::clavesPuntero.begin(), vadrilo::clavesPuntero.end());
  EXPECT_THAT(claves, ::testing::ElementsAre("ControlarPuntero", "Velocidad", "SinAceleracion",
                                             "CurvaPropia", "CurvaSensibilidad", "CurvaAceleracion",
                                             "CurvaUmbral", "CurvaExponente", "CurvaTope"));
}

// En la foto del panel una clave del puntero ausente vale su defecto, con el tipo que el panel
// guarda: escribir por primera vez los valores de siempre no es un cambio que probar.
TEST(TablaAjustes, UnaClaveDelPunteroAusenteValeSuDefectoEnLaFoto) {
  panel::FotoPuntero ausentes;
  for (const char* k : vadrilo::clavesPuntero) ausentes.emplace(k, std::nullopt);
  for (const Ajuste& f : vadrilo::ajustes) {
    if (!f.puntero) continue;
    SCOPED_TRACE(f.clave);
    panel::FotoPuntero guardada = ausentes;
    guardada[f.clave] = guardado(f, f.porDefecto);
    EXPECT_TRUE(panel::mismaFoto(ausentes, guardada));
    guardada[f.clave] = guardado(f, deDentro(f));
    EXPECT_FALSE(panel::mismaFoto(ausentes, guardada));
  }
}

}  // namespace
