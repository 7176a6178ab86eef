// El interior del mundo simulado: procesos, agenda, servidor de ventanas y lo que se anota.
// Sólo lo incluyen las fuentes de la plataforma.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "almacen_preferencias.h"
#include "mundo/mundo.h"
#include "planificador.h"
#include "plataforma/avisos.h"
#include "plataforma/bucle.h"
#include "plataforma/eventos.h"
#include "plataforma/por_proceso.h"
#include "plataforma/registro.h"
#include "plataforma/ui.h"

namespace plataforma {

// El registro de un evento: todos los campos enteros en línea, sin memoria aparte.
class Evento {
 public:
  TipoEvento tipo = tipoNulo;
  BanderasEvento banderas = 0;
  Punto ubicacion;
  std::array<std::int64_t, numeroDeCampos> campos{};
  // Sólo del mundo: un evento del hardware toma la posición del cursor al entrar en la cadena,
  // después de los que van delante; si es un movimiento, mueve antes el cursor.
  bool deHardware = false;
  bool mueveCursor = false;
};

namespace interno {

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
  Proceso* dueno() const { return dueno_; }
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

struct Observador {
  Proceso* proceso;
  void* observador;
  AlAviso alAviso;
  std::string nombre;
  std::uint64_t id;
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

// Una llamada diferida del bucle principal (ui::llamarDespues), cancelable.
struct Diferida {
  ui::Objeto* objetivo;
  ui::Selector selector;
  ui::Objeto* arg;
  Reloj reloj;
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
  std::vector<std::shared_ptr<Diferida>> diferidas;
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

// El servidor de ventanas: la cadena de taps de la sesión, la cola de eventos y el cursor.
class BombaEventos final : public Agendable {
 public:
  void disparar() override;
};

struct ServidorVentanas {
  std::vector<std::shared_ptr<TapImpl>> taps;  // el primero recibe antes
  std::vector<Evento*> cola;                   // anillo de eventos pendientes
  std::size_t cabeza = 0, cuenta = 0;
  BombaEventos bomba;
  Punto cursor{400, 300};
  double intervaloSupresion = 0.25;
  bool accesibilidad = true;
  int siguienteTap = 1;
  int fallosPendientes = 0;     // creaciones de eventos que fallarán, para probar los fallos
  std::vector<Evento*> libres;  // eventos sueltos, listos para reutilizar
  std::vector<Rect> pantallas{Rect{{0, 0}, {1440, 900}}};  // la primera es la principal
  std::vector<sim::Salto> saltos;
};

using ConexionHidAbierta = std::uint32_t;

// Lo que hay alrededor: el Dock, la apertura de aplicaciones y el sistema HID.
struct SistemaAlrededor {
  bool funcionDock = true;
  std::uint64_t busquedasFunciones = 0;
  std::vector<sim::AvisoDock> avisosDock;
  std::vector<sim::AplicacionAbierta> abiertas;
  bool hidSeAbre = true;
  int hidRespuesta = 0;
  ConexionHidAbierta conexiones = 0;
  std::vector<sim::AceleracionPuesta> aceleraciones;
  std::deque<std::optional<std::string>> respuestasPanelAbrir;  // vacío: cancelar
  std::vector<sim::PanelAbrirVisto> panelesAbrir;
};

struct EstadoLaunchd;  // launchd.cpp

struct EstadoMundo {
  sim::Opciones opciones;
  Planificador agenda;
  std::vector<std::unique_ptr<Proceso>> procesos;
  int siguientePid = 200;
  ServidorVentanas ventanas;
  SistemaAlrededor alrededor;
  std::vector<Observador> observadores;
  std::uint64_t siguienteObservador = 1;
  std::vector<sim::LineaRegistro> registro;
  std::vector<sim::AvisoVisto> avisos;
  std::vector<sim::EventoVisto> entregados;
  std::vector<sim::Anotacion> diario;
  std::filesystem::path raiz, home, carpetaPrefs;
  std::string idHost = "0017f2a1b2c3";
  // Programas por ruta (una entrada nula en /bin/launchctl es el launchctl propio), paquetes,
  // tareas, señales y el espacio de trabajo: paquetes.cpp, archivos.cpp y launchd.cpp.
  std::map<std::string, int (*)(int, char**)> programas{{"/bin/launchctl", nullptr}};
  std::map<std::string, void*> modulos;  // los cargados del disco, por ruta (modulos.cpp)
  std::string rutaPanel;
  bool fallaListaProcesos = false;
  std::vector<sim::TareaVista> tareas;
  std::vector<sim::SenalVista> senales;
  std::vector<std::string> lanzadas;
  std::shared_ptr<EstadoLaunchd> launchd;

  Proceso* buscar(int pid) const;
  void anotar(std::string clase, std::string texto);
  void terminar(Proceso& p, std::optional<int> senal);
};

// El mundo que existe ahora; los servicios abortan con un mensaje claro si no hay ninguno.
EstadoMundo& mundo();
EstadoMundo* mundoSiHay();
void fijarMundo(EstadoMundo* m);

Evento* eventoNuevo();
// Para las creaciones que piden los programas: puede fallar a propósito (nulo).
Evento* eventoPedido();
void soltarEvento(Evento* e);
void encolarEvento(const Evento& e);
void pasarPorTaps(Evento* e);
void desmontarTaps(Proceso& p);
void avisarTapsDesactivados(TipoEvento aviso);
bool contiene(const Rect& r, Punto p);
Punto dentroDePantallas(Punto desde, Punto hacia);
void arrancarHilo(Proceso& p, int (*entrada)(int, char**));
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
// Lo llama terminar al final: launchd vuelve a arrancar un trabajo que debe seguir vivo.
void alTerminarProceso(EstadoMundo& m, Proceso& p);

Proceso* procesoActual();
Proceso& procesoActualOAbortar(const char* servicio);
void fijarProcesoActual(Proceso* p);

}  // namespace interno
}  // namespace plataforma
