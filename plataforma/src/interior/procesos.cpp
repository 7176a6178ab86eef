// Procesos simulados: el proceso en curso, sus globales propias, el turno entre hilos y el
// final de un proceso, que se lleva todo lo suyo.
#include "procesos.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "estado_mundo.h"

namespace plataforma {
namespace interno {

namespace {
Proceso* actual = nullptr;
EstadoMundo* elMundo = nullptr;
}  // namespace

Proceso* procesoActual() {
  return actual;
}

void fijarProcesoActual(Proceso* p) {
  actual = p;
  ranurasActuales = p != nullptr ? &p->ranuras : nullptr;
}

Proceso& procesoActualOAbortar(const char* servicio) {
  if (actual == nullptr) {
    std::fprintf(stderr, "plataforma: %s llamado fuera de un proceso del mundo\n", servicio);
    std::abort();
  }
  return *actual;
}

EnProceso::EnProceso(Proceso* p) : previo_(actual) {
  fijarProcesoActual(p);
}
EnProceso::~EnProceso() {
  fijarProcesoActual(previo_);
}

EstadoMundo& mundo() {
  if (elMundo == nullptr) {
    std::fprintf(stderr, "plataforma: no hay ningún mundo simulado en marcha\n");
    std::abort();
  }
  return *elMundo;
}
EstadoMundo* mundoSiHay() {
  return elMundo;
}
void fijarMundo(EstadoMundo* m) {
  elMundo = m;
}

Proceso::Proceso(int pid_, unsigned uid_, std::string nombre_,
                 const std::filesystem::path& carpetaPrefs, const std::string& idHost)
    : pid(pid_), uid(uid_), nombre(std::move(nombre_)), preferencias(carpetaPrefs, idHost) {}

Proceso* EstadoMundo::buscar(int pid) const {
  for (const auto& p : procesos) {
    if (p->pid == pid && p->vivo) return p.get();
  }
  return nullptr;
}

void EstadoMundo::anotar(std::string clase, std::string texto) {
  if (!diarioLeido()) return;
  sim::Anotacion a{agenda.ahora(), std::move(clase), std::move(texto)};
  if (alAnotar) alAnotar(a);
  if (opciones.historial) diario.push_back(std::move(a));
}

std::string nombreYPid(const Proceso& p) {
  return p.nombre + "[" + std::to_string(p.pid) + "]";
}

Proceso& procesoNuevo(EstadoMundo& m, const std::string& nombre) {
  auto p =
      std::make_unique<Proceso>(m.siguientePid++, m.opciones.uid, nombre, m.carpetaPrefs, m.idHost);
  Proceso& ref = *p;
  m.procesos.push_back(std::move(p));
  m.anotar("proceso", nombreYPid(ref) + " empieza");
  return ref;
}

namespace {

// El hilo del programa corre; quien llama espera a que lo devuelva.
void darTurno(Hilo& h) {
  Proceso* previo = procesoActual();
  {
    std::unique_lock l(h.m);
    h.turnoDelPrograma = true;
    h.cv.notify_all();
    h.cv.wait(l, [&] { return !h.turnoDelPrograma; });
  }
  fijarProcesoActual(previo);
}

void devolverTurno(Hilo& h) {
  std::lock_guard l(h.m);
  h.turnoDelPrograma = false;
  h.cv.notify_all();
}

void esperarTurno(Hilo& h, Proceso& p) {
  std::unique_lock l(h.m);
  h.cv.wait(l, [&] { return h.turnoDelPrograma; });
  fijarProcesoActual(&p);
}

void soltarRanuras(Proceso& p) {
  // Al revés de su creación, como las globales de un programa al salir.
  auto& v = p.ranuras.ranuras;
  for (auto it = v.rbegin(); it != v.rend(); ++it) {
    if (it->dato != nullptr) it->destruir(it->dato);
    *it = Ranura{};
  }
  v.clear();
}

// Dentro de un catch: lo que dice la excepción en curso.
std::string queDice() {
  try {
    throw;
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return {};
  }
}

std::string comoTermino(const Proceso& p, std::optional<int> senal) {
  if (p.excepcion) {
    return " por una excepción" + (p.excepcion->empty() ? "" : ": " + *p.excepcion);
  }
  if (senal) return " por la señal " + std::to_string(*senal);
  return " con salida " + std::to_string(p.salida);
}

}  // namespace

void arrancarHilo(Proceso& p, int (*entrada)(int, char**)) {
  p.hilo = std::make_unique<Hilo>();
  Hilo& h = *p.hilo;
  h.hilo = std::thread([&p, &h, entrada] {
    esperarTurno(h, p);
    std::string nombre = p.nombre;
    char* argv[] = {nombre.data(), nullptr};
    try {
      p.salida = entrada(1, argv);
    } catch (...) {
      // Tras su final (ya terminado por una señal) no hay nada más que contar.
      if (p.vivo) p.excepcion = queDice();
    }
    h.acabado = true;
    devolverTurno(h);
  });
  darTurno(h);
  if (h.acabado) {
    h.hilo.join();
    // Como std::terminate en el sistema: quien lo espere lo ve acabar por SIGABRT.
    mundo().terminar(p, p.excepcion ? std::optional<int>(SIGABRT) : std::nullopt);
  }
}

void terminarPorExcepcion(Proceso& p) {
  if (!p.vivo) return;
  p.excepcion = queDice();
  mundo().terminar(p, SIGABRT);
}

void EstadoMundo::terminar(Proceso& p, std::optional<int> senal) {
  if (!p.vivo) return;
  EnProceso en(&p);
  p.vivo = false;
  p.enBucle = false;
  p.senalFinal = senal;
  if (p.hilo && !p.hilo->acabado) {
    p.hilo->debeTerminar = true;
    darTurno(*p.hilo);
  }
  if (p.hilo && p.hilo->hilo.joinable()) p.hilo->hilo.join();
  for (auto& r : p.relojes) r->invalidar();
  p.relojes.clear();
  p.diferidas.clear();
  desmontarTaps(p);
  p.fuentes.clear();
  std::erase_if(observadores, [&](const Observador& o) { return o.proceso == &p; });
  soltarRanuras(p);
  anotar("proceso", p.nombre + "[" + std::to_string(p.pid) + "] terminado" + comoTermino(p, senal));
  alTerminarProceso(*this, p);
}

void quedarseEnBucle(Proceso& p) {
  Hilo& h = *p.hilo;
  p.enBucle = true;
  devolverTurno(h);
  // Aquí el programa se queda para siempre; sólo vuelve cuando el proceso termina.
  esperarTurno(h, p);
}

}  // namespace interno

}  // namespace plataforma
