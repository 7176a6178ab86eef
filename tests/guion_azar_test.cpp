// Guiones estropeados al azar. Cada caso toma un escenario y le cambia una línea: un número por
// un extremo, una palabra vacía o enorme, una palabra de menos o de más, otra orden, bytes
// raros, una línea muy larga, o la cambia de sitio con otra. El guion o se lee entero o para con
// un solo error de una línea, el de su primera línea mala, que nombra la orden de esa línea. El
// que se lee corre en el mundo con el agente y el panel de verdad (hasta una hora de tiempo
// virtual) sin fallar, colgarse ni disparar los sanitizers, y su línea de tiempo va en orden:
// las horas nunca vuelven atrás y cada orden se anuncia una vez, en su sitio.
//
// VADRILO_SEMILLA repite una tanda; VADRILO_CASO, un solo caso de ella (y escribe su guion).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "sesion/guion.h"
#include "sesion/lector.h"
#include "sesion/sesion.h"
#include "soporte/ayudas.h"
#include "soporte/ayudas_archivos.h"
#include "soporte/salida_en_memoria.h"

namespace {

namespace fs = std::filesystem;

constexpr int casos = 2000;
// Los escenarios duran menos de dos minutos; el tope acota lo que cueste cualquier espera que
// deje una mutación (el de 30 días del lector lo prueban sus casos de error).
constexpr double topeS = 3600;
// Correr una sesión cuesta lo que arrancar el mundo con el agente y el panel: se corren los
// primeros guiones que se leen, hasta este número; los demás sólo se leen.
constexpr int corridasMaximas = 200;

// Las líneas se parten como las parte el lector de guiones.
using sesion::lectura::Palabras;
using sesion::lectura::partir;
using Lineas = std::vector<std::string>;

std::string unir(const Palabras& p) {
  std::string r;
  for (const auto& w : p) r += (r.empty() ? "" : " ") + w;
  return r;
}

Lineas lineasDe(const std::string& texto) {
  Lineas r;
  std::istringstream in(texto);
  std::string l;
  while (std::getline(in, l)) r.push_back(l);
  return r;
}

std::string textoDe(const Lineas& l) {
  std::string r;
  for (const auto& x : l) r += x + "\n";
  return r;
}

std::vector<Lineas> escenarios() {
  std::vector<Lineas> r;
  for (const auto& e : fs::directory_iterator(VADRILO_ESCENARIOS)) {
    if (e.path().extension() != ".guion") continue;
    std::ifstream in(e.path());
    std::stringstream ss;
    ss << in.rdbuf();
    r.push_back(lineasDe(ss.str()));
  }
  std::ranges::sort(r);  // el orden del directorio no es el mismo en cada máquina
  return r;
}

bool esNumero(const std::string& w) {
  char* fin = nullptr;
  std::strtod(w.c_str(), &fin);
  return !w.empty() && fin == w.c_str() + w.size();
}

const char* const extremos[] = {"nan",
                                "inf",
                                "-inf",
                                "1e300",
                                "-1e300",
                                "2147483648",
                                "-9223372036854775809",
                                "1e-320",
                                "1e400",
                                "9223372036854775807",
                                "-9223372036854775808",
                                "-0",
                                "65536",
                                "-1",
                                "2592000",
                                "1e6",
                                "0.5",
                                "0x10"};
const char* const ordenes[] = {
    "sistema",       "acceso-inicial", "pantalla",    "esperar", "hasta",  "acceso",
    "abrir-panel",   "dejar-panel",    "rueda",       "mover",   "boton",  "arrastrar",
    "modificadores", "casilla",        "deslizador",  "menu",    "pulsar", "atajo",
    "elegir-app",    "hoja",           "preferencia", "agente",  "sesion", "dibujar"};
// Sin '/': un dibujo no ha de poder escribirse fuera de la carpeta de la prueba.
const char raros[] = {'\0', '\x01', '\x1b', '\x7f', '\xff', '\xc3', '\xa9', '\xe2', '\x80',
                      '\t', '\r',   '\v',   '\n',   '#',    '"',    '\\',   '%',    ' '};

template <class T, std::size_t N>
const T& uno(std::mt19937& azar, const T (&de)[N]) {
  return de[std::uniform_int_distribution<std::size_t>(0, N - 1)(azar)];
}

std::size_t hasta(std::mt19937& azar, std::size_t n) {
  return std::uniform_int_distribution<std::size_t>(0, n - 1)(azar);
}

std::size_t algunaPalabra(std::mt19937& azar, const Palabras& p) {
  std::vector<std::size_t> numeros;
  for (std::size_t i = 0; i < p.size(); ++i) {
    if (esNumero(p[i])) numeros.push_back(i);
  }
  return numeros.empty() ? hasta(azar, p.size()) : numeros[hasta(azar, numeros.size())];
}

std::string enorme(std::mt19937& azar) {
  std::size_t n = 256 + hasta(azar, 5000);
  if (hasta(azar, 2) == 0) return std::string(n, char('a' + hasta(azar, 26)));
  std::string r;
  for (std::size_t i = 0; i < n; ++i) r += hasta(azar, 4) == 0 ? uno(azar, raros) : 'x';
  return r;
}

// Una mutación de la línea i (que tiene palabras); cambiar de sitio toca también otra.
std::string mutar(std::mt19937& azar, Lineas& g, std::size_t i) {
  Palabras p = partir(g[i]);
  switch (hasta(azar, 9)) {
    case 0:
      p[algunaPalabra(azar, p)] = uno(azar, extremos);
      break;
    case 1:
      p[hasta(azar, p.size())] = "";
      break;
    case 2:
      p[hasta(azar, p.size())] = enorme(azar);
      break;
    case 3:
      p.erase(p.begin() + static_cast<long>(hasta(azar, p.size())));
      break;
    case 4: {
      std::size_t j = hasta(azar, p.size());
      p.insert(p.begin() + static_cast<long>(j), p[j]);
      break;
    }
    case 5:
      p[0] = uno(azar, ordenes);
      break;
    case 6: {
      std::string l = g[i];
      for (std::size_t n = 1 + hasta(azar, 4); n > 0; --n) {
        l.insert(hasta(azar, l.size() + 1), 1, uno(azar, raros));
      }
      return l;
    }
    case 7: {
      std::string l = g[i];
      std::string cola = " " + p.back();
      for (std::size_t n = 10 + hasta(azar, 3000); n > 0; --n) l += cola;
      return l;
    }
    default:
      std::swap(g[i], g[hasta(azar, g.size())]);
      return g[i];
  }
  return unir(p);
}

struct Caso {
  std::string guion;
  bool json;
};

Caso caso(unsigned semilla, int k, const std::vector<Lineas>& todos) {
  std::seed_seq s{semilla, static_cast<unsigned>(k)};
  std::mt19937 azar(s);
  Lineas g = todos[hasta(azar, todos.size())];
  std::vector<std::size_t> conPalabras;
  for (std::size_t i = 0; i < g.size(); ++i) {
    if (!partir(g[i]).empty()) conPalabras.push_back(i);
  }
  std::size_t i = conPalabras[hasta(azar, conPalabras.size())];
  g[i] = mutar(azar, g, i);
  if (hasta(azar, 4) == 0 && !partir(g[i]).empty()) g[i] = mutar(azar, g, i);
  return {textoDe(g), hasta(azar, 4) == 0};
}

// El error nombra su línea, la primera mala: lo de antes se lee, y empieza por su orden.
void comprobarError(const std::string& guion, const sesion::ErrorGuion& e) {
  Lineas l = lineasDe(guion);
  ASSERT_GE(e.linea, 1);
  ASSERT_LE(static_cast<std::size_t>(e.linea), l.size());
  EXPECT_EQ(e.mensaje.find('\n'), std::string::npos) << "más de una línea";
  Lineas antes(l.begin(), l.begin() + e.linea - 1);
  EXPECT_TRUE(std::holds_alternative<sesion::Guion>(sesion::analizar(textoDe(antes))))
      << "no es la primera línea mala";
  std::string linea = l[e.linea - 1].substr(0, l[e.linea - 1].find('#'));
  if (linea.find('\0') != std::string::npos) {
    EXPECT_EQ(e.mensaje, "la línea lleva un byte nulo");
    return;
  }
  Palabras p = partir(linea);
  ASSERT_FALSE(p.empty()) << "error en una línea vacía";
  EXPECT_TRUE(e.mensaje.starts_with(p[0] + ": ") || e.mensaje == "orden desconocida «" + p[0] + "»")
      << e.mensaje;
}

// La hora de una línea de tiempo y, si anuncia una orden, su número de línea.
struct LineaDeTiempo {
  double t;
  std::optional<int> orden;
};

std::optional<LineaDeTiempo> leerLinea(const std::string& l, bool json) {
  const char* inicio = l.c_str();
  if (json) {
    if (!l.starts_with("{\"t\":") || !l.ends_with("}")) return std::nullopt;
    inicio += 5;
  }
  char* fin = nullptr;
  double t = std::strtod(inicio, &fin);
  if (fin == inicio) return std::nullopt;
  std::string resto = fin;
  const std::string marca = json ? ",\"clase\":\"▶ " : "  ▶ ";
  if (!resto.starts_with(marca)) return LineaDeTiempo{t, std::nullopt};
  return LineaDeTiempo{t, std::atoi(resto.c_str() + marca.size())};
}

void comprobarCorrida(const sesion::Guion& g, const std::string& salida, bool json) {
  std::vector<int> esperadas, anunciadas;
  for (const auto& o : g.ordenes) {
    if (o.fin <= topeS) esperadas.push_back(o.linea);
  }
  double antes = 0;
  for (const auto& l : lineasDe(salida)) {
    std::optional<LineaDeTiempo> x = leerLinea(l, json);
    ASSERT_TRUE(x) << "línea de tiempo mal formada: " << l.substr(0, 200);
    EXPECT_GE(x->t, antes) << l.substr(0, 200);
    antes = x->t;
    if (x->orden) anunciadas.push_back(*x->orden);
  }
  EXPECT_EQ(anunciadas, esperadas);
}

std::string correr(const sesion::Guion& g, bool json) {
  return pruebas::escritoPor([&](std::FILE* f) { sesion::correr(g, f, json, {}, topeS); });
}

// Los mundos de la prueba, en memoria si se puede: cada sesión escribe sus preferencias con
// fsync, que en un disco de verdad cuesta más que todo lo demás.
class EnMemoria {
 public:
  EnMemoria() {
    if (const char* t = std::getenv("TMPDIR")) antes_ = t;
    std::error_code ec;
    if (fs::is_directory("/dev/shm", ec)) setenv("TMPDIR", "/dev/shm", 1);
  }
  ~EnMemoria() {
    if (antes_) {
      setenv("TMPDIR", antes_->c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
  }

 private:
  std::optional<std::string> antes_;
};

// Los dibujos que pida un guion van a una carpeta propia, que se borra al acabar.
class EnCarpetaPropia {
 public:
  EnCarpetaPropia() : antes_(fs::current_path()) { fs::current_path(carpeta_.ruta()); }
  ~EnCarpetaPropia() { fs::current_path(antes_); }

 private:
  fs::path antes_;
  pruebas::CarpetaTemporal carpeta_;
};

TEST(GuionAlAzar, CadaGuionMutadoSeLeeYCorreOParaConUnSoloError) {
  const unsigned semilla = pruebas::semilla();
  const std::vector<Lineas> todos = escenarios();
  ASSERT_FALSE(todos.empty());
  std::optional<int> solo;
  if (const char* c = std::getenv("VADRILO_CASO")) solo = std::atoi(c);
  EnMemoria enMemoria;
  EnCarpetaPropia carpeta;
  int leidos = 0, corridos = 0;
  for (int k = solo.value_or(0); k < (solo ? *solo + 1 : casos); ++k) {
    if (::testing::Test::HasFailure()) break;  // el primero basta para repetirlo
    Caso c = caso(semilla, k, todos);
    if (solo) std::cout << "guion del caso " << k << ":\n" << c.guion << "\n";
    SCOPED_TRACE("VADRILO_SEMILLA=" + std::to_string(semilla) +
                 " VADRILO_CASO=" + std::to_string(k));
    auto r = sesion::analizar(c.guion);
    if (const auto* e = std::get_if<sesion::ErrorGuion>(&r)) {
      comprobarError(c.guion, *e);
      continue;
    }
    ++leidos;
    if (corridos >= corridasMaximas && !solo) continue;
    if (corridos++ == 0) std::cout << "casos corridos:";
    // Si una corrida falla de golpe o se cuelga, el último caso escrito es el que repetir.
    std::cout << k << ' ' << std::flush;
    comprobarCorrida(std::get<sesion::Guion>(r), correr(std::get<sesion::Guion>(r), c.json),
                     c.json);
  }
  std::cout << "\n" << leidos << " guiones leídos sin error, " << corridos << " corridos\n";
}

}  // namespace
