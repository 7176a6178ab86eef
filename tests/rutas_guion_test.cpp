// Las rutas de los archivos que toca un guion (archivo, carpeta, ver-archivo): el lector rechaza
// toda forma que no sea un nombre tras otro dentro de la carpeta del usuario, y al correr ningún
// enlace lleva fuera de la raíz del mundo. Lo de fuera se mira en el disco de verdad.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <variant>
#include <vector>

#include "sesion/archivos_guion.h"
#include "sesion/guion.h"
#include "sesion/sesion.h"

namespace {

namespace fs = std::filesystem;
using sesion::archivos::Resolucion;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

// Una ruta "~/..." cuya parte tras "~/" mide n bytes, en nombres de 254 bytes.
std::string rutaDeLargo(std::size_t n) {
  std::size_t bloques = n / 255, resto = n % 255;
  if (resto == 0) {
    --bloques;
    resto = 255;
  }
  std::string r = "~/";
  for (std::size_t i = 0; i < bloques; ++i) r += std::string(254, 'a') + "/";
  return r + std::string(resto, 'b');
}

// Las seis formas de las órdenes con ruta; RUTA es donde va.
struct OrdenConRuta {
  const char* forma;
  const char* nombre;
};
const OrdenConRuta ordenesConRuta[] = {
    {"archivo texto RUTA hola", "archivo"}, {"archivo hex RUTA 00", "archivo"},
    {"archivo borrar RUTA", "archivo"},     {"carpeta RUTA solo-lectura", "carpeta"},
    {"carpeta RUTA escribible", "carpeta"}, {"ver-archivo RUTA", "ver-archivo"},
};

std::string conRuta(const char* forma, const std::string& ruta) {
  std::string linea = forma;
  return linea.replace(linea.find("RUTA"), 4, ruta);
}

const char* const fueraDelUsuario =
    "la ruta va en la carpeta del usuario, como ~/Library/Preferences/algo.plist";
const char* const vacios = "la ruta no puede llevar nombres vacíos (ni «//» ni una «/» al final)";
const char* const subir = "la ruta no puede salir de la carpeta del usuario con «..»";
const char* const punto = "la ruta no puede llevar «.»: escribe cada carpeta por su nombre";

// La carpeta del usuario delante ("/Users/ana/", 11 bytes) y el nulo: 4084 bytes tras "~/".
const std::size_t rutaMasLarga = 4096 - 1 - 11;

TEST(RutasGuion, ElLectorRechazaLasFormasQueNoSonNombreTrasNombre) {
  struct Caso {
    std::string ruta;
    std::string mensaje;  // sin la orden delante
  };
  const Caso casos[] = {
      {"~//tmp/x", vacios},
      {"~///tmp/x", vacios},
      {"~/a//b", vacios},
      {"~/a/", vacios},
      {"~/a/../../x", subir},
      {"~/../x", subir},
      {"~/a/..", subir},
      {"~/.", punto},
      {"~/a/./b", punto},
      {"~/", fueraDelUsuario},
      {"~", fueraDelUsuario},
      {"/tmp/x", fueraDelUsuario},
      {"~x/y", fueraDelUsuario},
      {"~/" + std::string(256, 'a'),
       "un nombre de la ruta pasa de los 255 bytes de un nombre de archivo (NAME_MAX)"},
      {rutaDeLargo(rutaMasLarga + 1),
       "la ruta, con la carpeta del usuario delante, pasa de los 4095 bytes de una ruta "
       "(PATH_MAX)"},
  };
  for (const auto& orden : ordenesConRuta) {
    for (const auto& c : casos) {
      const std::string linea = conRuta(orden.forma, c.ruta);
      SCOPED_TRACE(linea.substr(0, 80));
      auto r = sesion::analizar(linea);
      const auto* e = std::get_if<sesion::ErrorGuion>(&r);
      ASSERT_NE(e, nullptr);
      EXPECT_EQ(e->linea, 1);
      EXPECT_EQ(e->mensaje, std::string(orden.nombre) + ": " + c.mensaje);
    }
    // Un nulo no llega ni a la orden: la línea entera se rechaza.
    auto r = sesion::analizar(conRuta(orden.forma, std::string("~/a\0b", 5)));
    ASSERT_TRUE(std::holds_alternative<sesion::ErrorGuion>(r));
    EXPECT_EQ(std::get<sesion::ErrorGuion>(r).mensaje, "la línea lleva un byte nulo");
  }
}

TEST(RutasGuion, ElLectorAceptaLosNombresQueCabenAunqueParezcanRaros) {
  const std::string rutas[] = {"~/a",
                               "~/.oculto",
                               "~/...",
                               "~/a..b",
                               "~/a/.b/..c",
                               "~/" + std::string(255, 'a'),
                               rutaDeLargo(rutaMasLarga)};
  for (const auto& orden : ordenesConRuta) {
    for (const auto& ruta : rutas) {
      const std::string linea = conRuta(orden.forma, ruta);
      SCOPED_TRACE(linea.substr(0, 80));
      auto r = sesion::analizar(linea);
      EXPECT_TRUE(std::holds_alternative<sesion::Guion>(r))
          << std::get<sesion::ErrorGuion>(r).mensaje;
    }
  }
}

// Una carpeta de verdad fuera del mundo, con un archivo que ningún guion debe ver ni tocar.
class Fuera {
 public:
  Fuera() {
    std::string plantilla = (fs::temp_directory_path() / "vadrilo-fuera-XXXXXX").string();
    ruta_ = ::mkdtemp(plantilla.data());
    std::ofstream(ruta_ / "secreto.plist")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
           "<key>Secreto</key><string>de fuera</string></dict></plist>\n";
  }
  ~Fuera() {
    std::error_code ec;
    fs::permissions(ruta_, fs::perms::owner_all, ec);
    fs::remove_all(ruta_, ec);
  }
  const fs::path& ruta() const { return ruta_; }

