// El almacén de preferencias de cada proceso, por los servicios de preferencias: dos procesos
// del mundo son dos almacenes sobre la misma carpeta. Y, con un almacén aparte, escritores que
// corren de verdad a la vez.
#include <gtest/gtest.h>
#include <plist/plist.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <sstream>
#include <thread>

#include "mundo/almacen_aparte.h"
#include "mundo/listas.h"
#include "mundo/mundo.h"
#include "soporte/ayudas_archivos.h"
#include "soporte/listas_hondas.h"
#include "soporte/preferencias_realistas.h"
#include "soporte/proceso_preferencias.h"

namespace {

namespace fs = std::filesystem;
using namespace plataforma;
using sim::analizarLista;
using sim::profundidadMaxima;
using sim::serializarLista;

using pruebas::bytesDe;
using pruebas::CarpetaTemporal;
using pruebas::Dominio;
using pruebas::enDisco;
using pruebas::escribirBytes;
using pruebas::Identidad;
using pruebas::identidadDe;
using pruebas::idHost;
using pruebas::leerBytes;
using pruebas::nombresEn;
using pruebas::ProcesoConPreferencias;
using pruebas::rutaArchivo;

const Dominio app{"org.vadrilo.Vadrilo"};

// ---------------------------------------------------------------- archivos de lista

TEST(ListaPropiedades, IdaYVueltaPorArchivoConservaCadaTipo) {
  const Diccionario original{
      {"Verdadero", Valor::booleano(true)},
      {"Falso", Valor::booleano(false)},
      {"Cero", Valor::entero(0)},
      {"MenosUno", Valor::entero(-1)},
      {"Minimo", Valor::entero(std::numeric_limits<std::int64_t>::min())},
      {"Maximo", Valor::entero(std::numeric_limits<std::int64_t>::max())},
      {"Real", Valor::real(2.5)},
      {"RealNegativo", Valor::real(-0.1)},
      {"RealEnorme", Valor::real(1e300)},
      {"RealSinFraccion", Valor::real(3.0)},
      {"Cadena", Valor::cadena("ñandú ✓ <&> \"comillas\" 'y' ]]>")},
      {"CadenaVacia", Valor::cadena("")},
      {"Fecha", Valor::fecha(Fecha{7.5e8})},
      {"FechaAntigua", Valor::fecha(Fecha{-1e9})},
      {"Datos", Valor::datos({0x00, 0x01, 0xfe, 0xff})},
      {"DatosVacios", Valor::datos({})},
      {"Arreglo", Valor::arreglo({Valor::entero(1), Valor::cadena("dos"), Valor::arreglo({}),
                                  Valor::diccionario({{"x", Valor::real(0.5)}})})},
      {"Anidado", Valor::diccionario(
                      {{"Botones", Valor::arreglo({Valor::diccionario(
                                       {{"Accion", Valor::entero(4)},
                                        {"App", Valor::cadena("/Applications/Vadrilo.app")}})})},
                       {"Vacio", Valor::diccionario({})}})},
      {"clave con espacios y ñ", Valor::booleano(true)},
  };
  CarpetaTemporal carpeta;
  const fs::path ruta = carpeta.ruta() / "ida.plist";
  const std::optional<std::string> bytes = serializarLista(Valor::diccionario(original));
  ASSERT_TRUE(bytes.has_value());
  escribirBytes(ruta, *bytes);
  EXPECT_EQ(enDisco(ruta), original);
  // Otros lectores de XML deben ver los negativos con su signo.
  const std::string xml = leerBytes(ruta);
  EXPECT_NE(xml.find("<integer>-1</integer>"), std::string::npos);
  EXPECT_NE(xml.find("<integer>-9223372036854775808</integer>"), std::string::npos);
}

TEST(ListaPropiedades, UnaListaBinariaSeLeeIgual) {
  plist_t raiz = plist_new_dict();
  plist_dict_set_item(raiz, "Booleano", plist_new_bool(1));
  plist_dict_set_item(raiz, "MenosUno", plist_new_uint(static_cast<std::uint64_t>(-1)));
  plist_dict_set_item(raiz, "Siete", plist_new_uint(7));
  plist_dict_set_item(raiz, "Real", plist_new_real(-2.25));
  plist_dict_set_item(raiz, "Cadena", plist_new_string("ñandú"));
  plist_dict_set_item(raiz, "Fecha", plist_new_date(86400, 500000));
  plist_dict_set_item(raiz, "FechaAntigua", plist_new_date(-86400, -250000));
  plist_dict_set_item(raiz, "Datos", plist_new_data("\0\1\377", 3));
  plist_t arreglo = plist_new_array();
  plist_array_append_item(arreglo, plist_new_string("a"));
  plist_array_append_item(arreglo, plist_new_bool(0));
  plist_dict_set_item(raiz, "Arreglo", arreglo);
  const std::string binario = bytesDe(raiz, true);
  plist_free(raiz);
  ASSERT_EQ(binario.rfind("bplist00", 0), 0u);

  CarpetaTemporal carpeta;
  escribirBytes(carpeta.ruta() / "binaria.plist", binario);
  const Diccionario esperado{
      {"Booleano", Valor::booleano(true)},
      {"MenosUno", Valor::entero(-1)},
      {"Siete", Valor::entero(7)},
      {"Real", Valor::real(-2.25)},
      {"Cadena", Valor::cadena("ñandú")},
      {"Fecha", Valor::fecha(Fecha{86400.5})},
      {"FechaAntigua", Valor::fecha(Fecha{-86400.25})},
      {"Datos", Valor::datos({0x00, 0x01, 0xff})},
      {"Arreglo", Valor::arreglo({Valor::cadena("a"), Valor::booleano(false)})},
  };
  EXPECT_EQ(enDisco(carpeta.ruta() / "binaria.plist"), esperado);
}

TEST(ListaPropiedades, EnterosSinSignoQueNoCabenSeLeenComoReales) {
  const std::pair<const char*, Valor> casos[] = {
      {"-1", Valor::entero(-1)},
      {"-9223372036854775808", Valor::entero(std::numeric_limits<std::int64_t>::min())},
      {"9223372036854775807", Valor::entero(std::numeric_limits<std::int64_t>::max())},
      {"9223372036854775808", Valor::real(9223372036854775808.0)},
      {"18446744073709551615", Valor::real(18446744073709551615.0)},
  };
  for (const auto& [texto, esperado] : casos) {
    SCOPED_TRACE(texto);
    const std::string xml = std::string("<plist><integer>") + texto + "</integer></plist>";
    EXPECT_EQ(analizarLista(xml), esperado);
  }
}

TEST(ListaPropiedades, LoQueNoEsUnDiccionarioEsIlegible) {
  const std::string xmlBueno =
      *serializarLista(Valor::diccionario({{"A", Valor::entero(1)}, {"B", Valor::cadena("dos")}}));
  plist_t dic = plist_new_dict();
  plist_dict_set_item(dic, "A", plist_new_string("una cadena bastante larga"));
  const std::string binarioBueno = bytesDe(dic, true);
  plist_free(dic);
  plist_t arr = plist_new_array();
  plist_array_append_item(arr, plist_new_uint(1));
  const std::string binarioArreglo = bytesDe(arr, true);
  plist_free(arr);

  const std::pair<const char*, std::string> casos[] = {
      {"vacio", ""},
      {"basura", "esto no es una lista"},
      {"bytes nulos", std::string("\0\0\0\0\0\0\0\0\0\0", 10)},
      {"raiz arreglo", "<plist><array><integer>1</integer></array></plist>"},
      {"raiz cadena", "<plist><string>x</string></plist>"},
      {"xml cortado", xmlBueno.substr(0, xmlBueno.size() / 2)},
      {"binario cortado", binarioBueno.substr(0, binarioBueno.size() - 10)},
      {"binario raiz arreglo", binarioArreglo},
      {"cabecera binaria sola", "bplist00"},
  };
  CarpetaTemporal carpeta;
  const fs::path ruta = carpeta.ruta() / "rota.plist";
  for (const auto& [nombre, bytes] : casos) {
    SCOPED_TRACE(nombre);
    escribirBytes(ruta, bytes);
    const sim::ListaLeida leida = sim::leerLista(ruta);
    EXPECT_EQ(leida.lectura, sim::Lectura::ilegible);
    EXPECT_TRUE(leida.valores.empty());
  }
  EXPECT_EQ(sim::leerLista(carpeta.ruta() / "no-existe.plist").lectura, sim::Lectura::ausente);
}

// Lo que no se puede escribir por falta de carpeta lo cubre AlmacenEscritura.
TEST(ListaPropiedades, EscribirAtomicoSustituyeSinDejarTemporales) {
  sim::Mundo mundo;
  ProcesoConPreferencias p(mundo);
  p.poner(app, "Orden", Valor::cadena("primero"));
  ASSERT_TRUE(p.sincronizar(app));
  p.poner(app, "Orden", Valor::cadena("segundo"));
  ASSERT_TRUE(p.sincronizar(app));
  EXPECT_EQ(enDisco(rutaArchivo(mundo, app)), (Diccionario{{"Orden", Valor::cadena("segundo")}}));
  EXPECT_EQ(nombresEn(mundo.carpetaPreferencias()),
            std::vector<std::string>{"org.vadrilo.Vadrilo.plist"});
}

// ---------------------------------------------------------------- dos procesos, un archivo

// Dos procesos del mundo, cada uno con su almacén, sobre la misma carpeta.
class AlmacenDosInstancias : public testing::Test {
 protected:
  sim::Mundo mundo;
  ProcesoConPreferencias a{mundo, "A"};
  ProcesoConPreferencias b{mundo, "B"};
  const fs::path ruta = rutaArchivo(mundo, app);
};

TEST_F(AlmacenDosInstancias, ClavesDistintasDeAmbosSobreviven) {
  a.poner(app, "InvertirVertical", Valor::booleano(true));
  b.poner(app, "LineasPorPaso", Valor::entero(3));
  ASSERT_TRUE(a.sincronizar(app));
  ASSERT_TRUE(b.sincronizar(app));
  const Diccionario ambas{{"InvertirVertical", Valor::booleano(true)},
                          {"LineasPorPaso", Valor::entero(3)}};
  EXPECT_EQ(enDisco(ruta), ambas);
  EXPECT_EQ(b.copiar(app, "InvertirVertical"), Valor::booleano(true));
}

TEST_F(AlmacenDosInstancias, MismaClaveGanaLaUltimaEnSincronizar) {
  a.poner(app, "ModoRueda", Valor::entero(1));
  b.poner(app, "ModoRueda", Valor::entero(2));
  ASSERT_TRUE(a.sincronizar(app));
  ASSERT_TRUE(b.sincronizar(app));
  EXPECT_EQ(enDisco(ruta), (Diccionario{{"ModoRueda", Valor::entero(2)}}));
  EXPECT_EQ(a.copiar(app, "ModoRueda"), Valor::entero(1));
  ASSERT_TRUE(a.sincronizar(app));
  EXPECT_EQ(a.copiar(app, "ModoRueda"), Valor::entero(2));
}

TEST_F(AlmacenDosInstancias, LoEscritoPorOtroEsInvisibleHastaSincronizar) {
  EXPECT_EQ(a.copiar(app, "Boton1App"), std::nullopt);
  b.poner(app, "Boton1App", Valor::cadena("/Applications/Mail.app"));
  ASSERT_TRUE(b.sincronizar(app));
  EXPECT_EQ(a.copiar(app, "Boton1App"), std::nullopt);
  EXPECT_TRUE(a.claves(app).empty());

  const auto antes = a.contadores();
  ASSERT_TRUE(a.sincronizar(app));
  EXPECT_EQ(a.contadores().lecturas, antes.lecturas + 1);
  EXPECT_EQ(a.contadores().escrituras, 0u);
  EXPECT_EQ(a.copiar(app, "Boton1App"), Valor::cadena("/Applications/Mail.app"));
  EXPECT_EQ(a.claves(app), std::vector<std::string>{"Boton1App"});
}

TEST_F(AlmacenDosInstancias, QuitarClavesLasBorraYSinNingunaDesapareceElArchivo) {
  a.poner(app, "Velocidad", Valor::real(0.75));
  a.poner(app, "SinAceleracion", Valor::booleano(true));
  ASSERT_TRUE(a.sincronizar(app));

  b.poner(app, "Velocidad", std::nullopt);
  ASSERT_TRUE(b.sincronizar(app));
  EXPECT_EQ(enDisco(ruta), (Diccionario{{"SinAceleracion", Valor::booleano(true)}}));
  ASSERT_TRUE(a.sincronizar(app));
  EXPECT_EQ(a.claves(app), std::vector<std::string>{"SinAceleracion"});

  b.poner(app, "SinAceleracion", std::nullopt);
  ASSERT_TRUE(b.sincronizar(app));
  EXPECT_FALSE(fs::exists(ruta));
  EXPECT_EQ(b.contadores().escrituras, 2u);
}

TEST_F(AlmacenDosInstancias, PonerLoMismoOQuitarLoAusenteNoEscribe) {
  EXPECT_TRUE(b.claves(app).empty());
  a.poner(app, "LineasPorPaso", Valor::entero(3));
  ASSERT_TRUE(a.sincronizar(app));
  const auto antes = a.contadores();
  const Identidad identidad = identidadDe(ruta);

  a.poner(app, "LineasPorPaso", Valor::entero(3));
  a.poner(app, "Ausente", std::nullopt);
  ASSERT_TRUE(a.sincronizar(app));
  EXPECT_EQ(a.contadores().lecturas, antes.lecturas);
  EXPECT_EQ(a.contadores().escrituras, antes.escrituras);
  EXPECT_EQ(identidadDe(ruta), identidad);

  // Un real igual en número no es el mismo valor: eso sí es un cambio.
  a.poner(app, "LineasPorPaso", Valor::real(3.0));
  ASSERT_TRUE(a.sincronizar(app));
  EXPECT_EQ(a.contadores().escrituras, antes.escrituras + 1);
  EXPECT_EQ(enDisco(ruta), (Diccionario{{"LineasPorPaso", Valor::real(3.0)}}));

  // b aún no lo veía; lo que pone ya está en el archivo, así que tampoco escribe.
  const Identidad escrita = identidadDe(ruta);
  b.poner(app, "LineasPorPaso", Valor::real(3.0));
  ASSERT_TRUE(b.sincronizar(app));
  EXPECT_EQ(b.contadores().escrituras, 0u);
  EXPECT_EQ(identidadDe(ruta), escrita);
}

// El archivo de un usuario de verdad: lo que escribe un proceso lo lee entero el otro, en XML.
TEST_F(AlmacenDosInstancias, UnArchivoRealistaPasaEnteroDeUnProcesoAOtro) {
  const Diccionario realista = pruebas::preferenciasRealistas();
  for (const auto& [clave, valor] : realista) a.poner(app, clave, valor);
  ASSERT_TRUE(a.sincronizar(app));
  EXPECT_EQ(a.contadores().escrituras, 1u);
  EXPECT_TRUE(leerBytes(ruta).starts_with("<?xml"));
  EXPECT_EQ(enDisco(ruta), realista);
  std::vector<std::string> claves;
  for (const auto& [clave, valor] : realista) {
    claves.push_back(clave);
    EXPECT_EQ(b.copiar(app, clave), valor) << clave;
  }
  EXPECT_EQ(b.claves(app), claves);
  EXPECT_EQ(b.contadores().lecturas, 1u);
}

TEST_F(AlmacenDosInstancias, SincronizarSinCambiosSobreElMismoArchivoNoLeeNiEscribe) {
  b.poner(app, "ModoRueda", Valor::entero(2));
  ASSERT_TRUE(b.sincronizar(app));
  ASSERT_EQ(a.copiar(app, "ModoRueda"), Valor::entero(2));
  const auto antesA = a.contadores(), antesB = b.contadores();
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(a.sincronizar(app));
    ASSERT_TRUE(b.sincronizar(app));
  }
  EXPECT_EQ(a.contadores().lecturas, antesA.lecturas);
  EXPECT_EQ(a.contadores().escrituras, antesA.escrituras);
  EXPECT_EQ(b.contadores().lecturas, antesB.lecturas);
  EXPECT_EQ(b.contadores().escrituras, antesB.escrituras);
}

