// La curva configurada medida en un mundo aparte y la gráfica de la curva que la dibuja junto a
// los movimientos de los ajustes de ahora. Lo medido se compara con lo que hace el agente en una
// sesión con los mismos ajustes, no con su fórmula.
#include "sesion/mundo_aparte.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "agent/nombres.h"
#include "sesion/graficas.h"
#include "sesion/guion.h"
#include "sesion/sesion.h"
#include "soporte/documento_xml.h"
#include "soporte/orden_guion.h"

namespace {

using plataforma::Valor;

using pruebas::orden;

double salidaEn(const sesion::Curva& c, double entrada) {
  for (const auto& [e, s] : c) {
    if (e == entrada) return s;
  }
  ADD_FAILURE() << "la curva no tiene la entrada " << entrada;
  return -1;
}

// Lo que hace una sesión con el panel de verdad: los ajustes que dejan sus órdenes en las
// preferencias y, por cada tamaño, la media de lo que sale de repeticiones movimientos iguales.
struct EnSesion {
  sesion::AjustesPuntero ajustes;
  std::map<int, double> medias;
};

EnSesion medirEnSesion(const std::vector<std::string>& ordenes, const std::vector<int>& tamanos) {
  EnSesion r;
  sesion::Sesion s(
      sesion::Config{}, [](std::string_view) {}, false);
  s.abrirPanel();
  s.mundo().avanzar(3);
  for (const auto& o : ordenes) {
    orden(s, o);
    s.mundo().avanzar(0.5);
  }
  r.ajustes = sesion::ajustesPuntero(s.mundo());
  for (int t : tamanos) {
    double suma = 0;
    const int observador = s.observarEntregas([&](const sim::Entrega& e) {
      if (e.tipo == plataforma::tipoMovido) {
        suma += std::abs(double(e.campo(plataforma::campoDeltaX)));
      }
    });
    for (int i = 0; i < sesion::MundoAparte::repeticiones; ++i) {
      s.mundo().inyectarMovimiento(s.mundo().ahora(), t, 0);
      s.mundo().asentar();
    }
    s.dejarDeObservar(observador);
    r.medias[t] = suma / sesion::MundoAparte::repeticiones;
  }
  return r;
}

// Con los ajustes que deja el panel, el mundo aparte mide lo mismo que hace el agente de la sesión
// (a menos de las fracciones que arrastra cada uno): con la curva propia en varias formas y sin
// ella.
TEST(MundoAparte, MideLoQueHaceElAgenteConLosMismosAjustes) {
  const std::vector<int> tamanos = {1, 3, 5, 8, 13, 21, 40};
  const std::vector<std::vector<std::string>> casos = {
      {},
      {"casilla curva"},
      {"casilla curva", "deslizador cSens 2.5", "deslizador cUmbral 0"},
      {"casilla curva", "deslizador cTope 3", "deslizador cExp 2"},
  };
  std::vector<EnSesion> vistos;
  for (const auto& c : casos) vistos.push_back(medirEnSesion(c, tamanos));
  sesion::MundoAparte aparte(sim::Sistema::leopard);
  for (std::size_t i = 0; i < casos.size(); ++i) {
    const sesion::Curva curva = aparte.medir(vistos[i].ajustes);
    ASSERT_EQ(curva.size(), std::size_t(sesion::MundoAparte::cuentasMaximas)) << i;
    for (int t : tamanos) {
      EXPECT_NEAR(salidaEn(curva, t), vistos[i].medias[t],
                  1.0 / sesion::MundoAparte::repeticiones + 1e-9)
          << "caso " << i << ", " << t << " cuentas";
    }
  }
  EXPECT_EQ(aparte.arranques(), int(casos.size())) << "un mundo, el agente arrancado otra vez";
  // Sin curva propia, lo que sale es lo que entra; con ella, lo rápido sale más largo.
  EXPECT_EQ(salidaEn(aparte.medir(vistos[0].ajustes), 40), 40);
  EXPECT_GT(vistos[1].medias[40], 40);
}

// Un mundo que se reutiliza no arrastra nada de una medida a la siguiente: los mismos ajustes dan
// la misma curva antes y después de otros, también pasados los 15 s de una prueba del puntero.
TEST(MundoAparte, LosMismosAjustesDanLaMismaCurvaDespuesDeOtros) {
  sesion::AjustesPuntero rapida = {{vadrilo::claveCurvaPropia, Valor::booleano(true)},
                                   {vadrilo::claveCurvaSensibilidad, Valor::real(3)}};
  sesion::AjustesPuntero lenta = {{vadrilo::claveCurvaPropia, Valor::booleano(true)},
                                  {vadrilo::claveCurvaSensibilidad, Valor::real(0.5)},
                                  {vadrilo::claveCurvaAceleracion, Valor::real(0)}};
  sesion::MundoAparte aparte(sim::Sistema::leopard);
  const auto primera = aparte.medir(rapida);
  const auto otra = aparte.medir(lenta);
  EXPECT_NE(primera, otra);
  for (int i = 0; i < 3; ++i) aparte.medir(lenta);  // más de 15 s de mundo entre medias
  EXPECT_EQ(aparte.medir(rapida), primera);
  EXPECT_EQ(salidaEn(otra, 10), 5);
}

// El pedido y la respuesta van y vuelven enteros; lo que no se entiende recibe una lista vacía y
// el servicio sigue con la línea siguiente hasta que se acaba la entrada.
TEST(MundoAparte, ServirCurvasUnaRespuestaPorLinea) {
  const sesion::AjustesPuntero ajustes = {
      {vadrilo::claveCurvaPropia, Valor::booleano(true)},
      {vadrilo::claveCurvaTope, Valor::entero(2)},
      {vadrilo::claveCurvaExponente, Valor::real(1.25)},
      {vadrilo::claveVelocidad, Valor::cadena("rápido")},
  };
  const std::string pedido = sesion::pedidoCurva(ajustes);
  ASSERT_EQ(pedido.back(), '\n');
  EXPECT_EQ(sesion::leerPedidoCurva(pedido), ajustes);
  for (const char* malo : {"", "basura", "[1,2]", "{\"CurvaTope\":[1]}"}) {
    EXPECT_FALSE(sesion::leerPedidoCurva(malo)) << malo;
  }
  for (const char* mala : {"{}", "[[1]]", "[[1,\"a\"]]", "no"}) {
    EXPECT_FALSE(sesion::leerRespuestaCurva(mala)) << mala;
  }
  std::istringstream entrada("basura\n" + pedido + "{}\n");
  std::ostringstream salida;
  EXPECT_EQ(sesion::servirCurvas(entrada, salida, sim::Sistema::tiger), 0);
  std::istringstream lineas(salida.str());
  std::vector<sesion::Curva> respuestas;
  for (std::string l; std::getline(lineas, l);)
    respuestas.push_back(*sesion::leerRespuestaCurva(l));
  ASSERT_EQ(respuestas.size(), 3u);
  EXPECT_TRUE(respuestas[0].empty());
  // Con tope 2 lo rápido sale al doble; sin ajustes (todos por defecto), sin curva propia.
  EXPECT_EQ(salidaEn(respuestas[1], 30), 60);
  EXPECT_EQ(salidaEn(respuestas[2], 30), 30);
  EXPECT_EQ(sesion::leerRespuestaCurva(sesion::respuestaCurva(respuestas[1])), respuestas[1]);
}

// Un movimiento entregado como lo vería la sesión.
struct Movimiento {
  std::array<std::int64_t, plataforma::numeroDeCampos> campos{};
  sim::Entrega entrega;
  Movimiento(std::int64_t entrada, std::int64_t salida)
      : entrega{0,  plataforma::tipoMovido, 0,
                {}, campos.data(),          std::pair{entrada, std::int64_t{0}}} {
    campos[plataforma::campoDeltaX] = salida;
  }
};

std::vector<const pruebas::Nodo*> buscar(const pruebas::Nodo& n, const std::string& nombre,
                                         const std::string& clase) {
  std::vector<const pruebas::Nodo*> r;
  if (n.nombre == nombre && n.at("class") == clase) r.push_back(&n);
  for (const auto& h : n.hijos) {
    for (const auto* x : buscar(*h, nombre, clase)) r.push_back(x);
  }
  return r;
}

// Tras un cambio de ajustes, los movimientos de antes se ven apagados y no entran en la curva
// aplicada (nada de zigzag entre dos curvas); la configurada va al lado con sus valores.
TEST(GraficaCurva, SoloLoDeDesdeElCambioYLaCurvaConfigurada) {
  sesion::Graficas g;
  for (auto [e, s] : {std::pair{4, 12}, {8, 40}}) g.entregado(Movimiento(e, s).entrega);
  const std::uint64_t desde = g.movimientosTotales();
  for (auto [e, s] : {std::pair{4, 5}, {8, 9}, {4, 5}}) g.entregado(Movimiento(e, s).entrega);
  EXPECT_EQ(g.curvaMedia(desde), (sesion::Curva{{4, 5}, {8, 9}}));
  EXPECT_EQ(g.curvaMedia(), (sesion::Curva{{4, 22.0 / 3}, {8, 24.5}}));

  sesion::OpcionesCurva o;
  o.desde = desde;
  o.configurada = sesion::Curva{{1, 1}, {10, 11}, {30, 33}, {64, 70}};
  o.lienzo = {500, 300};
  const std::string svg = sesion::svgCurva(g, o);
  const auto raiz = pruebas::leerXml(svg);
  EXPECT_EQ(raiz->at("width"), "500");
  EXPECT_EQ(buscar(*raiz, "circle", "punto").size(), 3u);
  // El de 8 → 40 no cabe en la escala de ahora (hasta 20 de entrada, la vista de la curva sola).
  EXPECT_EQ(buscar(*raiz, "circle", "punto-anterior").size(), 1u);
  const auto configurada = buscar(*raiz, "polyline", "configurada");
  ASSERT_EQ(configurada.size(), 1u);
  EXPECT_EQ(configurada[0]->at("data-valores"), "1:1 10:11");
  EXPECT_NE(svg.find("desde el último cambio del puntero"), std::string::npos);
  // Sin opciones es la de siempre: todo lo movido y sin curva configurada.
  const auto todo = pruebas::leerXml(sesion::svgCurva(g));
  EXPECT_EQ(buscar(*todo, "circle", "punto").size(), 5u);
  EXPECT_TRUE(buscar(*todo, "polyline", "configurada").empty());
}

}  // namespace
