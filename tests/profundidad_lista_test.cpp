// La profundidad de las listas que se leen y se escriben: lo que pasa de profundidadMaxima es
// ilegible, medido en los bytes antes de que libplist recurse sobre ellos, y nunca se escribe.
#include <gtest/gtest.h>
#include <plist/plist.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>

#include "mundo/listas.h"
#include "soporte/ayudas.h"
#include "soporte/ayudas_archivos.h"
#include "soporte/listas_hondas.h"

namespace {

using namespace plataforma;
using sim::analizarLista;
using sim::profundidadAdmisible;
using sim::profundidadMaxima;
using sim::serializarLista;

// Contenedores anidados de un valor, contando el de fuera.
std::size_t profundidad(const Valor& v) {
  std::size_t hondo = 0;
  if (const Arreglo* a = v.comoArreglo()) {
    for (const Valor& e : *a) hondo = std::max(hondo, profundidad(e));
  } else if (const Diccionario* d = v.comoDiccionario()) {
    for (const auto& [clave, e] : *d) hondo = std::max(hondo, profundidad(e));
  } else {
    return 0;
  }
  return hondo + 1;
}

TEST(ListaProfundidad, HastaElMaximoSeLeeYUnNivelMasEsIlegible) {
  for (const auto& forma : pruebas::formasHondas) {
    SCOPED_TRACE(forma.nombre);
    std::optional<Valor> justa = analizarLista(forma.hacer(profundidadMaxima));
    ASSERT_TRUE(justa.has_value());
    EXPECT_EQ(profundidad(*justa), profundidadMaxima);
    EXPECT_FALSE(analizarLista(forma.hacer(profundidadMaxima + 1)).has_value());
    EXPECT_FALSE(analizarLista(forma.hacer(pruebas::nivelesDeMas)).has_value());
  }
}

TEST(ListaProfundidad, UnValorMasHondoQueElMaximoNoSeEscribe) {
  Valor v = Valor::entero(1);
  for (std::size_t i = 0; i < profundidadMaxima; ++i) v = Valor::arreglo({std::move(v)});
  ASSERT_TRUE(serializarLista(v).has_value());
  EXPECT_EQ(profundidad(*analizarLista(*serializarLista(v))), profundidadMaxima);
  v = Valor::arreglo({std::move(v)});
  EXPECT_FALSE(serializarLista(v).has_value());
}

// Las marcas que no abren un nivel: con un máximo de 2 (la raíz y un arreglo), lo que esconde
// arreglos en comentarios, instrucciones, el DOCTYPE, CDATA o comillas sigue siendo admisible,
// y un contenedor vacío es un nivel pero no anida lo que le sigue.
TEST(ListaProfundidad, EnXmlSoloCuentanLosContenedoresQueLibplistAnida) {
  const std::string p = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>k</key>";
  const std::string f = "</dict></plist>";
  const std::pair<const char*, std::string> admisibles[] = {
      {"dos niveles", p + "<array><integer>1</integer></array>" + f},
      {"vacios", p + "<array/><key>b</key><dict /><key>c</key><array a=\"1\"/>" + f},
      {"comentario", p + "<array><!-- <array><array> --></array>" + f},
      {"instruccion", p + "<array><?pi <array><array> ?></array>" + f},
      {"cdata", p + "<array><string><![CDATA[<array><array>]]></string></array>" + f},
      {"comentario en texto", p + "<array><string>a<!-- <array><array> --></string></array>" + f},
      {"comillas", p + "<array a=\"<array><array>\"></array>" + f},
      {"doctype", "<!DOCTYPE plist [ <!ENTITY a \"<array><array>\"> <array> ]>" + p.substr(21) +
                      "<array/>" + f},
      {"hermanos", p + "<array></array><key>b</key><array></array >" + f},
      {"tras la raiz", p + "<array/>" + f + "<array><array><array>"},
  };
  for (const auto& [nombre, xml] : admisibles) {
    SCOPED_TRACE(nombre);
    EXPECT_TRUE(profundidadAdmisible(xml, 2));
    EXPECT_TRUE(analizarLista(xml).has_value());
  }
  const std::pair<const char*, std::string> hondas[] = {
      {"tres niveles", p + "<array><array></array></array>" + f},
      {"con atributos", p + "<array x=\"1\"><array\ty='>'></array></array>" + f},
      {"sin cerrar", p + "<array><array><array>"},
      {"vacio dentro", p + "<array><dict/></array>" + f},
      {"raiz vacia", "<plist><array/><array><array></array></array></plist>"},
  };
  for (const auto& [nombre, xml] : hondas) {
    SCOPED_TRACE(nombre);
    EXPECT_FALSE(profundidadAdmisible(xml, 2));
  }
}

// Una lista binaria a mano: objetos dados en bytes, referencias y posiciones de un byte.
std::string binaria(const std::vector<std::string>& objetos, std::uint8_t raiz = 0) {
  std::string b = "bplist00";
  std::string tabla;
  for (const std::string& o : objetos) {
    tabla += static_cast<char>(b.size());
    b += o;
  }
  const auto inicioTabla = static_cast<char>(b.size());
  b += tabla + std::string(6, '\0') + "\x01\x01";
  b += std::string(7, '\0') + static_cast<char>(objetos.size());
  b += std::string(7, '\0') + static_cast<char>(raiz);
  b += std::string(7, '\0') + inicioTabla;
  return b;
}

TEST(ListaProfundidad, UnaTablaBinariaQueSeRepiteOSeMultiplicaEsIlegible) {
  const std::string clave = "\x51k";
  // 0: {k: 2}; 1: "k"; 2..: arreglos de dos referencias al siguiente.
  std::vector<std::string> bomba{"\xD1\x01\x02", clave};
  for (char i = 2; i < 42; ++i) bomba.push_back(std::string("\xA2") + char(i + 1) + char(i + 1));
  bomba.push_back("\x10\x07");
  const std::pair<const char*, std::string> ilegibles[] = {
      {"ciclo", binaria({"\xD1\x01\x02", clave, "\xA1\x02"})},
      {"ciclo largo", binaria({"\xD1\x01\x02", clave, "\xA1\x03", "\xA1\x02"})},
      {"clave que es un ciclo", binaria({"\xD1\x02\x01", clave, "\xA1\x02"})},
      {"referencia fuera", binaria({"\xD1\x01\x07", clave})},
      {"referencias cortadas", binaria({"\xD1\x01", clave})},
      // 2^40 nodos en unos cientos de bytes: se rechaza sin llegar a construirlos.
      {"bomba", binaria(bomba)},
  };
  for (const auto& [nombre, bytes] : ilegibles) {
    SCOPED_TRACE(nombre);
    EXPECT_FALSE(profundidadAdmisible(bytes));
    EXPECT_FALSE(analizarLista(bytes).has_value());
  }
  // Una hoja compartida (el sistema escribe así los textos repetidos) sí se lee.
  const std::string compartida =
      binaria({"\xD2\x01\x03\x02\x02", clave, "\x51v", "\x51w"});  // {k: "v", w: "v"}
  EXPECT_EQ(analizarLista(compartida),
            Valor::diccionario({{"k", Valor::cadena("v")}, {"w", Valor::cadena("v")}}));
}

// Antes de leer, los NUL de los textos binarios se cambian sin mover nada; si al hacerlo cambia
// la cabecera de otro texto que se solapa con el primero, y ése lleva entonces algún NUL, la
// lista es ilegible: nunca llega a libplist una clave con un NUL, que la haría abortar.
TEST(ListaProfundidad, UnTextoSolapadoQueCreceTrasArreglarOtroEsIlegible) {
  std::string b = "bplist00";
  // 0, en 8: UTF-16 de tres unidades, 6F10 0000 0041 (la segunda, un NUL).
  // 1, en 9, dentro del 0: UTF-16 con el tamaño detrás, 0; al arreglar el NUL del 0 pasa a 255.
  b += std::string("\x63\x6F\x10\x00\x00\x00\x41", 7);
  // 3, en 15: {0: 2, 1: 2}; 2, en 20: el entero 7.
  b += std::string("\xD2\x00\x01\x02\x02", 5) + "\x10\x07";
  b += '\x50';                             // en 22, un texto vacío que nadie usa aún
  b += std::string(530 - b.size(), '\0');  // sitio para lo que el 1 leería al crecer
  b += std::string("\x08\x09\x14\x0F", 4);
  b += std::string(6, '\0') + "\x01\x01";
  b += std::string(7, '\0') + '\x04' + std::string(7, '\0') + '\x03';
  b += std::string(6, '\0') + "\x02\x12";  // la tabla, en 530
  EXPECT_FALSE(analizarLista(b).has_value());
  // Con el 1 en el texto vacío de 22, ya sin solapar, el NUL del 0 se arregla y se lee.
  std::string sola = b;
  sola[530 + 1] = '\x16';
  EXPECT_EQ(analizarLista(sola),
            Valor::diccionario({{"\u6F10\uFFFDA", Valor::entero(7)}, {"", Valor::entero(7)}}));
}

// ---------------------------------------------------------------- contra libplist

// Llama a f con cada hijo de un arreglo o un diccionario de libplist (nada para una hoja).
template <class F>
void paraCadaHijo(plist_t n, F&& f) {
  if (plist_get_node_type(n) == PLIST_ARRAY) {
    for (std::uint32_t i = 0; i < plist_array_get_size(n); ++i) f(plist_array_get_item(n, i));
  } else if (plist_get_node_type(n) == PLIST_DICT) {
    plist_dict_iter it = nullptr;
    plist_dict_new_iter(n, &it);
    for (;;) {
      char* clave = nullptr;
      plist_t v = nullptr;
      plist_dict_next_item(n, it, &clave, &v);
      std::free(clave);
      if (v == nullptr) break;
      f(v);
    }
    std::free(it);
  }
}

std::size_t profundidadDe(plist_t n) {
  const plist_type t = plist_get_node_type(n);
  if (t != PLIST_ARRAY && t != PLIST_DICT) return 0;
  std::size_t hondo = 0;
  paraCadaHijo(n, [&](plist_t h) { hondo = std::max(hondo, profundidadDe(h)); });
  return hondo + 1;
}

std::size_t nodosDe(plist_t n) {
  std::size_t total = 1;
  if (plist_get_node_type(n) == PLIST_DICT) total += plist_dict_get_size(n);  // las claves
  paraCadaHijo(n, [&](plist_t h) { total += nodosDe(h); });
  return total;
}

// Lo que libplist anida de verdad, cuando lee la lista: el máximo que la admite es justo ése.
void comprobarComoLibplist(const std::string& bytes) {
  plist_t raiz = nullptr;
  plist_from_memory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &raiz);
  if (raiz == nullptr) return;  // libplist no la lee: no hay con qué comparar
  const std::size_t hondo = profundidadDe(raiz);
  const bool multiplica = nodosDe(raiz) > bytes.size();
  plist_free(raiz);
  SCOPED_TRACE(bytes);
  EXPECT_EQ(profundidadAdmisible(bytes, hondo), !multiplica);
  if (hondo > 0) {
    EXPECT_FALSE(profundidadAdmisible(bytes, hondo - 1));
  }
}