  // Todo lo que hay: nombres, tipos, permisos y bytes.
  std::vector<std::string> foto() const {
    std::vector<std::string> r{"· " + std::to_string(int(fs::status(ruta_).permissions()))};
    for (const auto& e : fs::recursive_directory_iterator(ruta_)) {
      auto st = e.symlink_status();
      std::string linea = e.path().lexically_relative(ruta_).string() + " " +
                          std::to_string(int(st.type())) + " " +
                          std::to_string(int(st.permissions()));
      if (fs::is_regular_file(st)) {
        std::ifstream f(e.path(), std::ios::binary);
        linea += " " + std::string(std::istreambuf_iterator<char>(f), {});
      }
      r.push_back(linea);
    }
    return r;
  }

 private:
  fs::path ruta_;
};

// Una sesión con enlaces en la carpeta del usuario: unos salen del mundo, otros se quedan dentro.
class ConEnlaces {
 public:
  explicit ConEnlaces(const Fuera& fuera)
      : sesion_(
            {}, [this](std::string_view l) { lineas_.emplace_back(l); }, false) {
    const fs::path home = sesion_.mundo().home(), otro = fuera.ruta();
    fs::create_directories(home / "Documentos");
    std::ofstream(home / "Documentos" / "lista.plist")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
           "<key>Dentro</key><string>si</string></dict></plist>\n";
    enlazar(otro, "fuera");
    enlazar(otro.lexically_relative(home), "fuera_rel");
    enlazar(otro / "secreto.plist", "secreto.plist");
    enlazar(otro / "nuevo.plist", "colgando_fuera");
    enlazar("Documentos", "dentro");
    enlazar("../..", "raiz");  // la raíz del mundo: dentro de él, fuera del usuario
    enlazar("Documentos/lista.plist", "enlace.plist");
    enlazar("Documentos/nuevo.plist", "colgando");
    enlazar(home / "Documentos", "absoluto");
    enlazar("bucle", "bucle");
  }
  ~ConEnlaces() {
    std::error_code ec;
    fs::permissions(home() / "Documentos", fs::perms::owner_all, ec);
  }

