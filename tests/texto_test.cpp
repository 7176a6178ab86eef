// El paso por los caracteres de un texto UTF-8: lo válido, con su punto de código y sus bytes;
// cada byte que no vale, un carácter de sustitución aparte.
#include "plataforma/texto.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct CasoTexto {
  const char* nombre;
  std::string texto;
  std::vector<char32_t> puntos;  // 0xFFFD: un byte que no vale
  std::vector<std::size_t> bytes;
};

std::vector<CasoTexto> casosTexto() {
  return {
      {"vacio", "", {}, {}},
      {"ascii", "ab", {'a', 'b'}, {1, 1}},
      {"dosBytes", "señal", {'s', 'e', 0xF1, 'a', 'l'}, {1, 1, 2, 1, 1}},
      {"tresBytes", "⌘…", {0x2318, 0x2026}, {3, 3}},
      {"cuatroBytes", "\xF0\x9D\x84\x9E", {0x1D11E}, {4}},
      {"byteSuelto",
       "a\xFF"
       "b",
       {'a', 0xFFFD, 'b'},
       {1, 1, 1}},
      {"continuacionSuelta", "\x80x", {0xFFFD, 'x'}, {1, 1}},
      // Cortado: cada byte que queda es un carácter de sustitución.
      {"cortado", "c\xE2\x8C", {'c', 0xFFFD, 0xFFFD}, {1, 1, 1}},
      {"formaLarga", "\xC0\xAF", {0xFFFD, 0xFFFD}, {1, 1}},
      {"sustituto", "\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}, {1, 1, 1}},
      {"masAllaDelUltimo", "\xF4\x90\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}, {1, 1, 1, 1}},
      {"controlEsUnCaracter", "\x01", {0x01}, {1}},
  };
}

class Utf8 : public ::testing::TestWithParam<CasoTexto> {};

TEST_P(Utf8, CadaCaracterConSuPuntoYSusBytes) {
  const CasoTexto& c = GetParam();
  std::vector<char32_t> puntos;
  std::vector<std::size_t> bytes;
  for (std::size_t i = 0; i < c.texto.size();) {
    const plataforma::CaracterUtf8 car = plataforma::caracterEn(c.texto, i);
    EXPECT_EQ(car.valido, car.punto != 0xFFFD) << i;
    puntos.push_back(car.punto);
    bytes.push_back(car.bytes);
    i += car.bytes;
  }
  EXPECT_EQ(puntos, c.puntos);
  EXPECT_EQ(bytes, c.bytes);
  EXPECT_EQ(plataforma::contarCaracteres(c.texto), c.puntos.size());
}

INSTANTIATE_TEST_SUITE_P(Tabla, Utf8, ::testing::ValuesIn(casosTexto()),
                         [](const auto& caso) { return std::string(caso.param.nombre); });

TEST(Utf8, FueraDelTextoNoHayCaracter) {
  const plataforma::CaracterUtf8 c = plataforma::caracterEn("ab", 2);
  EXPECT_FALSE(c.valido);
  EXPECT_EQ(c.bytes, 0u);
}

}  // namespace
