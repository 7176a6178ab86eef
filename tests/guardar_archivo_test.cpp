// Los archivos que pide una persona (el dibujo del panel, las gráficas, lo que deja la mesa del
// escritorio) se escriben enteros o nada: al lado, con un nombre único creado en exclusiva, y
// renombrados encima. Ningún enlace simbólico puesto de antemano desvía la escritura.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "mundo/svg.h"
#include "plataforma/ui.h"
#include "sesion/graficas.h"
#include "soporte/ayudas_archivos.h"

namespace {

namespace fs = std::filesystem;
using pruebas::CarpetaTemporal;
using pruebas::leerBytes;
using pruebas::nombresEn;

// Cada escritor que pasa por guardarArchivo, con lo que deja.
struct Escritor {
  const char* nombre;
  std::function<bool(const fs::path&)> escribir;
  std::string deja;
};

void PrintTo(const Escritor& e, std::ostream* os) {
  *os << e.nombre;
}

const plataforma::ui::Vista& vistaDePrueba() {
  static const plataforma::ui::Vista raiz(plataforma::ui::Marco{0, 0, 40, 30});
  return raiz;
}

std::vector<Escritor> escritores() {
  return {
      {"guardarArchivo", [](const fs::path& r) { return sim::guardarArchivo(r, "{\"a\": 1}\n"); },
       "{\"a\": 1}\n"},
      {"guardarTexto", [](const fs::path& r) { return sesion::guardarTexto(r, "<svg/>\n"); },
       "<svg/>\n"},
      {"guardarSvg", [](const fs::path& r) { return sim::guardarSvg(vistaDePrueba(), r); },
       sim::dibujarSvg(vistaDePrueba())},
  };
}

class GuardarArchivo : public ::testing::TestWithParam<Escritor> {
 protected:
  CarpetaTemporal carpeta;
  const fs::path ruta = carpeta.ruta() / "estado.json";
  const fs::path victima = carpeta.ruta() / "victima";
  static constexpr const char* intacto = "lo que no es de quien escribe\n";