  std::vector<std::string> correr(const std::string& linea) {
    auto r = sesion::analizar(linea);
    EXPECT_TRUE(std::holds_alternative<sesion::Guion>(r));
    lineas_.clear();
    if (auto* g = std::get_if<sesion::Guion>(&r)) {
      for (const auto& o : g->ordenes) o.hacer(sesion_);
    }
    std::vector<std::string> escritas;
    for (auto l : lineas_) {
      if (!l.empty() && l.back() == '\n') l.pop_back();
      escritas.push_back(l);
    }
    return escritas;
  }
  fs::path raiz() { return sesion_.mundo().raiz(); }
  fs::path home() { return sesion_.mundo().home(); }
  const std::vector<std::string>& enlaces() const { return enlaces_; }

 private:
  void enlazar(const fs::path& destino, const std::string& nombre) {
    fs::create_symlink(destino, home() / nombre);
    enlaces_.push_back(nombre);
  }
  std::vector<std::string> lineas_;
  sesion::Sesion sesion_;
  std::vector<std::string> enlaces_;
};

std::string leido(const fs::path& ruta) {
  std::ifstream f(ruta, std::ios::binary);
  return f ? std::string(std::istreambuf_iterator<char>(f), {}) : std::string("(no está)");
}

struct CasoEnlace {
  const char* linea;
  const char* bajoLaRaiz;         // lo que dice la línea de tiempo con openat2
  const char* porPartes;          // lo que dice sin seguir ningún enlace (núcleos sin openat2)
  const char* escrito = nullptr;  // si escribe, queda ahí «hola» (relativo a la raíz)
  const char* quitado = nullptr;  // el enlace que la orden quita
};

const CasoEnlace casosEnlace[] = {
    // Lo que sale del mundo: falla con su línea de siempre, y fuera nada cambia.
    {"archivo texto ~/fuera/x hola", "a mano, no pudo escribir ~/fuera/x (5 bytes)",
     "a mano, no pudo escribir ~/fuera/x (5 bytes)"},
    {"archivo hex ~/fuera/x 00", "a mano, no pudo escribir ~/fuera/x (1 bytes)",
     "a mano, no pudo escribir ~/fuera/x (1 bytes)"},
    {"archivo texto ~/fuera/nueva/x hola", "a mano, no pudo escribir ~/fuera/nueva/x (5 bytes)",
     "a mano, no pudo escribir ~/fuera/nueva/x (5 bytes)"},
    {"archivo texto ~/fuera_rel/x hola", "a mano, no pudo escribir ~/fuera_rel/x (5 bytes)",
     "a mano, no pudo escribir ~/fuera_rel/x (5 bytes)"},
    {"archivo texto ~/secreto.plist hola", "a mano, no pudo escribir ~/secreto.plist (5 bytes)",
     "a mano, no pudo escribir ~/secreto.plist (5 bytes)"},
    {"archivo texto ~/colgando_fuera hola", "a mano, no pudo escribir ~/colgando_fuera (5 bytes)",
     "a mano, no pudo escribir ~/colgando_fuera (5 bytes)"},
    {"archivo borrar ~/fuera/secreto.plist", "a mano, no había ~/fuera/secreto.plist",
     "a mano, no había ~/fuera/secreto.plist"},
    {"archivo borrar ~/fuera_rel/secreto.plist", "a mano, no había ~/fuera_rel/secreto.plist",
     "a mano, no había ~/fuera_rel/secreto.plist"},
    {"carpeta ~/fuera solo-lectura", "a mano, no pudo cambiar ~/fuera",
     "a mano, no pudo cambiar ~/fuera"},
    {"carpeta ~/fuera_rel escribible", "a mano, no pudo cambiar ~/fuera_rel",
     "a mano, no pudo cambiar ~/fuera_rel"},
    {"carpeta ~/secreto.plist solo-lectura", "a mano, no pudo cambiar ~/secreto.plist",
     "a mano, no pudo cambiar ~/secreto.plist"},
    {"ver-archivo ~/fuera/secreto.plist",
     "~/fuera/secreto.plist: no es una lista de propiedades legible",
     "~/fuera/secreto.plist: no es una lista de propiedades legible"},
    {"ver-archivo ~/fuera_rel/secreto.plist",
     "~/fuera_rel/secreto.plist: no es una lista de propiedades legible",
     "~/fuera_rel/secreto.plist: no es una lista de propiedades legible"},
    {"ver-archivo ~/secreto.plist", "~/secreto.plist: no es una lista de propiedades legible",
     "~/secreto.plist: no es una lista de propiedades legible"},
    // Borrar un enlace quita el enlace, no lo que apunta.
    {"archivo borrar ~/secreto.plist", "a mano, borra ~/secreto.plist",
     "a mano, borra ~/secreto.plist", nullptr, "secreto.plist"},
    // Un enlace absoluto no se sigue aunque lleve dentro, ni uno que no acaba.
    {"archivo texto ~/absoluto/x hola", "a mano, no pudo escribir ~/absoluto/x (5 bytes)",
     "a mano, no pudo escribir ~/absoluto/x (5 bytes)"},
    {"archivo texto ~/bucle hola", "a mano, no pudo escribir ~/bucle (5 bytes)",
     "a mano, no pudo escribir ~/bucle (5 bytes)"},
    // Los enlaces relativos que se quedan en el mundo se siguen con openat2; por partes, no.
    {"archivo texto ~/dentro/nuevo.plist hola", "a mano, escribe ~/dentro/nuevo.plist (5 bytes)",
     "a mano, no pudo escribir ~/dentro/nuevo.plist (5 bytes)", "Users/ana/Documentos/nuevo.plist"},
    {"archivo texto ~/raiz/x hola", "a mano, escribe ~/raiz/x (5 bytes)",
     "a mano, no pudo escribir ~/raiz/x (5 bytes)", "x"},
    {"archivo texto ~/enlace.plist hola", "a mano, escribe ~/enlace.plist (5 bytes)",
     "a mano, no pudo escribir ~/enlace.plist (5 bytes)", "Users/ana/Documentos/lista.plist"},
    {"archivo texto ~/colgando hola", "a mano, escribe ~/colgando (5 bytes)",
     "a mano, no pudo escribir ~/colgando (5 bytes)", "Users/ana/Documentos/nuevo.plist"},
    {"ver-archivo ~/enlace.plist", "~/enlace.plist: Dentro = \"si\"",
     "~/enlace.plist: no es una lista de propiedades legible"},
    {"carpeta ~/dentro solo-lectura", "a mano, deja ~/dentro de sólo lectura",
     "a mano, no pudo cambiar ~/dentro"},
    {"archivo borrar ~/dentro/lista.plist", "a mano, borra ~/dentro/lista.plist",
     "a mano, no había ~/dentro/lista.plist"},
    // Sin enlaces, igual por los dos caminos.
    {"archivo texto ~/nueva/honda/a.txt hola", "a mano, escribe ~/nueva/honda/a.txt (5 bytes)",
     "a mano, escribe ~/nueva/honda/a.txt (5 bytes)", "Users/ana/nueva/honda/a.txt"},
    {"ver-archivo ~/Documentos/lista.plist", "~/Documentos/lista.plist: Dentro = \"si\"",
     "~/Documentos/lista.plist: Dentro = \"si\""},
    {"ver-archivo ~/Documentos/falta.plist", "~/Documentos/falta.plist: no existe",
     "~/Documentos/falta.plist: no existe"},
    {"carpeta ~/Documentos solo-lectura", "a mano, deja ~/Documentos de sólo lectura",
     "a mano, deja ~/Documentos de sólo lectura"},
    {"archivo borrar ~/Documentos/lista.plist", "a mano, borra ~/Documentos/lista.plist",
     "a mano, borra ~/Documentos/lista.plist"},
};

class RutasConEnlaces : public ::testing::TestWithParam<Resolucion> {
 protected:
  void SetUp() override { sesion::archivos::fijarResolucion(GetParam()); }
  void TearDown() override { sesion::archivos::fijarResolucion(Resolucion::bajoLaRaiz); }
};

TEST_P(RutasConEnlaces, NingunEnlaceLlevaFueraDelMundo) {
  const bool bajoLaRaiz = GetParam() == Resolucion::bajoLaRaiz;
  for (const auto& c : casosEnlace) {
    SCOPED_TRACE(c.linea);
    Fuera fuera;
    const std::vector<std::string> antes = fuera.foto();
    ConEnlaces s(fuera);
    std::vector<std::string> lineas = s.correr(c.linea);
    ASSERT_EQ(lineas.size(), 1u);
    EXPECT_EQ(fuera.foto(), antes);
    EXPECT_THAT(lineas[0], Not(HasSubstr("de fuera")));
    const std::string esperado = bajoLaRaiz ? c.bajoLaRaiz : c.porPartes;
    EXPECT_THAT(lineas[0], ::testing::EndsWith(esperado));
    if (c.escrito != nullptr) {
      EXPECT_EQ(leido(s.raiz() / c.escrito) == "hola\n", esperado.starts_with("a mano, escribe"))
          << c.escrito;
    }
    for (const auto& enlace : s.enlaces()) {
      EXPECT_EQ(fs::is_symlink(s.home() / enlace), enlace != (c.quitado ? c.quitado : ""))
          << enlace;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Resoluciones, RutasConEnlaces,
                         ::testing::Values(Resolucion::bajoLaRaiz, Resolucion::porPartes),
                         [](const auto& dato) {
                           return dato.param == Resolucion::bajoLaRaiz ? "bajoLaRaiz" : "porPartes";
                         });

// Un módulo cargado que el guion reescribe sigue corriendo: la escritura va a un archivo nuevo
// que ocupa su nombre, y el que está en memoria no cambia bajo ella (reescrito en su sitio, la
// llamada siguiente moriría de SIGBUS). El nuevo conserva los permisos del ejecutable.
TEST(RutasGuion, ReescribirUnModuloCargadoNoLoCambiaBajoQuienLoUsa) {
  std::vector<std::string> lineas;
  sesion::Sesion s(
      {}, [&](std::string_view l) { lineas.emplace_back(l); }, false);
  const std::string ruta = "Library/PreferencePanes/Vadrilo.prefPane/Contents/MacOS/VadriloPane";
  const fs::path modulo = s.mundo().home() / ruta;
  auto guion = std::get<sesion::Guion>(
      sesion::analizar("abrir-panel\narchivo hex ~/" + ruta + " 00\ncasilla invertirV"));
  guion.ordenes[0].hacer(s);
  ASSERT_NE(s.panel(), nullptr);
  struct stat antes {};
  ASSERT_EQ(::stat(modulo.c_str(), &antes), 0);
  guion.ordenes[1].hacer(s);
  EXPECT_THAT(lineas, Contains(HasSubstr("a mano, escribe ~/" + ruta + " (1 bytes)")));
  EXPECT_EQ(leido(modulo), std::string(1, '\0'));
  struct stat despues {};
  ASSERT_EQ(::stat(modulo.c_str(), &despues), 0);
  EXPECT_NE(despues.st_ino, antes.st_ino);
  EXPECT_EQ(despues.st_mode & 07777, antes.st_mode & 07777);
  // El panel, con su código ya cargado, sigue respondiendo.
  guion.ordenes[2].hacer(s);
  EXPECT_THAT(lineas, Contains(HasSubstr("InvertirVertical = true")));
  // Ningún temporal queda al lado.
  std::vector<std::string> nombres;
  for (const auto& e : fs::directory_iterator(modulo.parent_path())) {
    nombres.push_back(e.path().filename().string());
  }
  EXPECT_THAT(nombres, ::testing::ElementsAre("VadriloPane"));
}

}  // namespace