// Un XML con las construcciones que confunden a quien cuente mal: adornos entre elementos,
// atributos con comillas y marcas dentro, vacíos, cierres con espacios o atributos, texto con
// CDATA y comentarios.
class GeneradorXml {
 public:
  explicit GeneradorXml(unsigned semilla) : azar_(semilla) {}

  std::string lista() {
    std::string d = uno({"", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", "<?x a=\"?>\"?>"});
    d += uno({"", "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"x.dtd\">",
              "<!DOCTYPE plist [ <!ENTITY e \"<array>]>\"> ]>"});
    d += uno({"<plist version=\"1.0\">", "<plist>"}) + elemento(0) + "</plist>";
    if (dado(4) == 0) mutar(d);
    return d;
  }

 private:
  std::string uno(std::initializer_list<const char*> opciones) {
    return *(opciones.begin() + dado(static_cast<int>(opciones.size())));
  }
  int dado(int caras) { return std::uniform_int_distribution<int>(0, caras - 1)(azar_); }

  std::string adorno() {
    return uno({"", "", " ", "\n\t", "<!-- <array> -->", "<?pi <dict> ?>", "<!---->"});
  }

  std::string elemento(int nivel) {
    if (nivel < 7 && dado(3) != 0) return contenedor(nivel, dado(2) == 0 ? "array" : "dict");
    return uno({"<integer>1</integer>", "<true/>", "<false></false>", "<real>1.5</real>",
                "<string/>", "<string>a<![CDATA[<array></dict>]]>b</string>",
                "<string><!-- </string> --></string>", "<string>&lt;array&gt;</string>",
                "<data>AA==</data>", "<date>2001-01-01T00:00:00Z</date>"});
  }

