// Los procesos del mundo: lo que cada uno tiene (almacén de preferencias, centro de avisos,
// relojes, taps, globales), el hilo en que corre su programa y cuál corre ahora.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "almacen_preferencias.h"
#include "diferidas.h"
#include "planificador.h"
#include "plataforma/avisos.h"
#include "plataforma/bucle.h"
#include "plataforma/eventos.h"
#include "plataforma/por_proceso.h"
#include "plataforma/registro.h"
#include "plataforma/ui.h"

namespace plataforma::interno {

class Proceso;

class RelojImpl final : public Agendable {
 public:
  RelojImpl(Proceso* dueno, Tiempo fecha, Tiempo intervalo, AlDisparar f, void* info)
      : dueno_(dueno), proxima_(fecha), intervalo_(intervalo), alDisparar_(f), info_(info) {}
  ~RelojImpl() override;
  void disparar() override;
  void agregado();
  void ponerProxima(Tiempo t);
  void invalidar();
  Tiempo proxima() const { return proxima_; }
  Tiempo intervalo() const { return intervalo_; }
  bool valido() const { return valido_; }
  Proceso* proceso() const { return dueno_; }
  const void* dueno() const override { return dueno_; }
  std::weak_ptr<RelojImpl> yo;

 private:
  Proceso* dueno_;
  Tiempo proxima_;
  Tiempo intervalo_;
  AlDisparar alDisparar_;
  void* info_;
  bool valido_ = true;
  bool enBucle_ = false;
  std::uint64_t cambios_ = 0;
};

class TapImpl {
 public:
  Proceso* dueno = nullptr;
  std::uint64_t mascara = 0;
  AlPasar alPasar = nullptr;
  void* usuario = nullptr;
  bool habilitado = false;
  bool enBucle = false;  // su fuente está en el bucle del dueño
  bool valido = true;
  int numero = 0;
};

class FuenteImpl {
 public:
  std::weak_ptr<TapImpl> tap;
};

class CentroProceso final : public CentroAvisos {
 public:
  explicit CentroProceso(Proceso* p) : proceso(p) {}
  Proceso* proceso;
};

// El traspaso del turno entre el hilo del mundo y el hilo de un programa: sólo uno corre.
struct Hilo {
  std::mutex m;
  std::condition_variable cv;
  bool turnoDelPrograma = false;
  bool debeTerminar = false;
  bool acabado = false;
  std::thread hilo;
};

class Proceso {
 public:
  Proceso(int pid, unsigned uid, std::string nombre, const std::filesystem::path& carpetaPrefs,
          const std::string& idHost);

  int pid;
  unsigned uid;
  std::string nombre;
  bool vivo = true;
  bool enBucle = false;  // sus llamadas de vuelta pueden correr
  int salida = 0;
  std::optional<int> senalFinal;
  std::optional<std::string> excepcion;  // lo que dijo la que se le escapó y lo terminó

  AlmacenPreferencias preferencias;
  CentroProceso centro{this};
  RanurasProceso ranuras;
  std::vector<std::shared_ptr<RelojImpl>> relojes;
  std::vector<std::shared_ptr<TapImpl>> taps;
  std::vector<std::shared_ptr<FuenteImpl>> fuentes;
  Diferidas diferidas;
  std::optional<std::string> identidad;
  int opcionesRegistro = 0;
  int facilidad = facilidadUsuario;
  std::unique_ptr<Hilo> hilo;
  std::string paquete;  // el que cargó (su rutaPaqueteCargado); vacío si ninguno
};

// Pone un proceso como el que corre mientras vive el objeto y restaura el anterior al salir.
class EnProceso {
 public:
  explicit EnProceso(Proceso* p);
  ~EnProceso();
  EnProceso(const EnProceso&) = delete;
  EnProceso& operator=(const EnProceso&) = delete;

 private:
  Proceso* previo_;
};

struct EstadoMundo;

// Un proceso nuevo del usuario, aún sin programa ni bucle.
Proceso& procesoNuevo(EstadoMundo& m, const std::string& nombre);
std::string nombreYPid(const Proceso& p);

void arrancarHilo(Proceso& p, int (*entrada)(int, char**));
// En el hilo del programa: el proceso entra en su bucle y devuelve el turno al mundo hasta que
// termina.
void quedarseEnBucle(Proceso& p);
// Sólo dentro de un catch: la excepción en curso se le escapó al programa del proceso, que
// termina por ella (no el mundo).
void terminarPorExcepcion(Proceso& p);

// Una llamada de vuelta de un programa (reloj, tap, aviso) en el hilo del mundo, dentro de su
// proceso. Si se le escapa una excepción, el programa ha fallado: termina su proceso y responde
// false. Sin excepción no cuesta nada más que la llamada.
template <class F>
bool llamarPrograma(Proceso& p, F&& f) {
  try {
    EnProceso en(&p);
    f();
    return true;
  } catch (...) {
    terminarPorExcepcion(p);
    return false;
  }
}
Proceso* procesoActual();
Proceso& procesoActualOAbortar(const char* servicio);
void fijarProcesoActual(Proceso* p);

}  // namespace plataforma::interno