TEST_F(AlmacenDosInstancias, UnArchivoIlegibleSeVeVacioYSeApartaAntesDeEscribir) {
  const std::string basura[] = {"<plist><dict><key>Roto</key><integer>1", "\x01\x02 basura"};
  for (int vez = 0; vez < 2; ++vez) {
    SCOPED_TRACE(vez);
    escribirBytes(ruta, basura[vez]);
    ProcesoConPreferencias p(mundo);
    EXPECT_TRUE(p.claves(app).empty());
    ASSERT_TRUE(p.sincronizar(app));  // sin cambios propios no se toca el archivo
    EXPECT_EQ(leerBytes(ruta), basura[vez]);

    p.poner(app, "Nueva", Valor::entero(vez));
    ASSERT_TRUE(p.sincronizar(app));
    EXPECT_EQ(p.contadores().apartados, 1u);
    EXPECT_EQ(enDisco(ruta), (Diccionario{{"Nueva", Valor::entero(vez)}}));
  }
  fs::path primero = ruta, segundo = ruta;
  primero += ".ilegible";
  segundo += ".ilegible.2";
  EXPECT_EQ(leerBytes(primero), basura[0]);
  EXPECT_EQ(leerBytes(segundo), basura[1]);
}

TEST_F(AlmacenDosInstancias, UnArchivoDemasiadoHondoEsIlegibleYSeApartaAlEscribir) {
  for (const auto& forma : pruebas::formasHondas) {
    SCOPED_TRACE(forma.nombre);
    const std::string hondo = forma.hacer(pruebas::nivelesDeMas);
    escribirBytes(ruta, hondo);
    ProcesoConPreferencias p(mundo);
    EXPECT_TRUE(p.claves(app).empty());
    ASSERT_TRUE(p.sincronizar(app));
    EXPECT_EQ(leerBytes(ruta), hondo);

    p.poner(app, "Nueva", Valor::cadena(forma.nombre));
    ASSERT_TRUE(p.sincronizar(app));
    EXPECT_EQ(p.contadores().apartados, 1u);
    EXPECT_EQ(enDisco(ruta), (Diccionario{{"Nueva", Valor::cadena(forma.nombre)}}));
    fs::path apartado = ruta;
    apartado += ".ilegible";
    EXPECT_EQ(leerBytes(apartado), hondo);
    fs::remove(apartado);
  }
}