  bool esEnlace(const fs::path& p) const { return fs::is_symlink(fs::symlink_status(p)); }
};

// Antes se escribía por <ruta>.nuevo, siempre ese nombre: un enlace puesto ahí llevaba la
// escritura a cualquier archivo.
TEST_P(GuardarArchivo, UnEnlaceConElNombreDelTemporalDeAntesNoSeSigue) {
  pruebas::escribirBytes(victima, intacto);
  fs::path trampa = ruta;
  trampa += ".nuevo";
  fs::create_symlink(victima, trampa);
  ASSERT_TRUE(GetParam().escribir(ruta));
  EXPECT_EQ(leerBytes(ruta), GetParam().deja);
  EXPECT_EQ(leerBytes(victima), intacto);
  EXPECT_TRUE(esEnlace(trampa));
  EXPECT_EQ(nombresEn(carpeta.ruta()),
            (std::vector<std::string>{"estado.json", "estado.json.nuevo", "victima"}));
}

// El renombrado sustituye el enlace mismo: la ruta queda como un archivo y lo que había al otro
// lado, igual.
TEST_P(GuardarArchivo, UnEnlaceEnLaRutaSeSustituyePorUnArchivo) {
  pruebas::escribirBytes(victima, intacto);
  fs::create_symlink(victima, ruta);
  ASSERT_TRUE(GetParam().escribir(ruta));
  EXPECT_FALSE(esEnlace(ruta));
  EXPECT_TRUE(fs::is_regular_file(ruta));
  EXPECT_EQ(leerBytes(ruta), GetParam().deja);
  EXPECT_EQ(leerBytes(victima), intacto);
}

TEST_P(GuardarArchivo, CreaLaCarpetaQueFaltaYNoDejaTemporales) {
  const fs::path honda = carpeta.ruta() / "a" / "b" / "c.svg";
  ASSERT_TRUE(GetParam().escribir(honda));
  ASSERT_TRUE(GetParam().escribir(honda));
  EXPECT_EQ(leerBytes(honda), GetParam().deja);
  EXPECT_EQ(nombresEn(honda.parent_path()), std::vector<std::string>{"c.svg"});
}

// Donde no se puede: falso, y la carpeta queda como estaba (ni temporal ni nada a medias).
TEST_P(GuardarArchivo, SinPoderEscribirDaFalsoYNoDejaNada) {
  // Bajo un archivo no cabe nada, ni siquiera para root.
  pruebas::escribirBytes(carpeta.ruta() / "archivo", intacto);
  EXPECT_FALSE(GetParam().escribir(carpeta.ruta() / "archivo" / "x.json"));
  // Una carpeta en la ruta: el temporal se llega a escribir, pero el renombrado falla.
  fs::create_directory(ruta);
  EXPECT_FALSE(GetParam().escribir(ruta));
  EXPECT_TRUE(fs::is_empty(ruta));
  EXPECT_EQ(nombresEn(carpeta.ruta()), (std::vector<std::string>{"archivo", "estado.json"}));
  EXPECT_EQ(leerBytes(carpeta.ruta() / "archivo"), intacto);
  // Una carpeta sin permiso de escritura sólo detiene a quien no es root.
  if (::geteuid() != 0) {
    const fs::path cerrada = carpeta.ruta() / "cerrada";
    fs::create_directory(cerrada);
    fs::permissions(cerrada, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(GetParam().escribir(cerrada / "x.json"));
    fs::permissions(cerrada, fs::perms::owner_all);
    EXPECT_TRUE(fs::is_empty(cerrada));
  }
}

INSTANTIATE_TEST_SUITE_P(Escritores, GuardarArchivo, ::testing::ValuesIn(escritores()),
                         [](const auto& caso) { return std::string(caso.param.nombre); });

mode_t modoDe(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}

// Como un archivo corriente: uno nuevo, 0644 (mkstemp lo crearía 0600); uno que ya estaba
// conserva sus permisos.
TEST(GuardarArchivoModo, UnoNuevoEs0644YUnoQueHabiaConservaElSuyo) {
  CarpetaTemporal carpeta;
  const fs::path nuevo = carpeta.ruta() / "nuevo.svg";
  ASSERT_TRUE(sim::guardarArchivo(nuevo, "1"));
  EXPECT_EQ(modoDe(nuevo), 0644u);
  const fs::path propio = carpeta.ruta() / "propio.json";
  pruebas::escribirBytes(propio, "antes");
  fs::permissions(propio, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_TRUE(sim::guardarArchivo(propio, "después"));
  EXPECT_EQ(modoDe(propio), 0640u);
  EXPECT_EQ(leerBytes(propio), "después");
}

// Dos escritores a la vez sobre la misma ruta, y quien la lee mientras: cada escritura sale
// bien, quien lee siempre ve uno de los dos textos entero y no queda ningún temporal. Con un
// temporal de nombre fijo, uno le renombraría al otro su temporal a medias.
TEST(GuardarArchivoConcurrencia, DosEscritoresNoSeMezclanNiDejanTemporales) {
  CarpetaTemporal carpeta;
  const fs::path ruta = carpeta.ruta() / "estado.json";
  const std::string textos[] = {std::string(1 << 16, 'a'), std::string(1 << 16, 'b')};
  ASSERT_TRUE(sim::guardarArchivo(ruta, textos[0]));
  constexpr int vueltas = 200;
  int fallos[2] = {0, 0};
  std::vector<std::string> vistos;
  {
    std::jthread escritores[2] = {
        std::jthread([&] {
          for (int i = 0; i < vueltas; ++i) fallos[0] += !sim::guardarArchivo(ruta, textos[0]);
        }),
        std::jthread([&] {
          for (int i = 0; i < vueltas; ++i) fallos[1] += !sim::guardarArchivo(ruta, textos[1]);
        }),
    };
    for (int i = 0; i < vueltas; ++i) {
      std::string leido = leerBytes(ruta);
      if (leido != textos[0] && leido != textos[1]) vistos.push_back(leido.substr(0, 8));
    }
  }
  EXPECT_EQ(fallos[0], 0);
  EXPECT_EQ(fallos[1], 0);
  EXPECT_TRUE(vistos.empty()) << vistos.size() << " lecturas a medias";
  EXPECT_EQ(nombresEn(carpeta.ruta()), std::vector<std::string>{"estado.json"});
}

}  // namespace
