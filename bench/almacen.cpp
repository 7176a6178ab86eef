// Coste del almacén de preferencias sobre un archivo real con unas preferencias realistas.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "almacen_preferencias.h"

namespace {

namespace fs = std::filesystem;
using plataforma::Diccionario;
using plataforma::Valor;
using namespace plataforma::interno;

const Dominio app{"org.vadrilo.Vadrilo"};

// Unas cuarenta claves como las que guarda el panel: booleanos, enteros, reales y cadenas.
Diccionario preferenciasRealistas() {
  Diccionario d{
      {"InvertirVertical", Valor::booleano(false)},
      {"InvertirHorizontal", Valor::booleano(true)},
      {"ModoRueda", Valor::entero(2)},
      {"LineasPorPaso", Valor::entero(3)},
      {"PixelesPorPaso", Valor::entero(12)},
      {"DuracionSuaveMs", Valor::entero(180)},
      {"ControlarPuntero", Valor::booleano(true)},
      {"Velocidad", Valor::real(0.6875)},
      {"SinAceleracion", Valor::booleano(false)},
      {"CurvaPropia", Valor::booleano(true)},
      {"CurvaSensibilidad", Valor::real(1.25)},
      {"CurvaAceleracion", Valor::real(0.5)},
      {"CurvaUmbral", Valor::real(3.0)},
      {"CurvaExponente", Valor::real(1.6)},
      {"CurvaTope", Valor::real(8.0)},
      {"VersionAjustes", Valor::entero(4)},
      {"UltimaVersionVista", Valor::cadena("0.4")},
      {"MostrarEnBarra", Valor::booleano(true)},
      {"IdiomaPanel", Valor::cadena("es")},
      {"MarcaEventos", Valor::entero(0x56445237)},
  };
  for (int b = 1; b <= 4; ++b) {
    const std::string p = "Boton" + std::to_string(b);
    d.emplace(p + "Accion", Valor::entero(b));
    d.emplace(p + "Tecla", Valor::entero(30 + b));
    d.emplace(p + "Mods", Valor::entero(1 << 20));
    d.emplace(p + "App", Valor::cadena("/Applications/Utilities/Terminal.app"));
    d.emplace(p + "Texto", Valor::cadena("Texto del botón " + std::to_string(b) + ", con tilde"));
  }
  return d;
}

class CarpetaTemporal {
 public:
  CarpetaTemporal() {
    std::string plantilla = (fs::temp_directory_path() / "vadrilo-bench-XXXXXX").string();
    if (::mkdtemp(plantilla.data()) != nullptr) ruta_ = plantilla;
  }
  ~CarpetaTemporal() {
    std::error_code error;
    fs::remove_all(ruta_, error);
  }
  const fs::path& ruta() const { return ruta_; }

 private:
  fs::path ruta_;
};

// Un almacén con el archivo ya escrito y la copia en memoria cargada.
bool preparar(AlmacenPreferencias& p, benchmark::State& estado) {
  for (const auto& [clave, valor] : preferenciasRealistas()) p.poner(app, clave, valor);
  if (p.sincronizar(app)) return true;
  estado.SkipWithError("no se pudo escribir el archivo de preferencias");
  return false;
}

// Releer, aplicar, escribir el temporal, volcarlo a disco y renombrar: el volcado manda.
void BM_SincronizarConUnaClaveCambiada(benchmark::State& estado) {
  CarpetaTemporal carpeta;
  AlmacenPreferencias p(carpeta.ruta(), "0123-ABCD");
  if (!preparar(p, estado)) return;
  std::int64_t n = 0;
  for (auto _ : estado) {
    p.poner(app, "LineasPorPaso", Valor::entero(++n));
    if (!p.sincronizar(app)) estado.SkipWithError("sincronizar no pudo escribir");
  }
}
BENCHMARK(BM_SincronizarConUnaClaveCambiada);

// Sin cambios propios ni ajenos debe bastar un stat.
void BM_SincronizarSinCambios(benchmark::State& estado) {
  CarpetaTemporal carpeta;
  AlmacenPreferencias p(carpeta.ruta(), "0123-ABCD");
  if (!preparar(p, estado)) return;
  const ContadoresAlmacen antes = p.contadores();
  for (auto _ : estado) benchmark::DoNotOptimize(p.sincronizar(app));
  if (p.contadores().lecturas != antes.lecturas || p.contadores().escrituras != antes.escrituras) {
    estado.SkipWithError("sincronizar sin cambios tocó el archivo");
  }
}
BENCHMARK(BM_SincronizarSinCambios);

void BM_CopiarClaveDeLaCache(benchmark::State& estado) {
  CarpetaTemporal carpeta;
  AlmacenPreferencias p(carpeta.ruta(), "0123-ABCD");
  if (!preparar(p, estado)) return;
  for (auto _ : estado) benchmark::DoNotOptimize(p.copiar(app, "Boton3App"));
}
BENCHMARK(BM_CopiarClaveDeLaCache);

// Las dos mitades de la sincronización con cambios, sin el disco.
void BM_AnalizarListaXml(benchmark::State& estado) {
  const std::string xml = *serializarLista(Valor::diccionario(preferenciasRealistas()));
  for (auto _ : estado) benchmark::DoNotOptimize(analizarLista(xml));
  estado.SetBytesProcessed(estado.iterations() * static_cast<std::int64_t>(xml.size()));
}
BENCHMARK(BM_AnalizarListaXml);

void BM_SerializarLista(benchmark::State& estado) {
  const Valor v = Valor::diccionario(preferenciasRealistas());
  for (auto _ : estado) benchmark::DoNotOptimize(serializarLista(v));
}
BENCHMARK(BM_SerializarLista);

}  // namespace

BENCHMARK_MAIN();
