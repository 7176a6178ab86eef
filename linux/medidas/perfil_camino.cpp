// vadrilo-perfil-camino [TRAMAS]: el camino de una trama por dentro del agente, en esta máquina
// y sin núcleo: lo que las medidas del invitado no separan. Tramas de movimiento (REL_X/REL_Y,
// como las de la carga de 8 kHz) por el ensamblador y el motor de la plataforma de Linux (la
// traducción, la cadena de taps, el emisor y el ritmo) hasta un escritor que sólo cuenta, con:
//
//   sin tap            lo que cuesta la plataforma sola
//   tap que deja pasar una llamada que devuelve el evento sin mirarlo
//   agente             el alPasar del agente con sus ajustes por defecto
//   agente con curva   lo mismo con la curva propia
//
// Da los ns por trama de cada uno (la mejor de cinco tandas); con perf, de dónde salen:
//   perf record -g build-medidas/linux/medidas/vadrilo-perfil-camino && perf report
// Lo que falta aquí para tener la trama entera del agente es lo del núcleo: leer (libevdev, con
// un read por despertar) y escribir (un write por trama) en uinput.
#include <linux/input.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "agent/ajustes.h"
#include "agent/despacho.h"
#include "entrada/entrada.h"
#include "entrada/motor.h"

namespace {

using namespace plataforma;
using namespace plataforma::entrada;

class EscritorQueCuenta final : public Escritor {
 public:
  void escribir(const Marco& m) override { eventos += m.n; }
  std::uint64_t eventos = 0;
};

class EntornoQuieto final : public Entorno {
 public:
  double ahora() override { return 100; }
  void armarRitmo(std::optional<double>) override {}
  void alAcabarLlamada(void (*f)(void*), void* datos) override { f(datos); }
};

Evento* soloPasar(ProxyTap, TipoEvento, Evento* e, void*) {
  return e;
}

input_event ev(std::uint16_t tipo, std::uint16_t codigo, std::int32_t valor) {
  input_event e{};
  e.type = tipo;
  e.code = codigo;
  e.value = valor;
  return e;
}

// ns por trama de `tramas` tramas con ese tap (ninguno si es nulo): la mejor de cinco tandas.
double medir(AlPasar alPasar, long tramas) {
  EscritorQueCuenta escritor;
  EntornoQuieto entorno;
  Motor motor(escritor, entorno, cursorDelProceso());
  if (alPasar != nullptr) {
    auto tap = std::make_shared<interno::TapImpl>();
    tap->mascara = 0x0E4010F8;  // la del agente
    tap->alPasar = alPasar;
    tap->enBucle = true;
    motor.agregarTap(tap, true);
  }
  EstadoRaton estado;
  Ensamblador ensamblador;
  const input_event ida[3] = {ev(EV_REL, REL_X, 3), ev(EV_REL, REL_Y, 2),
                              ev(EV_SYN, SYN_REPORT, 0)};
  const input_event vuelta[3] = {ev(EV_REL, REL_X, -3), ev(EV_REL, REL_Y, -2),
                                 ev(EV_SYN, SYN_REPORT, 0)};
  double mejor = 1e300;
  for (int tanda = 0; tanda < 5; ++tanda) {
    const auto inicio = std::chrono::steady_clock::now();
    for (long i = 0; i < tramas; ++i) {
      for (const input_event& e : (i % 2 == 0 ? ida : vuelta)) {
        if (ensamblador.meter(e)) motor.alMarco(estado, ensamblador.datos(), ensamblador.cuantos());
      }
    }
    const std::chrono::duration<double, std::nano> t = std::chrono::steady_clock::now() - inicio;
    mejor = std::min(mejor, t.count() / static_cast<double>(tramas));
  }
  if (escritor.eventos == 0) std::fprintf(stderr, "no salió nada\n");
  return mejor;
}

}  // namespace

int main(int argc, char** argv) {
  const long tramas = argc > 1 ? std::atol(argv[1]) : 1000000;
  // Los ajustes por defecto: una carpeta de configuración vacía, nada que leer.
  char carpeta[] = "/tmp/vadrilo-perfil.XXXXXX";
  if (::mkdtemp(carpeta) == nullptr) return 1;
  ::setenv("XDG_CONFIG_HOME", carpeta, 1);
  agente::leerAjustes();
  std::printf("%ld tramas de movimiento, ns por trama (la mejor de cinco tandas):\n", tramas);
  std::printf("  sin tap            %7.1f\n", medir(nullptr, tramas));
  std::printf("  tap que deja pasar %7.1f\n", medir(&soloPasar, tramas));
  std::printf("  agente             %7.1f\n", medir(&agente::alPasar, tramas));
  agente::aj->curvaPropia = true;
  std::printf("  agente con curva   %7.1f\n", medir(&agente::alPasar, tramas));
  std::error_code e;
  std::filesystem::remove_all(carpeta, e);
  return 0;
}