TEST_F(AlmacenDosInstancias, UnValorDemasiadoHondoNoSeEscribeYSigueAunPendiente) {
  a.poner(app, "Previa", Valor::entero(1));
  ASSERT_TRUE(a.sincronizar(app));
  const std::string antes = leerBytes(ruta);
  Valor hondo = Valor::entero(0);
  for (std::size_t i = 0; i < profundidadMaxima; ++i) hondo = Valor::arreglo({std::move(hondo)});
  a.poner(app, "Hondo", hondo);  // con la raíz, un nivel de más
  EXPECT_FALSE(a.sincronizar(app));
  EXPECT_EQ(leerBytes(ruta), antes);
  EXPECT_EQ(a.copiar(app, "Hondo"), hondo);
  a.poner(app, "Hondo", std::nullopt);
  a.poner(app, "Otra", Valor::entero(2));
  ASSERT_TRUE(a.sincronizar(app));
  EXPECT_EQ(enDisco(ruta), (Diccionario{{"Previa", Valor::entero(1)}, {"Otra", Valor::entero(2)}}));
}

// ---------------------------------------------------------------- búsqueda de una aplicación

// Dónde está la clave (cada dominio con su valor) y qué valor gana: la aplicación en el host
// actual, luego en cualquiera, luego las globales en el mismo orden. Copiar y mirar sin copiar
// hacen la misma búsqueda.
TEST(AlmacenBusqueda, LaAplicacionVaPorSusHostsYLuegoPorLasGlobales) {
  const std::string global(cualquierAplicacion);
  const Dominio appActual{app.app, Host::actual}, globalActual{global, Host::actual},
      globalCualquiera{global, Host::cualquiera};
  struct Caso {
    const char* nombre;
    std::vector<Dominio> con;  // el valor en cada uno es su posición en la lista
    std::optional<std::int64_t> gana;
  };
  const Caso casos[] = {
      {"ninguno", {}, std::nullopt},
      {"todos", {globalCualquiera, globalActual, app, appActual}, 3},
      {"laAplicacionAntesQueLasGlobales", {globalActual, app}, 1},
      {"soloGlobales", {globalCualquiera, globalActual}, 1},
      {"soloGlobalDeCualquierHost", {globalCualquiera}, 0},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    sim::Mundo mundo;
    ProcesoConPreferencias p(mundo);
    for (std::size_t i = 0; i < c.con.size(); ++i) {
      p.poner(c.con[i], "Clave", Valor::entero(static_cast<std::int64_t>(i)));
    }
    std::optional<Valor> copiado, mirado;
    bool mirada = false;
    mundo.en(p.pid(), [&] {
      copiado = copiarValorApp("Clave", app.app);
      mirarValorApp("Clave", app.app, [&](const Valor* v) {
        mirada = true;
        if (v != nullptr) mirado = *v;
      });
    });
    const std::optional<Valor> esperado =
        c.gana ? std::optional(Valor::entero(*c.gana)) : std::nullopt;
    EXPECT_EQ(copiado, esperado);
    EXPECT_TRUE(mirada);
    EXPECT_EQ(mirado, esperado);
  }
}

