/*
 * Checks the variant value type through tables of cases: how each kind is read, compared, searched
 * by key and turned into text. The tests share no state, and each builds its values through the
 * factory functions of Valor. The readings return an optional, so a kind that does not fit gives
 * nothing instead of a converted value. The text form matters beyond its own test, since the
 * equality test uses it to label its failures.
 */
#include "plataforma/valores.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using plataforma::Arreglo;
using plataforma::Diccionario;
using plataforma::Fecha;
using plataforma::Valor;

// An empty optional means that the reading must be refused. Booleans and numbers never fill each
// other's columns, while a real also reads as a truncated integer: 2.5 gives 2.
struct CasoLectura {
  const char* nombre;
  Valor valor;
  std::optional<bool> booleano;
  std::optional<double> real;
  std::optional<std::int64_t> entero;
};

TEST(ValorLecturas, UnBooleanoNoEsNumeroNiUnNumeroBooleano) {
  const CasoLectura casos[] = {
      {"verdadero", Valor::booleano(true), true, std::nullopt, std::nullopt},
      {"falso", Valor::booleano(false), false, std::nullopt, std::nullopt},
      {"cero", Valor::entero(0), std::nullopt, 0.0, 0},
      {"uno", Valor::entero(1), std::nullopt, 1.0, 1},
      {"negativo", Valor::entero(-7), std::nullopt, -7.0, -7},
      {"real", Valor::real(2.5), std::nullopt, 2.5, 2},
      {"cadena numerica", Valor::cadena("1"), std::nullopt, std::nullopt, std::nullopt},
      {"arreglo", Valor::arreglo({Valor::entero(1)}), std::nullopt, std::nullopt, std::nullopt},
  };
  for (const CasoLectura& c : casos) {
    SCOPED_TRACE(c.nombre);
    EXPECT_EQ(c.valor.comoBooleano(), c.booleano);
    EXPECT_EQ(c.valor.comoReal(), c.real);
    EXPECT_EQ(c.valor.comoEntero(), c.entero);
    // Being a number has to agree with being readable as a real, so it needs no column of its own.
    EXPECT_EQ(c.valor.esNumero(), c.real.has_value());
  }
}

TEST(ValorLecturas, ElEnteroDeUnRealTruncaHaciaCeroYRechazaLoQueNoCabe) {
  // Two to the 63rd, one more than the largest 64-bit integer. Its negative does fit, so the
  // limits are not symmetric. The double just below it is 1024 less, which gives the
  // 9223372036854774784 in the table.
  constexpr double dosA63 = 9223372036854775808.0;
  const std::pair<double, std::optional<std::int64_t>> casos[] = {
      {2.9, 2},
      {-2.9, -2},
      {-0.5, 0},
      {1e18, 1000000000000000000},
      {-dosA63, std::numeric_limits<std::int64_t>::min()},
      {std::nextafter(dosA63, 0.0), 9223372036854774784},
      {dosA63, std::nullopt},
      {1e300, std::nullopt},
      {-1e300, std::nullopt},
      {std::numeric_limits<double>::infinity(), std::nullopt},
      {-std::numeric_limits<double>::infinity(), std::nullopt},
      {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
  };
  for (const auto& [real, esperado] : casos) {
    SCOPED_TRACE(real);
    EXPECT_EQ(Valor::real(real).comoEntero(), esperado);
  }
}

// The kind counts before the content, so integer 1 differs from real 1.0 and from true. Order
// matters in arrays, and nested containers are compared in depth.
TEST(ValorIgualdad, ComparaTipoYContenido) {
  const Diccionario anidado{{"a", Valor::arreglo({Valor::entero(1), Valor::cadena("x")})}};
  const struct {
    Valor a, b;
    bool iguales;
  } casos[] = {
      {Valor::entero(1), Valor::entero(1), true},
      {Valor::entero(1), Valor::real(1.0), false},
      {Valor::booleano(true), Valor::entero(1), false},
      {Valor::cadena("a"), Valor::cadena("a"), true},
      {Valor::cadena("a"), Valor::cadena("A"), false},
      {Valor::arreglo({Valor::entero(1), Valor::entero(2)}),
       Valor::arreglo({Valor::entero(2), Valor::entero(1)}), false},
      {Valor::diccionario(anidado), Valor::diccionario(anidado), true},
      {Valor::diccionario(anidado), Valor::diccionario({{"a", Valor::arreglo({})}}), false},
      {Valor::datos({1, 2}), Valor::datos({1, 2}), true},
      {Valor::fecha(Fecha{1}), Valor::fecha(Fecha{2}), false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(describir(c.a) + " / " + describir(c.b));
    EXPECT_EQ(c.a == c.b, c.iguales);
  }
}

TEST(ValorEn, BuscaSoloEnDiccionarios) {
  const Valor d = Valor::diccionario({{"ModoRueda", Valor::entero(2)}});
  ASSERT_NE(d.en("ModoRueda"), nullptr);
  EXPECT_EQ(*d.en("ModoRueda"), Valor::entero(2));
  // Keys distinguish upper and lower case.
  EXPECT_EQ(d.en("modorueda"), nullptr);
  EXPECT_EQ(Valor::arreglo({Valor::cadena("ModoRueda")}).en("ModoRueda"), nullptr);
}

// The real 3.0 keeps its decimal so as not to look like the integer 3. Dictionaries come out in
// key order, a before b although given the other way round, and a key with a space is quoted.
TEST(ValorDescribir, TextoCompactoYLegible) {
  const std::pair<Valor, const char*> casos[] = {
      {Valor::booleano(true), "true"},
      {Valor::booleano(false), "false"},
      {Valor::entero(3), "3"},
      {Valor::entero(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808"},
      {Valor::real(2.5), "2.5"},
      {Valor::real(3.0), "3.0"},
      {Valor::real(-0.1), "-0.1"},
      {Valor::real(std::numeric_limits<double>::quiet_NaN()), "nan"},
      {Valor::cadena("texto"), "\"texto\""},
      {Valor::cadena("di \"hola\"\n"), "\"di \\\"hola\\\"\\n\""},
      {Valor::fecha(Fecha{0}), "2001-01-01T00:00:00Z"},
      {Valor::datos({0x00, 0xff, 0x1a}), "<00ff1a>"},
      {Valor::arreglo({Valor::entero(1), Valor::entero(2)}), "[1, 2]"},
      {Valor::arreglo({}), "[]"},
      {Valor::diccionario({{"b", Valor::cadena("x")}, {"a", Valor::entero(1)}}),
       "{a = 1; b = \"x\"}"},
      {Valor::diccionario({{"con espacio", Valor::arreglo({Valor::diccionario({})})}}),
       "{\"con espacio\" = [{}]}"},
  };
  for (const auto& [valor, texto] : casos) EXPECT_EQ(describir(valor), texto);
}

}  // namespace
