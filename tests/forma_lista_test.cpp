// La forma en que se escribe cada lista: XML 1.0 bien formado cuando todos sus textos caben en
// él, binaria cuando alguno lleva caracteres que XML no admite, y lo que ninguna forma guarda
// (bytes que no son UTF-8, U+0000) cambiado por U+FFFD; al leer, la misma regla con los U+0000
// que dejan otros escritores. Un lector de XML independiente (libxml2) juzga cada XML escrito.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <plist/plist.h>

#include <algorithm>
#include <limits>
#include <random>
#include <string>

#include "mundo/listas.h"
#include "mundo/mundo.h"
#include "plataforma/archivos.h"
#include "plataforma/preferencias.h"
#include "plataforma/texto.h"
#include "soporte/ayudas.h"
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

// ---------------------------------------------------------------- NUL al leer

// Otros escritores sí guardan U+0000 en claves y cadenas: en UTF-16 o en ASCII en la lista
// binaria, tal cual en el XML. libplist corta esos textos en el NUL o, con una clave UTF-16,
// aborta el proceso al darla; se leen con la misma regla que al escribir (U+FFFD).
struct CasoNul {
  const char* nombre;
  std::string texto;  // con sus NUL
};

void PrintTo(const CasoNul& c, std::ostream* os) {
  *os << c.nombre;
}

const CasoNul casosNul[] = {
    {"asciiAlPrincipio", std::string("\0ab", 3)},
    {"asciiEnMedio", std::string("a\0b", 3)},
    {"asciiAlFinal", std::string("ab\0", 3)},
    {"asciiDosSeguidos", std::string("a\0\0b", 4)},
    {"asciiSoloNul", std::string("\0", 1)},
    {"utf16AlPrincipio", std::string("\0\xC3\xA9z", 4)},
    {"utf16EnMedio", std::string("\xC3\xA9\0z", 4)},
    {"utf16AlFinal", std::string("\xC3\xA9z\0", 4)},
    {"utf16ConOtroPlano", std::string("\xF0\x9F\x98\x80\0", 5)},
};

std::string segunLaRegla(const std::string& t) {
  std::string r;
  for (char c : t) c == '\0' ? r += "\uFFFD" : r += c;
  return r;
}

// El texto en cada sitio donde puede ir: clave y valor de la raíz, clave de un diccionario
// anidado, clave y valor de un diccionario dentro de un arreglo, elemento de un arreglo.
Valor conTextoEnTodasPartes(const std::string& t) {
  return Valor::diccionario({
      {t, Valor::cadena(t)},
      {"Anidado", Valor::diccionario({{t, Valor::entero(1)}})},
      {"Lista", Valor::arreglo({Valor::diccionario({{t, Valor::cadena(t)}}), Valor::cadena(t)})},
      {"Otra", Valor::cadena("sigue")},
  });
}

plist_t nodoDe(const Valor& v) {
  if (const Diccionario* d = v.comoDiccionario()) {
    plist_t n = plist_new_dict();
    for (const auto& [k, e] : *d) plist_dict_set_item(n, k.c_str(), nodoDe(e));
    return n;
  }
  if (const Arreglo* a = v.comoArreglo()) {
    plist_t n = plist_new_array();
    for (const Valor& e : *a) plist_array_append_item(n, nodoDe(e));
    return n;
  }
  if (const std::string* c = v.comoCadena()) return plist_new_string(c->c_str());
  return plist_new_uint(static_cast<std::uint64_t>(*v.comoEntero()));
}

// Los bytes de esa lista con cada NUL donde va: libplist la escribe con '#' en su lugar, y luego
// cada texto marcado (con su marca de objeto en binario, entre > y < en XML) recibe sus NUL.
std::string listaConNulos(const std::string& texto, bool binario) {
  std::string marcado = texto;
  std::replace(marcado.begin(), marcado.end(), '\0', '#');
  plist_t raiz = nodoDe(conTextoEnTodasPartes(marcado));
  std::string bytes = pruebas::bytesDe(raiz, binario);
  plist_free(raiz);
  std::string buscado, conNul;
  if (!binario) {
    buscado = ">" + marcado + "<";
    conNul = ">" + texto + "<";
  } else if (std::all_of(texto.begin(), texto.end(), [](char c) { return c >= 0; })) {
    buscado = static_cast<char>(0x50 | marcado.size()) + marcado;
    conNul = static_cast<char>(0x50 | texto.size()) + texto;
  } else {
    const std::u16string u = aUtf16(marcado);
    buscado = static_cast<char>(0x60 | u.size());
    for (char16_t c : u) buscado += {static_cast<char>(c >> 8), static_cast<char>(c & 0xFF)};
    conNul = buscado;
    std::replace(conNul.begin() + 1, conNul.end(), '#', '\0');
  }
  int cambiados = 0;
  for (std::size_t i = bytes.find(buscado); i != std::string::npos;
       i = bytes.find(buscado, i + 1)) {
    bytes.replace(i, buscado.size(), conNul);
    ++cambiados;
  }
  EXPECT_GT(cambiados, 0) << "sin texto marcado que cambiar";
  return bytes;
}