// ---------------------------------------------------------------- rutas y escritura

TEST(AlmacenRutas, CadaDominioVaASuArchivo) {
  const std::string global(cualquierAplicacion);
  const Host actual = Host::actual, cualquiera = Host::cualquiera;
  // El identificador de la máquina del mundo.
  const std::pair<Dominio, const char*> casos[] = {
      {Dominio{"org.vadrilo.Vadrilo", cualquiera}, "org.vadrilo.Vadrilo.plist"},
      {Dominio{global, cualquiera}, ".GlobalPreferences.plist"},
      {Dominio{"org.vadrilo.Vadrilo", actual}, "ByHost/org.vadrilo.Vadrilo.0017f2a1b2c3.plist"},
      {Dominio{global, actual}, "ByHost/.GlobalPreferences.0017f2a1b2c3.plist"},
  };
  for (const auto& [dominio, relativa] : casos) {
    SCOPED_TRACE(relativa);
    sim::Mundo mundo;
    const fs::path carpeta = mundo.carpetaPreferencias();
    ProcesoConPreferencias p(mundo);
    EXPECT_EQ(rutaArchivo(mundo, dominio), carpeta / relativa);
    p.poner(dominio, "Clave", Valor::cadena(relativa));
    ASSERT_TRUE(p.sincronizar(dominio));
    EXPECT_EQ(enDisco(carpeta / relativa), (Diccionario{{"Clave", Valor::cadena(relativa)}}));
    int archivos = 0;
    for (const auto& e : fs::recursive_directory_iterator(carpeta)) {
      archivos += e.is_regular_file();
    }
    EXPECT_EQ(archivos, 1);
  }
}