  std::string contenedor(int nivel, const std::string& tipo) {
    const std::string atributos = uno({"", " ", " a=\"<array>\"", "\n", " b=\"x>y\" "});
    if (dado(5) == 0) return "<" + tipo + atributos + "/>";
    std::string s = "<" + tipo + atributos + ">";
    for (int i = dado(4); i > 0; --i) {
      s += adorno();
      // Claves únicas: una repetida sustituye a la anterior, y el árbol que queda ya no muestra
      // lo hondo que llegó a ser mientras se leía.
      if (tipo == "dict") s += "<key>k" + std::to_string(claves_++) + "x</key>" + adorno();
      s += elemento(nivel + 1);
    }
    return s + adorno() + "</" + tipo + uno({">", " >", "\t>", " z=\"1\">", "/>"});
  }

  // Rompe la lista en un sitio: corta un trozo o inserta marcas sueltas.
  void mutar(std::string& d) {
    const std::size_t a = static_cast<std::size_t>(dado(static_cast<int>(d.size())));
    if (dado(2) == 0) {
      d.erase(a, static_cast<std::size_t>(dado(12)));
    } else {
      d.insert(a, uno({"<array>", "</array>", "<dict>", "\"", "<!--", "-->", "<![CDATA["}));
    }
  }

  std::mt19937 azar_;
  int claves_ = 0;
};

