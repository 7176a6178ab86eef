// El reloj de la ventana con una pared de mentira: nada espera de verdad. Se hace lo que haría
// el temporizador (despertar a la hora armada, o más tarde) y se mira qué corrió el mundo.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "aplicacion.h"
#include "escritorio/ordenes_mundo.h"
#include "escritorio/reloj.h"
#include "sesion/sesion.h"

namespace {

using escritorio::Reloj;

struct Linea {
  double tiempo;
  std::string texto;
};

// Una sesión como la de la ventana (el panel abierto, el agente en marcha) llevada por el reloj,
// con la pared en la mano de la prueba.
class RelojEnTiempoReal : public ::testing::Test {
 protected:
  RelojEnTiempoReal()
      : reloj_([this] { return pared_; }),
        sesion_(
            {}, [this](std::string_view l) { anotar(l); }, false) {
    prueba::aplicacion();
    sesion_.abrirPanel();
    reloj_.llevar(&sesion_.mundo());
    // Lo del arranque (el agente que responde al panel) ya ha pasado a los 20 s.
    despertarHasta(20);
  }

  sim::Mundo& mundo() { return sesion_.mundo(); }
  // La hora virtual que corresponde a la pared ahora (el reloj empezó con ambas a 0).
  double virtualAhora() const { return reloj_.ahoraVirtual(); }

  // Lo que hace el temporizador hasta la hora virtual límite: despierta a cada hora armada con
  // ese retraso (la pared va por detrás de lo que se pide), y deja la pared en el límite.
  int despertarHasta(double limite, double retrasoS = 0) {
    int n = 0;
    while (reloj_.armadoPara() && *reloj_.armadoPara() + retrasoS <= limite) {
      pared_ = *reloj_.armadoPara() + retrasoS;
      reloj_.despertar();
      ++n;
      // La agenda corrió justo hasta ahora, ni más ni menos.
      EXPECT_EQ(mundo().ahora(), std::max(virtualAhora(), pared_));
    }
    pared_ = std::max(pared_, limite);
    return n;
  }

  void anotar(std::string_view l) {
    // Nada del mundo ocurre después de la hora de la pared.
    EXPECT_LE(mundo().ahora(), virtualAhora() + 1e-9) << l;
    double t = 0;
    std::string_view resto = l.substr(l.find_first_not_of(' '));
    auto [fin, ec] = std::from_chars(resto.data(), resto.data() + resto.size(), t);
    ASSERT_EQ(ec, std::errc()) << l;
    lineas_.push_back({t, std::string(l)});
  }

  // Las horas de las líneas que contienen ese texto, desde la hora dada.
  std::vector<double> horasDe(const std::string& texto, double desde) const {
    std::vector<double> r;
    for (const auto& l : lineas_) {
      if (l.tiempo >= desde && l.texto.find(texto) != std::string::npos) r.push_back(l.tiempo);
    }
    return r;
  }

  // Cuántas fechas de los relojes del agente y del panel caen en (desde, hasta].
  int fechasDeRelojes(double desde, double hasta) {
    std::vector<int> pids = mundo().pids("VadriloAgent");
    pids.push_back(sesion_.anfitrion().pid());
    int n = 0;
    for (int pid : pids) {
      for (const auto& r : mundo().relojes(pid)) {
        for (double f = r.proximaFecha; f <= hasta; f += r.intervalo) {
          if (f > desde) ++n;
          if (!(r.intervalo > 0)) break;
        }
      }
    }
    return n;
  }

