// La forma en que se escribe cada lista: XML 1.0 bien formado cuando todos sus textos caben en
// él, binaria cuando alguno lleva caracteres que XML no admite, y lo que ninguna forma guarda
// (bytes que no son UTF-8, U+0000) cambiado por U+FFFD. Un lector de XML independiente
// (libxml2) juzga cada XML escrito.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <plist/plist.h>

#include <limits>
#include <string>

#include "mundo/listas.h"
#include "mundo/mundo.h"
#include "plataforma/archivos.h"
#include "soporte/ayudas_archivos.h"
#include "soporte/proceso_preferencias.h"

namespace {

namespace fs = std::filesystem;
using namespace plataforma;
using pruebas::Dominio;
using pruebas::enDisco;
using pruebas::leerBytes;
using pruebas::ProcesoConPreferencias;
using pruebas::rutaArchivo;
using sim::analizarLista;
using sim::serializarLista;

const Dominio app{"org.vadrilo.Vadrilo"};

bool esBinaria(const std::string& bytes) {
  return bytes.rfind("bplist00", 0) == 0;
}

// Lo que diría cualquier lector de XML: sin recuperar errores, sin red ni DTD.
bool xmlBienFormado(const std::string& bytes) {
  xmlDocPtr doc = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), "lista.plist",
                                nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  const bool bien = doc != nullptr;
  xmlFreeDoc(doc);
  return bien;
}

// libplist, por su cuenta, lee los bytes como un diccionario.
bool libplistLeeUnDiccionario(const std::string& bytes) {
  plist_t raiz = nullptr;
  plist_from_memory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &raiz);
  const bool bien = raiz != nullptr && plist_get_node_type(raiz) == PLIST_DICT;
  plist_free(raiz);
  return bien;
}

TEST(FormaLista, UnAtajoGrabadoConUnCaracterDeControlVuelveIgualPorElAlmacen) {
  sim::Mundo mundo;
  const std::string texto = "⌘a\x01";  // lo que el grabador guarda de una tecla con U+0001
  ProcesoConPreferencias a(mundo);
  a.poner(app, "Boton1Texto", Valor::cadena(texto));
  a.poner(app, "Boton1Tecla", Valor::entero(0));
  ASSERT_TRUE(a.sincronizar(app));

  const std::string bytes = leerBytes(rutaArchivo(mundo, app));
  EXPECT_TRUE(esBinaria(bytes));
  EXPECT_TRUE(libplistLeeUnDiccionario(bytes));
  ProcesoConPreferencias b(mundo);
  EXPECT_EQ(b.copiar(app, "Boton1Texto"), Valor::cadena(texto));
  EXPECT_EQ(b.copiar(app, "Boton1Tecla"), Valor::entero(0));

  // Quitado el carácter, el archivo vuelve a ser XML.
  a.poner(app, "Boton1Texto", Valor::cadena("⌘A"));
  ASSERT_TRUE(a.sincronizar(app));
  EXPECT_TRUE(xmlBienFormado(leerBytes(rutaArchivo(mundo, app))));
}

struct CasoTexto {
  const char* nombre;
  std::string texto;
  bool binaria;        // si obliga a la forma binaria
  std::string vuelve;  // lo que se lee después
};

void PrintTo(const CasoTexto& c, std::ostream* os) {
  *os << c.nombre;
}