TEST(ListaProfundidadPropiedad, EnXmlCuentaLoMismoQueAnidaLibplist) {
  GeneradorXml generador(pruebas::semilla());
  for (int i = 0; i < 4000; ++i) comprobarComoLibplist(generador.lista());
}

// Árboles al azar escritos en binario por libplist, a veces con un byte cambiado.
plist_t arbolAlAzar(std::mt19937& azar, int nivel) {
  auto dado = [&](int caras) { return std::uniform_int_distribution<int>(0, caras - 1)(azar); };
  if (nivel >= 7 || dado(3) == 0) {
    return dado(2) == 0 ? plist_new_uint(static_cast<std::uint64_t>(dado(300)))
                        : plist_new_string(dado(2) == 0 ? "texto" : "otro");
  }
  const bool arreglo = dado(2) == 0;
  plist_t n = arreglo ? plist_new_array() : plist_new_dict();
  for (int i = dado(4); i > 0; --i) {
    plist_t hijo = arbolAlAzar(azar, nivel + 1);
    if (arreglo) {
      plist_array_append_item(n, hijo);
    } else {
      plist_dict_set_item(n, ("k" + std::to_string(i)).c_str(), hijo);
    }
  }
  return n;
}

TEST(ListaProfundidadPropiedad, EnBinarioCuentaLoMismoQueAnidaLibplist) {
  std::mt19937 azar(pruebas::semilla());
  for (int i = 0; i < 3000; ++i) {
    plist_t raiz = arbolAlAzar(azar, 0);
    std::string bytes = pruebas::bytesDe(raiz, true);
    plist_free(raiz);
    if (i % 2 == 1) {
      // Un byte cualquiera cambiado (también de la tabla o del remate).
      const std::size_t donde =
          std::uniform_int_distribution<std::size_t>(8, bytes.size() - 1)(azar);
      bytes[donde] = static_cast<char>(std::uniform_int_distribution<int>(0, 255)(azar));
    }
    comprobarComoLibplist(bytes);
  }
}

}  // namespace