  // Antes que la sesión: ella escribe líneas desde su constructor.
  double pared_ = 0;
  std::vector<Linea> lineas_;
  Reloj reloj_;
  sesion::Sesion sesion_;
};

// Con el agente en marcha y nada que se mueva, el temporizador sólo despierta por lo que vence
// en ese segundo: en reposo, ninguna vez (nunca sondea); en una prueba del puntero, una vez por
// cada tic de su cuenta atrás.
TEST_F(RelojEnTiempoReal, EnUnSegundoQuietoSoloDespiertaPorLoQueVence) {
  struct Caso {
    const char* nombre;
    std::vector<const char*> ordenes;
    int despertares;
  };
  const std::vector<Caso> casos = {
      {"en reposo", {}, 0},
      {"contando la prueba del puntero", {"casilla controlarPuntero", "deslizador velocidad 3"}, 1},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    for (const char* o : c.ordenes) {
      reloj_.ponerAlDia();
      escritorio::orden(sesion_, o);
      reloj_.planificar();
    }
    // Lo que las órdenes dejaron escrito se asienta antes del segundo que se cuenta.
    despertarHasta(virtualAhora() + 3.5);
    double desde = virtualAhora();
    int esperado = fechasDeRelojes(desde, desde + 1);
    std::uint64_t antes = reloj_.despertares();
    EXPECT_EQ(despertarHasta(desde + 1), c.despertares);
    EXPECT_EQ(reloj_.despertares() - antes, static_cast<std::uint64_t>(esperado));
    // Armado para lo siguiente que vence, no para sondear.
    ASSERT_TRUE(reloj_.armadoPara().has_value());
    EXPECT_EQ(*reloj_.armadoPara(), *mundo().proximaFecha());
    EXPECT_GT(*reloj_.armadoPara(), desde + 1);
  }
}

// Una muesca de la rueda suave: sus tics corren a su hora virtual, uno cada 1/60 s, despierte el
// temporizador en punto o tarde (entonces corre de una vez todos los que ya vencieron).
TEST_F(RelojEnTiempoReal, LosTicsDeLaRuedaSuaveCorrenASuHora) {
  reloj_.ponerAlDia();
  escritorio::orden(sesion_, "menu modo 2");
  reloj_.planificar();
  despertarHasta(virtualAhora() + 1);
  const char* tic = "continuo marca";
  for (double retraso : {0.0, 0.004, 0.040}) {
    SCOPED_TRACE(retraso);
    double t0 = virtualAhora();
    std::uint64_t despertaresAntes = reloj_.despertares();
    mundo().inyectarRueda(t0, 1);
    reloj_.planificar();
    despertarHasta(t0 + 1, retraso);
    std::vector<double> horas = horasDe(tic, t0);
    ASSERT_GE(horas.size(), 5u);
    for (std::size_t i = 0; i < horas.size(); ++i) {
      // La línea de tiempo da milésimas.
      EXPECT_NEAR(horas[i], t0 + static_cast<double>(i) / 60, 0.0006) << i;
    }
    std::uint64_t despertares = reloj_.despertares() - despertaresAntes;
    if (retraso < 1.0 / 60) {
      // Uno por tic (el primero, el de la muesca, sale al inyectarla).
      EXPECT_EQ(despertares, horas.size());
    } else {
      EXPECT_LT(despertares, horas.size() - 1);
    }
    EXPECT_NEAR(reloj_.retrasos().maximoS, retraso, 1e-9);
  }
}

// Lo tarde que corrió lo que vencía: cada vez que el temporizador despierta tarde y también cuando
// una acción del usuario se le adelanta (se pone al día antes de ella, sin despertar), con su
// mediana y su percentil 99 en décimas de milisegundo.
TEST_F(RelojEnTiempoReal, CuentaLoTardeQueCorrioLoQueVencia) {
  reloj_.ponerAlDia();
  escritorio::orden(sesion_, "menu modo 2");
  reloj_.planificar();
  despertarHasta(virtualAhora() + 1);
  const Reloj::Retrasos antes = reloj_.retrasos();
  // Cien despertares tarde: 98 por 1 ms, uno por 3 ms y el último por 30 ms (y medio décimo:
  // lejos del borde de su cubeta).
  std::vector<double> retrasos(98, 0.00105);
  retrasos.push_back(0.00305);
  retrasos.push_back(0.03005);
  std::size_t i = 0;
  while (i < retrasos.size()) {
    if (!reloj_.armadoPara()) {
      mundo().inyectarRueda(virtualAhora(), 1);
      reloj_.planificar();
    }
    ASSERT_TRUE(reloj_.armadoPara());
    pared_ = *reloj_.armadoPara() + retrasos[i++];
    reloj_.despertar();
  }
  Reloj::Retrasos r = reloj_.retrasos();
  ASSERT_EQ(r.cuantos - antes.cuantos, retrasos.size());
  EXPECT_NEAR(r.maximoS, 0.03005, 1e-5);
  EXPECT_NEAR(r.p50S, 0.0011, 1e-9);  // el borde de arriba de la cubeta de 1 ms
  EXPECT_NEAR(r.p99S, 0.0031, 1e-9);

  // Una pulsación llega 6 ms después de la hora de lo armado: se pone al día y eso cuenta como
  // 6 ms tarde, aunque el temporizador no despertó.
  if (!reloj_.armadoPara()) {
    mundo().inyectarRueda(virtualAhora(), 1);
    reloj_.planificar();
  }
  ASSERT_TRUE(reloj_.armadoPara());
  const std::uint64_t despertares = reloj_.despertares();
  pared_ = *reloj_.armadoPara() + 0.006;
  reloj_.ponerAlDia();
  EXPECT_EQ(reloj_.despertares(), despertares);
  EXPECT_EQ(reloj_.retrasos().cuantos, r.cuantos + 1);
  // Y sin nada vencido, ponerse al día no cuenta nada.
  pared_ = *reloj_.armadoPara() - 0.001;
  reloj_.ponerAlDia();
  EXPECT_EQ(reloj_.retrasos().cuantos, r.cuantos + 1);
}

// Mientras el mundo está dentro de una llamada (un diálogo modal con su propio bucle), ni el
// temporizador ni una pulsación del usuario lo tocan; al acabar, se vuelve a planificar y se
// alcanza lo que venció entre tanto.
TEST_F(RelojEnTiempoReal, OcupadoNoTocaElMundo) {
  reloj_.ponerAlDia();
  escritorio::orden(sesion_, "menu modo 2");
  mundo().inyectarRueda(virtualAhora(), 1);
  reloj_.planificar();
  ASSERT_TRUE(reloj_.armadoPara().has_value());
  double antes = mundo().ahora();
  std::uint64_t disparos = mundo().disparos();
  {
    Reloj::Ocupado ocupado(reloj_);
    pared_ += 0.5;
    reloj_.despertar();
    reloj_.ponerAlDia();
    reloj_.planificar();
    EXPECT_EQ(mundo().ahora(), antes);
    EXPECT_EQ(mundo().disparos(), disparos);
    EXPECT_FALSE(reloj_.armadoPara().has_value());
  }
  reloj_.planificar();
  ASSERT_TRUE(reloj_.armadoPara().has_value());
  EXPECT_EQ(reloj_.intervaloMs(), 0);  // ya venció
  reloj_.despertar();
  EXPECT_EQ(mundo().ahora(), virtualAhora());
  EXPECT_GT(mundo().disparos(), disparos);
}

// Una acción del usuario llega al mundo a la hora de la pared, aunque nada venciera antes.
TEST_F(RelojEnTiempoReal, PonerAlDiaLlevaElMundoALaHoraDeLaPared) {
  pared_ += 7.25;
  reloj_.ponerAlDia();
  EXPECT_EQ(mundo().ahora(), virtualAhora());
  escritorio::orden(sesion_, "casilla invertirV");
  reloj_.planificar();
  despertarHasta(virtualAhora() + 2);
  std::vector<double> horas = horasDe("InvertirVertical = true", 0);
  ASSERT_EQ(horas.size(), 1u);
  EXPECT_GE(horas[0], 27.25);
}

}  // namespace