TEST(AlmacenEscritura, ElArchivoQuedaConModo0600AunConUmaskEstricta) {
  sim::Mundo mundo;
  ProcesoConPreferencias p(mundo);
  p.poner(app, "Velocidad", Valor::real(1.5));
  const mode_t previa = ::umask(0277);
  const bool escrito = p.sincronizar(app);
  ::umask(previa);
  ASSERT_TRUE(escrito);
  struct stat st {};
  ASSERT_EQ(::stat(rutaArchivo(mundo, app).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// Sin poder escribir: sincronizar responde false, el valor sigue visible y sigue pendiente, así
// que en cuanto se pueda escribir llega al archivo.
void comprobarQueConservaLoPendiente(sim::Mundo& mundo, const Dominio& dominio,
                                     const std::function<void()>& desbloquear) {
  ProcesoConPreferencias p(mundo);
  p.poner(dominio, "ControlarPuntero", Valor::booleano(true));
  EXPECT_FALSE(p.sincronizar(dominio));
  EXPECT_EQ(p.copiar(dominio, "ControlarPuntero"), Valor::booleano(true));
  EXPECT_EQ(p.contadores().escrituras, 0u);
  desbloquear();
  ASSERT_TRUE(p.sincronizar(dominio));
  EXPECT_EQ(enDisco(rutaArchivo(mundo, dominio)),
            (Diccionario{{"ControlarPuntero", Valor::booleano(true)}}));
}

TEST(AlmacenEscritura, SinCarpetaPosibleDevuelveFalsoYConservaLaClave) {
  // Un archivo normal donde debería ir ByHost bloquea incluso a root.
  sim::Mundo mundo;
  const fs::path estorbo = mundo.carpetaPreferencias() / "ByHost";
  escribirBytes(estorbo, "no soy una carpeta");
  comprobarQueConservaLoPendiente(mundo, Dominio{app.app, Host::actual},
                                  [&] { fs::remove(estorbo); });
}

TEST(AlmacenEscritura, CarpetaSinPermisoDeEscrituraDevuelveFalsoYConservaLaClave) {
  sim::Mundo mundo;
  const fs::path carpeta = mundo.carpetaPreferencias();
  // El usuario del mundo no es el administrador: el modo 0500 le impide escribir también
  // cuando las pruebas corren como root.
  fs::permissions(carpeta, fs::perms::owner_read | fs::perms::owner_exec);
  comprobarQueConservaLoPendiente(mundo, app,
                                  [&] { fs::permissions(carpeta, fs::perms::owner_all); });
}

TEST(AlmacenEscritura, LaSiguienteEscrituraQuitaLosTemporalesQueDejoUnEscritorMuerto) {
  sim::Mundo mundo;
  const fs::path carpeta = mundo.carpetaPreferencias();
  ProcesoConPreferencias p(mundo);
  const std::string propio = "org.vadrilo.Vadrilo.plist.temporal.";
  const std::vector<std::string> huerfanos{propio + "Ab12Cd", propio + "zzzzzz"};
  // Los de otro archivo y lo que sólo se parece se quedan.
  const std::vector<std::string> ajenos{"otra.plist.temporal.Ab12Cd", propio + "Ab12C",
                                        propio + "Ab12Cde", propio + "Ab-2Cd",
                                        "org.vadrilo.Vadrilo.plist.ilegible"};
  for (const auto& nombre : huerfanos) escribirBytes(carpeta / nombre, "a medias");
  for (const auto& nombre : ajenos) escribirBytes(carpeta / nombre, "de otro");
  p.poner(app, "Velocidad", Valor::real(2));
  ASSERT_TRUE(p.sincronizar(app));
  std::vector<std::string> quedan = ajenos;
  quedan.push_back("org.vadrilo.Vadrilo.plist");
  std::sort(quedan.begin(), quedan.end());
  EXPECT_EQ(nombresEn(carpeta), quedan);
}

// Buscarlos cuesta listar la carpeta: un almacén lo hace la primera vez que escribe un archivo y
// otra vez sólo si una escritura falló.
TEST(AlmacenEscritura, LosTemporalesHuerfanosSeBuscanUnaVezPorAlmacenOTrasUnFallo) {
  sim::Mundo mundo;
  const fs::path carpeta = mundo.carpetaPreferencias();
  ProcesoConPreferencias p(mundo);
  auto limpiezas = [&] { return mundo.cuentasPreferencias(p.pid()).limpiezas; };
  for (int i = 0; i < 5; ++i) {
    p.poner(app, "Velocidad", Valor::real(i));
    ASSERT_TRUE(p.sincronizar(app));
  }
  EXPECT_EQ(limpiezas(), 1u);
  fs::permissions(carpeta, fs::perms::owner_read | fs::perms::owner_exec);
  p.poner(app, "Velocidad", Valor::real(9));
  EXPECT_FALSE(p.sincronizar(app));
  fs::permissions(carpeta, fs::perms::owner_all);
  escribirBytes(carpeta / "org.vadrilo.Vadrilo.plist.temporal.Ab12Cd", "a medias");
  ASSERT_TRUE(p.sincronizar(app));
  EXPECT_EQ(limpiezas(), 2u);
  EXPECT_EQ(nombresEn(carpeta), std::vector<std::string>{"org.vadrilo.Vadrilo.plist"});
  // Otro proceso es otro almacén: busca la suya.
  ProcesoConPreferencias otro(mundo, "Otro");
  otro.poner(app, "Lineas", Valor::real(4));
  ASSERT_TRUE(otro.sincronizar(app));
  EXPECT_EQ(mundo.cuentasPreferencias(otro.pid()).limpiezas, 1u);
  EXPECT_EQ(limpiezas(), 2u);
}

// ---------------------------------------------------------------- enlaces simbólicos

// Las preferencias del mundo en su carpeta y, en otra, los archivos a los que llevan los enlaces.
class AlmacenEnlaces : public testing::Test {
 protected:
  sim::Mundo mundo;
  const fs::path prefs = mundo.carpetaPreferencias();
  const fs::path otra = prefs.parent_path() / "otra";  // ../otra desde las preferencias
  const fs::path ruta = prefs / "org.vadrilo.Vadrilo.plist";
  AlmacenEnlaces() {
    fs::create_directories(prefs);
    fs::create_directories(otra);
  }
  void escribirDiccionario(const fs::path& destino, const Diccionario& d) {
    const std::optional<std::string> bytes = serializarLista(Valor::diccionario(d));
    ASSERT_TRUE(bytes.has_value());
    escribirBytes(destino, *bytes);
  }
};

struct CasoEnlace {
  const char* nombre;
  std::function<void(const fs::path& ruta, const fs::path& otra)> enlazar;
  bool destinoPrevio;  // si el archivo al que lleva ya existe
};

TEST_F(AlmacenEnlaces, UnEnlaceSeEscribeATravesYSigueSiendoEnlace) {
  const CasoEnlace casos[] = {
      {"directo", [](auto& r, auto& o) { fs::create_symlink(o / "real.plist", r); }, true},
      {"relativo", [](auto& r, auto&) { fs::create_symlink("../otra/real.plist", r); }, true},
      {"cadena",
       [](auto& r, auto& o) {
         fs::create_symlink(o / "real.plist", o / "medio.plist");
         fs::create_symlink("../otra/medio.plist", r);
       },
       true},
      // Roto: se crea su destino, como al escribir a través de él con open().
      {"roto", [](auto& r, auto& o) { fs::create_symlink(o / "real.plist", r); }, false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    fs::remove_all(otra);
    fs::create_directories(otra);
    fs::remove(ruta);
    c.enlazar(ruta, otra);
    const fs::path real = otra / "real.plist";
    if (c.destinoPrevio) escribirDiccionario(real, {{"Vieja", Valor::entero(1)}});
    const fs::path enlace = fs::read_symlink(ruta);

    ProcesoConPreferencias a(mundo);
    EXPECT_EQ(a.copiar(app, "Vieja").has_value(), c.destinoPrevio);
    a.poner(app, "Nueva", Valor::cadena(c.nombre));
    ASSERT_TRUE(a.sincronizar(app));

    EXPECT_TRUE(fs::is_symlink(ruta));
    EXPECT_EQ(fs::read_symlink(ruta), enlace);
    Diccionario esperado{{"Nueva", Valor::cadena(c.nombre)}};
    if (c.destinoPrevio) esperado.emplace("Vieja", Valor::entero(1));
    EXPECT_EQ(enDisco(real), esperado);
    EXPECT_EQ(nombresEn(prefs), std::vector<std::string>{ruta.filename()});
    for (const auto& nombre : nombresEn(otra)) {
      EXPECT_EQ(nombre.find(".temporal."), std::string::npos) << nombre;
    }
    // Lo escrito es lo que se lee por el enlace, y sin cambios nadie relee.
    ProcesoConPreferencias b(mundo);
    EXPECT_EQ(b.copiar(app, "Nueva"), Valor::cadena(c.nombre));
    const auto antes = a.contadores();
    ASSERT_TRUE(a.sincronizar(app));
    EXPECT_EQ(a.contadores().lecturas, antes.lecturas);
    // Sin claves se borra el archivo, no el enlace, que sigue sirviendo para la próxima vez.
    a.poner(app, "Nueva", std::nullopt);
    a.poner(app, "Vieja", std::nullopt);
    ASSERT_TRUE(a.sincronizar(app));
    EXPECT_TRUE(fs::is_symlink(ruta));
    EXPECT_FALSE(fs::exists(real));
    a.poner(app, "Otra", Valor::entero(2));
    ASSERT_TRUE(a.sincronizar(app));
    EXPECT_EQ(enDisco(real), (Diccionario{{"Otra", Valor::entero(2)}}));
  }
}

// Lo que no se puede escribir a través se trata como cualquier archivo ilegible: se aparta (el
// enlace mismo, o el archivo ilegible al que lleva) y se escribe uno nuevo.
TEST_F(AlmacenEnlaces, UnBucleOUnaCarpetaSeApartanYUnDestinoIlegibleTambien) {
  struct Caso {
    const char* nombre;
    std::function<void()> enlazar;
    fs::path escrito, apartado;  // dónde queda lo nuevo y dónde lo ilegible
    bool sigueEnlace;
  };
  const fs::path apartadoPropio = prefs / "org.vadrilo.Vadrilo.plist.ilegible";
  const Caso casos[] = {
      {"bucle",
       [&] {
         fs::create_symlink(prefs / "otro.plist", ruta);
         fs::create_symlink(ruta, prefs / "otro.plist");
       },
       ruta, apartadoPropio, false},
      {"carpeta", [&] { fs::create_symlink(otra, ruta); }, ruta, apartadoPropio, false},
      {"destinoIlegible",
       [&] {
         escribirBytes(otra / "real.plist", "no es una lista");
         fs::create_symlink(otra / "real.plist", ruta);
       },
       otra / "real.plist", otra / "real.plist.ilegible", true},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    for (const fs::path& carpetaCaso : {prefs, otra}) {
      fs::remove_all(carpetaCaso);
      fs::create_directories(carpetaCaso);
    }
    c.enlazar();
    ProcesoConPreferencias a(mundo);
    EXPECT_TRUE(a.claves(app).empty());
    a.poner(app, "Nueva", Valor::entero(1));
    ASSERT_TRUE(a.sincronizar(app));
    EXPECT_EQ(a.contadores().apartados, 1u);
    EXPECT_EQ(fs::is_symlink(ruta), c.sigueEnlace);
    EXPECT_EQ(enDisco(c.escrito), (Diccionario{{"Nueva", Valor::entero(1)}}));
    EXPECT_TRUE(fs::exists(fs::symlink_status(c.apartado)));
    EXPECT_TRUE(fs::is_directory(otra));
  }
}

// Roto hacia una carpeta que no existe: ni se escribe ni se rompe el enlace; la clave espera.
TEST_F(AlmacenEnlaces, UnEnlaceRotoAUnaCarpetaQueFaltaNoSePisa) {
  fs::create_symlink(otra / "falta" / "real.plist", ruta);
  comprobarQueConservaLoPendiente(mundo, app, [&] {
    EXPECT_TRUE(fs::is_symlink(ruta));
    fs::create_directories(otra / "falta");
  });
  EXPECT_TRUE(fs::is_symlink(ruta));
  EXPECT_TRUE(fs::is_regular_file(otra / "falta" / "real.plist"));
}

// ---------------------------------------------------------------- procesos de verdad

// Los procesos del mundo se turnan; aquí los escritores corren de verdad a la vez, cada uno con
// un almacén aparte sobre la misma carpeta.

// Espera el aviso de un hijo; el plazo sólo evita colgarse si el hijo muere antes de avisar.
bool esperarAviso(int fd) {
  pollfd p{fd, POLLIN, 0};
  char c = 0;
  return ::poll(&p, 1, 20000) == 1 && ::read(fd, &c, 1) == 1;
}

// En el hijo: escribe valores siempre distintos, y un diccionario que crece y mengua, lo más
// rápido que puede. Avisa tras cada sincronización. Nunca vuelve.
[[noreturn]] void escribirSinFin(const fs::path& carpeta, int aviso) {
  sim::AlmacenAparte p(carpeta, idHost);
  std::int64_t n =
      p.copiar(app.app, "Contador").value_or(Valor::entero(0)).comoEntero().value_or(0);
  for (;;) {
    ++n;
    p.poner(app.app, "Contador", Valor::entero(n));
    p.poner(app.app, "Texto", Valor::cadena(std::string(n % 700, static_cast<char>('a' + n % 26))));
    p.poner(app.app, "Lista",
            Valor::arreglo(Arreglo(n % 64, Valor::real(static_cast<double>(n) * 0.5))));
    for (int i = 0; i < 40; ++i) {
      std::optional<Valor> extra;
      if (i < n % 40) extra = Valor::entero(n * i);
      p.poner(app.app, "Extra" + std::to_string(i), extra);
    }
    if (!p.sincronizar(app.app)) ::_exit(3);
    char c = 1;
    if (::write(aviso, &c, 1) != 1) ::_exit(4);
  }
}

// Tras matar al escritor: el archivo se lee entero, su contador supera al número de rondas (cada
// hijo escribió al menos una vez y nada retrocede) y lo demás en la carpeta son temporales.
void comprobarArchivoSano(const fs::path& ruta, int ronda) {
  const sim::ListaLeida leida = sim::leerLista(ruta);
  ASSERT_EQ(leida.lectura, sim::Lectura::leida);
  const Diccionario& d = leida.valores;
  const auto it = d.find("Contador");
  ASSERT_NE(it, d.end());
  const std::optional<std::int64_t> contador = it->second.comoEntero();
  ASSERT_TRUE(contador.has_value());
  EXPECT_GT(*contador, ronda);
  const std::string prefijoTemporal = ruta.filename().string() + ".temporal.";
  for (const std::string& nombre : nombresEn(ruta.parent_path())) {
    EXPECT_TRUE(nombre == ruta.filename().string() || nombre.rfind(prefijoTemporal, 0) == 0)
        << nombre;
  }
}

TEST(AlmacenProcesos, MatarAlEscritorNuncaDejaUnArchivoRoto) {
  CarpetaTemporal carpeta;
  const fs::path ruta = carpeta.ruta() / "org.vadrilo.Vadrilo.plist";
  for (int ronda = 0; ronda < 40; ++ronda) {
    SCOPED_TRACE(ronda);
    int tubo[2];
    ASSERT_EQ(::pipe(tubo), 0);
    const pid_t hijo = ::fork();
    ASSERT_GE(hijo, 0);
    if (hijo == 0) {
      ::close(tubo[0]);
      escribirSinFin(carpeta.ruta(), tubo[1]);
    }
    ::close(tubo[1]);
    // Tras un número distinto de escrituras acabadas en cada ronda: la muerte cae en puntos
    // distintos de la siguiente, sin esperar ningún tiempo.
    bool avisado = true;
    for (int i = 0; i <= ronda % 6 && avisado; ++i) avisado = esperarAviso(tubo[0]);
    ::kill(hijo, SIGKILL);
    ::close(tubo[0]);
    int estado = 0;
    ::waitpid(hijo, &estado, 0);
    ASSERT_TRUE(avisado);

    ASSERT_NO_FATAL_FAILURE(comprobarArchivoSano(ruta, ronda));
    // Un temporal que dejó a medias lo quita la siguiente escritura, ya con el cerrojo.
    sim::AlmacenAparte siguiente(carpeta.ruta(), idHost);
    siguiente.poner(app.app, "Ronda", Valor::entero(ronda));
    ASSERT_TRUE(siguiente.sincronizar(app.app));
    EXPECT_EQ(nombresEn(carpeta.ruta()), std::vector<std::string>{ruta.filename()});
  }
}

// Cada escritor pone sus propias claves y sincroniza tras cada una.
int escribirClavesPropias(const fs::path& carpeta, const std::string& prefijo) {
  sim::AlmacenAparte p(carpeta, idHost);
  for (int i = 0; i < 60; ++i) {
    p.poner(app.app, prefijo + std::to_string(i), Valor::entero(i));
    if (!p.sincronizar(app.app)) return 1;
  }
  return 0;
}

void comprobarTodasLasClaves(const fs::path& carpeta, const std::vector<std::string>& prefijos) {
  const Diccionario d = enDisco(carpeta / "org.vadrilo.Vadrilo.plist");
  EXPECT_EQ(d.size(), prefijos.size() * 60);
  for (const std::string& prefijo : prefijos) {
    for (int i = 0; i < 60; ++i) {
      const auto it = d.find(prefijo + std::to_string(i));
      ASSERT_NE(it, d.end()) << prefijo << i;
      EXPECT_EQ(it->second, Valor::entero(i));
    }
  }
}

TEST(AlmacenProcesos, DosProcesosConClavesDistintasNoPierdenNinguna) {
  CarpetaTemporal carpeta;
  const std::vector<std::string> prefijos{"Uno", "Dos"};
  int salida[2];
  ASSERT_EQ(::pipe(salida), 0);
  std::vector<pid_t> hijos;
  for (const std::string& prefijo : prefijos) {
    const pid_t hijo = ::fork();
    ASSERT_GE(hijo, 0);
    if (hijo == 0) {
      ::close(salida[1]);
      char c;
      (void)!::read(salida[0], &c, 1);  // espera a que salgan los dos a la vez
      ::_exit(escribirClavesPropias(carpeta.ruta(), prefijo));
    }
    hijos.push_back(hijo);
  }
  ::close(salida[0]);
  ::close(salida[1]);
  for (pid_t hijo : hijos) {
    int estado = -1;
    ASSERT_EQ(::waitpid(hijo, &estado, 0), hijo);
    EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0);
  }
  comprobarTodasLasClaves(carpeta.ruta(), prefijos);
}

TEST(AlmacenProcesos, DosAlmacenesDelMismoProcesoTambienSeExcluyen) {
  CarpetaTemporal carpeta;
  const std::vector<std::string> prefijos{"Izquierda", "Derecha"};
  int fallos[2] = {-1, -1};
  std::thread primero([&] { fallos[0] = escribirClavesPropias(carpeta.ruta(), prefijos[0]); });
  std::thread segundo([&] { fallos[1] = escribirClavesPropias(carpeta.ruta(), prefijos[1]); });
  primero.join();
  segundo.join();
  EXPECT_EQ(fallos[0], 0);
  EXPECT_EQ(fallos[1], 0);
  comprobarTodasLasClaves(carpeta.ruta(), prefijos);
}

}  // namespace