class NulAlLeer : public ::testing::TestWithParam<CasoNul> {};

TEST_P(NulAlLeer, CadaTextoSeLeeConLaReglaEnXmlYEnBinario) {
  const CasoNul& c = GetParam();
  for (bool binario : {false, true}) {
    SCOPED_TRACE(binario ? "binaria" : "xml");
    const std::string bytes = listaConNulos(c.texto, binario);
    EXPECT_EQ(analizarLista(bytes), conTextoEnTodasPartes(segunLaRegla(c.texto)));
  }
}

// En XML, un NUL escrito como referencia no es XML bien formado, y libplist no lo lee: la lista
// es ilegible (el almacén la aparta), nunca una clave con un NUL dentro.
TEST(NulAlLeerXml, UnaReferenciaANulHaceIlegibleLaLista) {
  for (const char* referencia : {"&#0;", "&#x0;", "&#x0000;", "&#00;"}) {
    SCOPED_TRACE(referencia);
    std::string xml = listaConNulos(std::string("a\0b", 3), false);
    for (std::size_t i = xml.find('\0'); i != std::string::npos; i = xml.find('\0', i)) {
      xml.replace(i, 1, referencia);
    }
    EXPECT_FALSE(analizarLista(xml).has_value());
  }
}

// El almacén lee un archivo así (el de Vadrilo, el global o el de las teclas rápidas del
// sistema), y al escribir otra clave encima conserva todas las demás, la del NUL con la regla;
// nada se aparta.
TEST_P(NulAlLeer, ElAlmacenLoLeeYAlEscribirConservaLoDemas) {
  const CasoNul& c = GetParam();
  const std::string regla = segunLaRegla(c.texto);
  sim::Mundo mundo;
  ProcesoConPreferencias p(mundo);
  for (const Dominio& dominio :
       {app, Dominio{std::string(cualquierAplicacion)}, Dominio{"com.apple.symbolichotkeys"}}) {
    SCOPED_TRACE(dominio.app);
    const fs::path ruta = rutaArchivo(mundo, dominio);
    pruebas::escribirBytes(ruta, listaConNulos(c.texto, true));
    EXPECT_EQ(p.copiar(dominio, regla), Valor::cadena(regla));
    p.poner(dominio, "Nueva", Valor::booleano(true));
    ASSERT_TRUE(p.sincronizar(dominio));
    Diccionario esperado = *conTextoEnTodasPartes(regla).comoDiccionario();
    esperado.insert_or_assign("Nueva", Valor::booleano(true));
    EXPECT_EQ(enDisco(ruta), esperado);
    EXPECT_EQ(p.contadores().apartados, 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Tabla, NulAlLeer, ::testing::ValuesIn(casosNul),
                         [](const auto& caso) { return std::string(caso.param.nombre); });

bool sinNulEnSusTextos(const Valor& v) {
  if (const std::string* c = v.comoCadena()) return c->find('\0') == std::string::npos;
  if (const Arreglo* a = v.comoArreglo())
    return std::all_of(a->begin(), a->end(), sinNulEnSusTextos);
  if (const Diccionario* d = v.comoDiccionario()) {
    return std::all_of(d->begin(), d->end(), [](const auto& par) {
      return par.first.find('\0') == std::string::npos && sinNulEnSusTextos(par.second);
    });
  }
  return true;
}

// Esas listas con bytes cambiados al azar (marcas de objeto, tamaños, la tabla): nunca tumban
// al lector, y lo que se lee no lleva ningún NUL. Como mucho, la lista es ilegible.
TEST(NulAlLeerPropiedad, UnaListaEstropeadaNuncaAbortaNiDaUnNul) {
  std::mt19937 azar(pruebas::semilla());
  auto dado = [&](std::size_t caras) {
    return std::uniform_int_distribution<std::size_t>(0, caras - 1)(azar);
  };
  for (int i = 0; i < 3000; ++i) {
    const CasoNul& c = casosNul[dado(std::size(casosNul))];
    std::string bytes = listaConNulos(c.texto, dado(4) != 0);
    for (std::size_t n = 1 + dado(3); n > 0; --n) {
      const char b = dado(3) == 0 ? '\0' : static_cast<char>(dado(256));
      bytes[8 + dado(bytes.size() - 8)] = b;
    }
    std::optional<Valor> leido = analizarLista(bytes);
    if (leido) {
      EXPECT_TRUE(sinNulEnSusTextos(*leido)) << c.nombre;
    }
  }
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
