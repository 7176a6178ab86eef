// Una sesión larga corre en memoria constante: el mundo sin historial no guarda lo que pasa (lo
// entrega según ocurre), el lector del guion no lo guarda entero y la línea de tiempo sale según
// ocurre. Se mide la memoria en uso del programa a mitad de guion, con un guion generado sobre la
// marcha que nunca existe entero.
#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <istream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "mundo/mundo.h"
#include "plataforma/avisos.h"
#include "plataforma/registro.h"
#include "sesion/guion.h"
#include "sesion/sesion.h"
#include "soporte/salida_en_memoria.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// De los sanitizadores (GCC no trae la cabecera que la declara): lo reservado ahora por ellos.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

// Los bytes reservados ahora mismo por el programa entero.
std::size_t memoriaEnUso() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

// Un guion que se escribe según se lee: la cabecera y luego el cuerpo repetido n veces. Cada vez
// que se han entregado tantas repeticiones como dice un punto, llama a alLlegar.
class GuionGenerado : public std::streambuf {
 public:
  GuionGenerado(std::string cabecera, std::string cuerpo, long veces, std::vector<long> puntos = {},
                std::function<void(long)> alLlegar = {})
      : actual_(std::move(cabecera)),
        cuerpo_(std::move(cuerpo)),
        veces_(veces),
        puntos_(std::move(puntos)),
        alLlegar_(std::move(alLlegar)) {
    setg(actual_.data(), actual_.data(), actual_.data() + actual_.size());
  }
  long entregadas() const { return hechas_; }

 protected:
  int_type underflow() override {
    if (hechas_ == veces_) return traits_type::eof();
    for (long p : puntos_) {
      if (p == hechas_ && alLlegar_) alLlegar_(p);
    }
    ++hechas_;
    actual_ = cuerpo_;
    setg(actual_.data(), actual_.data(), actual_.data() + actual_.size());
    return traits_type::to_int_type(actual_[0]);
  }

 private:
  std::string actual_, cuerpo_;
  long veces_, hechas_ = 0;
  std::vector<long> puntos_;
  std::function<void(long)> alLlegar_;
};

// /dev/null no guarda nada: la memoria de la línea de tiempo sería la del archivo.
struct SalidaNula {
  std::FILE* f = std::fopen("/dev/null", "w");
  ~SalidaNula() { std::fclose(f); }
};

TEST(SesionLarga, LaMemoriaNoCreceConElGuion) {
  // Movimiento a 8 kHz con la curva puesta: cada vuelta es un evento que el agente reescribe y
  // una línea de evento entregado; y un registro por cada orden del panel de la cabecera.
  const long vueltas = 40000;
  std::size_t enUsoTemprano = 0, enUsoTarde = 0;
  GuionGenerado guion("abrir-panel\nesperar 3\ncasilla curva\nesperar 1\n",
                      "mover 3 1\nesperar 0.000125\n", vueltas, {4000, vueltas - 1},
                      [&](long p) { (p == 4000 ? enUsoTemprano : enUsoTarde) = memoriaEnUso(); });
  std::istream entrada(&guion);
  SalidaNula nula;
  EXPECT_FALSE(sesion::correr(entrada, nula.f, false));
  ASSERT_EQ(guion.entregadas(), vueltas);
  ASSERT_GT(enUsoTemprano, 0u);
  // Guardado cada evento (unos 700 bytes, y su línea en el diario) serían más de 25 MB entre los
  // dos puntos; se deja margen para el crecimiento de lo que ya vive (la cola, el almacén).
  EXPECT_LT(enUsoTarde, enUsoTemprano + 256 * 1024)
      << "en uso a las 4000 vueltas " << enUsoTemprano << " bytes, al final " << enUsoTarde;
}

TEST(SesionLarga, ElLectorEntregaCadaOrdenSinLeerElGuionEntero) {
  GuionGenerado guion("sistema 10.4\n", "esperar 1\n", 1000000);
  std::istream entrada(&guion);
  sesion::LectorGuion lector(entrada);
  for (int i = 1; i <= 3; ++i) {
    auto o = lector.siguiente();
    ASSERT_TRUE(o);
    EXPECT_EQ(o->texto, "esperar 1");
    EXPECT_EQ(o->linea, i + 1);
    EXPECT_DOUBLE_EQ(o->fin, i);
  }
  EXPECT_TRUE(lector.config().tiger);
  EXPECT_LE(guion.entregadas(), 4);
}

TEST(SesionLarga, UnErrorLejanoSeVeAntesDeCorrerYCorrerSeParaEnEl) {
  GuionGenerado bueno("", "esperar 1\n", 5000);
  std::istream a(&bueno);
  EXPECT_FALSE(sesion::comprobar(a));
  // La línea 5001 está mal: comprobar la encuentra; correr (si el guion cambió entre tanto) corre
  // las 5000 primeras y para en ella.
  std::string texto;
  for (int i = 0; i < 5000; ++i) texto += "esperar 1\n";
  texto += "esperar nunca\n";
  std::istringstream b(texto);
  auto e = sesion::comprobar(b);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->linea, 5001);
  std::istringstream c(texto);
  std::optional<sesion::ErrorGuion> enCorrer;
  const std::string salida =
      pruebas::escritoPor([&](std::FILE* f) { enCorrer = sesion::correr(c, f, false); });
  ASSERT_TRUE(enCorrer);
  EXPECT_EQ(enCorrer->linea, 5001);
  EXPECT_NE(salida.find("▶ 5000"), std::string::npos);
  EXPECT_EQ(salida.find("▶ 5001"), std::string::npos);
}

int programaQueRegistra(int, char**) {
  plataforma::registrar(plataforma::Nivel::nota, "hola");
  plataforma::centroDistribuido().publicar("com.ejemplo.aviso", std::nullopt);
  return 0;
}

TEST(MundoSinHistorial, NoGuardaNadaYElDiarioPasaEnDirecto) {
  sim::Mundo mundo(sim::Opciones{.historial = false});
  std::vector<std::string> vistas;
  mundo.alAnotar([&](const sim::Anotacion& a) { vistas.push_back(a.clase + " " + a.texto); });
  mundo.iniciar("prog", programaQueRegistra);
  for (int i = 0; i < 100; ++i) mundo.inyectarMovimiento(mundo.ahora() + 0.001 * i, 1, 0);
  mundo.avanzar(1);
  EXPECT_TRUE(mundo.diario().empty());
  EXPECT_TRUE(mundo.entregados().empty());
  EXPECT_TRUE(mundo.registroCompleto().empty());
  EXPECT_TRUE(mundo.avisos().empty());
  std::size_t eventos = 0;
  for (const auto& v : vistas) eventos += v.rfind("evento a las aplicaciones: movido", 0) == 0;
  EXPECT_EQ(eventos, 100u);
  EXPECT_NE(std::find(vistas.begin(), vistas.end(), "registro prog <nota>: hola"), vistas.end());
}

TEST(MundoSinHistorial, ConHistorialSeGuardaLoMismoQueSeVePasar) {
  sim::Mundo mundo;
  std::size_t pasadas = 0;
  mundo.alAnotar([&](const sim::Anotacion&) { ++pasadas; });
  mundo.iniciar("prog", programaQueRegistra);
  mundo.inyectarMovimiento(0.5, 1, 0);
  mundo.avanzar(1);
  EXPECT_EQ(mundo.diario().size(), pasadas);
  EXPECT_EQ(mundo.entregados().size(), 1u);
  EXPECT_EQ(mundo.registroCompleto().size(), 1u);
  EXPECT_EQ(mundo.avisos().size(), 1u);
}

}  // namespace