const CasoTexto casosTexto[] = {
    {"corriente", "ñandú ✓ <&> \"'\" ]]>", false, "ñandú ✓ <&> \"'\" ]]>"},
    {"espaciosPermitidos", "a\tb\nc\rd", false, "a\tb\nc\rd"},
    {"bordesPermitidos", "\x20\u007F\u0085\uD7FF\uE000\uFFFD\U0010FFFF", false,
     "\x20\u007F\u0085\uD7FF\uE000\uFFFD\U0010FFFF"},
    {"control01", "a\x01z", true, "a\x01z"},
    {"control1F", "\x1F", true, "\x1F"},
    {"noCaracterFFFE", "x\uFFFE", true, "x\uFFFE"},
    {"noCaracterFFFF", "\uFFFFy", true, "\uFFFFy"},
    // Lo que ni XML ni binario guardan: cada parte mal formada y cada NUL, un U+FFFD.
    {"nul", std::string("a\0b", 3), false, "a\uFFFDb"},
    {"byteSuelto",
     "a\xFF"
     "b",
     false, "a\uFFFDb"},
    {"continuacionSuelta", "a\x80", false, "a\uFFFD"},
    {"formaLarga", "\xC0\xAF", false, "\uFFFD\uFFFD"},
    {"mitadDePar", "\xED\xA0\x80", false, "\uFFFD\uFFFD\uFFFD"},
    {"cortado", "a\xE2\x82", false, "a\uFFFD"},
    {"masAllaDeUnicode", "\xF4\x90\x80\x80", false, "\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"controlYByteMalo", "\x01\xFF", true, "\x01\uFFFD"},
};

class TextoEnLista : public ::testing::TestWithParam<CasoTexto> {};

// El texto como valor y como clave, por el almacén: el archivo es XML bien formado o binario
// según el caso, libplist lo lee por su cuenta y el texto vuelve como se espera.
TEST_P(TextoEnLista, VaEnLaFormaQueLoGuardaYVuelve) {
  const CasoTexto& c = GetParam();
  sim::Mundo mundo;
  ProcesoConPreferencias a(mundo);
  a.poner(app, "Texto", Valor::cadena(c.texto));
  a.poner(app, c.texto, Valor::booleano(true));
  ASSERT_TRUE(a.sincronizar(app));

  const std::string bytes = leerBytes(rutaArchivo(mundo, app));
  EXPECT_EQ(esBinaria(bytes), c.binaria);
  if (!c.binaria) {
    EXPECT_TRUE(xmlBienFormado(bytes));
  }
  EXPECT_TRUE(libplistLeeUnDiccionario(bytes));
  EXPECT_EQ(enDisco(rutaArchivo(mundo, app)),
            (Diccionario{{"Texto", Valor::cadena(c.vuelve)}, {c.vuelve, Valor::booleano(true)}}));
}

INSTANTIATE_TEST_SUITE_P(Tabla, TextoEnLista, ::testing::ValuesIn(casosTexto),
                         [](const auto& caso) { return std::string(caso.param.nombre); });

// El lector de XML de las pruebas sí distingue: el XML que escribiría libplist con U+0001 (tal
// cual o como referencia) lo rechaza.
TEST(FormaLista, ElLectorDeXmlRechazaUnControlAunComoReferencia) {
  plist_t raiz = plist_new_dict();
  plist_dict_set_item(raiz, "Texto", plist_new_string("a\x01z"));
  const std::string crudo = pruebas::bytesDe(raiz, false);
  plist_free(raiz);
  EXPECT_FALSE(xmlBienFormado(crudo));
  std::string referencia = crudo;
  referencia.replace(referencia.find('\x01'), 1, "&#x1;");
  EXPECT_FALSE(xmlBienFormado(referencia));
}

TEST(FormaLista, EnBinarioCadaTipoVuelveIgual) {
  const Diccionario original{
      {"Control\x02", Valor::cadena("\x03")},
      {"Verdadero", Valor::booleano(true)},
      {"Falso", Valor::booleano(false)},
      {"MenosUno", Valor::entero(-1)},
      {"Minimo", Valor::entero(std::numeric_limits<std::int64_t>::min())},
      {"Maximo", Valor::entero(std::numeric_limits<std::int64_t>::max())},
      {"Real", Valor::real(-0.1)},
      {"RealSinFraccion", Valor::real(3.0)},
      {"Cadena", Valor::cadena("ñandú ✓ 😀")},
      {"CadenaVacia", Valor::cadena("")},
      {"Fecha", Valor::fecha(Fecha{7.5e8})},
      {"FechaConFraccion", Valor::fecha(Fecha{-86400.25})},  // el XML la dejaría en segundos
      {"Datos", Valor::datos({0x00, 0x01, 0xfe, 0xff})},
      {"DatosVacios", Valor::datos({})},
      {"Arreglo", Valor::arreglo({Valor::entero(1), Valor::arreglo({}),
                                  Valor::diccionario({{"x", Valor::real(0.5)}})})},
  };
  std::optional<std::string> bytes = serializarLista(Valor::diccionario(original));
  ASSERT_TRUE(bytes.has_value());
  EXPECT_TRUE(esBinaria(*bytes));
  EXPECT_EQ(analizarLista(*bytes), Valor::diccionario(original));
}

// El LaunchAgent y cualquier otra lista que escribe el sistema siguen la misma regla.
TEST(FormaLista, EscribirUnDiccionarioSigueLaMismaRegla) {
  sim::Mundo mundo;
  const int proceso = mundo.crearProceso("Panel");
  const std::string ruta = (mundo.home() / "lista.plist").string();
  const Diccionario corriente{{"Label", Valor::cadena("org.vadrilo.Vadrilo.agent")}};
  const Diccionario conControl{{"Label", Valor::cadena("org.vadrilo\x7F\x01")}};
  mundo.en(proceso, [&] {
    ASSERT_TRUE(escribirDiccionarioAtomico(ruta, corriente));
    EXPECT_TRUE(xmlBienFormado(leerBytes(ruta)));
    ASSERT_TRUE(escribirDiccionarioAtomico(ruta, conControl));
    EXPECT_TRUE(esBinaria(leerBytes(ruta)));
    EXPECT_EQ(leerDiccionarioDeArchivo(ruta), conControl);
  });
}

}  // namespace
