// Los mandos del mundo simulado sobre su estado interno.
#include "mundo/mundo.h"

#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "interior/estado_mundo.h"
#include "interior/launchd.h"
#include "interior/modulos.h"

namespace sim {

using plataforma::interno::EstadoMundo;
using plataforma::interno::Proceso;

struct Mundo::Estado : EstadoMundo {};

namespace {

// Sin una carpeta temporal donde crear su raíz no hay mundo: quien lo crea recibe el porqué en
// una línea (TMPDIR que no existe, que no se deja escribir o que no cabe en una ruta).
std::filesystem::path crearRaiz() {
  // Error codes are used instead of exceptions so that both failures, no temporary folder and no
  // new folder in it, end in the same one-line message below.
  std::error_code ec;
  const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  std::string plantilla = ec ? std::string() : (base / "vadrilo-mundo-XXXXXX").string();
  // mkdtemp writes the final name over the XXXXXX in place, so plantilla is already the path of
  // the new folder.
  if (!ec && mkdtemp(plantilla.data()) != nullptr) return plantilla;
  // errno is read before getenv and the string building that follow, which could change it.
  const std::string razon = ec ? ec.message() : std::strerror(errno);
  const char* tmpdir = std::getenv("TMPDIR");
  std::string donde = tmpdir != nullptr ? tmpdir : base.string();
  constexpr std::size_t mostrados = 120;  // una ruta enorme no ha de llenar la línea
  if (donde.size() > mostrados) donde = donde.substr(0, mostrados) + "…";
  throw std::runtime_error("no se puede crear la carpeta del mundo simulado en «" + donde + "»" +
                           (tmpdir != nullptr ? " (TMPDIR)" : "") + ": " + razon);
}

}  // namespace

// The order matters: the check for another world comes before anything is created on disk, the
// folders exist before the state is registered with fijarMundo, and the system applications are
// installed once the world can be found.
Mundo::Mundo(Opciones opciones) : estado_(std::make_unique<Estado>()) {
  if (plataforma::interno::mundoSiHay() != nullptr) {
    std::fprintf(stderr, "vadrilo: sólo puede haber un mundo simulado a la vez\n");
    std::abort();
  }
  estado_->opciones = std::move(opciones);
  // The option is just the starting value; from here on the window server's copy counts, and
  // ponerAccesibilidad changes that one.
  estado_->ventanas.accesibilidad = estado_->opciones.accesibilidad;
  estado_->raiz = crearRaiz();
  estado_->home = estado_->raiz / "Users" / estado_->opciones.usuario;
  estado_->carpetaPrefs = estado_->home / "Library" / "Preferences";
  std::filesystem::create_directories(estado_->carpetaPrefs);
  plataforma::interno::fijarMundo(estado_.get());
  // Quien vigila los archivos de preferencias sólo los lee cuando algún almacén los tocó.
  plataforma::interno::alCambiarArchivoDePreferencias = [] {
    // It looks up the current world at each call instead of capturing one, so a change noticed
    // without a world does nothing.
    if (EstadoMundo* m = plataforma::interno::mundoSiHay()) ++m->cambiosEnPreferencias;
  };
  plataforma::interno::instalarAplicacionesDelSistema(*estado_);
}

// Teardown goes from what runs code to what holds it: processes end, the agenda is drained, the
// free events are deleted and then the modules are unloaded. The world stays registered through
// those steps because code run by them may still ask for it; unregistering it lets another Mundo
// be created.
Mundo::~Mundo() {
  EstadoMundo& m = *estado_;
  m.agenda.ponerTrasDisparo(nullptr);  // quien vigilaba puede no existir ya
  m.agenda.desbloquearTodos();
  // The list is walked backwards, so the last processes in it end first.
  for (auto it = m.procesos.rbegin(); it != m.procesos.rend(); ++it) m.terminar(**it, 15);
  // Lo que quede en la agenda ya no tiene destino: se dispara en vacío y muere con el mundo.
  while (m.agenda.pendientes() > 0) m.agenda.correrUno(1e300);
  for (auto* e : m.ventanas.libres) delete e;
  m.ventanas.libres.clear();
  // Ya no queda proceso ni panel que corra su código.
  plataforma::interno::descargarModulos(m);
  plataforma::interno::alCambiarArchivoDePreferencias = nullptr;
  plataforma::interno::fijarMundo(nullptr);
  if (!m.opciones.conservarRaiz) {
    // The error code keeps a folder that cannot be removed from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(m.raiz, ec);
  }
}

double Mundo::ahora() const {
  return estado_->agenda.ahora();
}
// Relative to the simulated clock: at 2.0, avanzar(0.5) runs the agenda up to 2.5.
void Mundo::avanzar(double segundos) {
  avanzarHasta(ahora() + segundos);
}
void Mundo::avanzarHasta(double tiempo) {
  estado_->agenda.correrHasta(tiempo);
}
// Runs what is due at the present instant, with no later time as the limit.
void Mundo::asentar() {
  estado_->agenda.correrHasta(ahora());
}
std::uint64_t Mundo::disparos() const {
  return estado_->agenda.disparos();
}
std::optional<double> Mundo::proximaFecha() const {
  return estado_->agenda.proximaFecha();
}
// There is a single observer, so a new one replaces the previous. The destructor removes it before
// ending the processes.
void Mundo::trasCadaPaso(std::function<void()> f) {
  estado_->agenda.ponerTrasDisparo(std::move(f));
}

int Mundo::iniciar(const std::string& nombre, Entrada entrada) {
  Proceso& p = procesoNuevo(*estado_, nombre);
  // The pid is copied before the thread starts, so nothing is read from p afterwards.
  int pid = p.pid;
  plataforma::interno::arrancarHilo(p, entrada);
  return pid;
}

// Creates a process without a program or a thread: it counts as being in its loop from the start,
// and its code enters through en. Anfitrion gets its process this way.
int Mundo::crearProceso(const std::string& nombre) {
  Proceso& p = procesoNuevo(*estado_, nombre);
  p.enBucle = true;
  return p.pid;
}

// An unknown pid is an error of the caller and aborts, unlike the queries below, which answer with
// empty results.
void Mundo::en(int pid, const std::function<void()>& f) {
  Proceso* p = estado_->buscar(pid);
  if (p == nullptr) {
    std::fprintf(stderr, "vadrilo: el proceso %d no existe\n", pid);
    std::abort();
  }
  // The guard needs a name: it has to live until f returns, and it is also undone if f throws.
  plataforma::interno::EnProceso en(p);
  f();
}

void Mundo::senal(int pid, int numero) {
  // Como cualquier otra: anotada y con su efecto (ningún programa nuestro tiene manejadores).
  plataforma::interno::enviarSenal(*estado_, 0, pid, numero);
}

bool Mundo::vivo(int pid) const {
  return estado_->buscar(pid) != nullptr;
}

// The list can still hold processes that have ended, so vivo is checked as well as the name.
// Several processes may share one name, and their pids come in list order.
std::vector<int> Mundo::pids(const std::string& nombre) const {
  std::vector<int> r;
  for (const auto& p : estado_->procesos) {
    if (p->vivo && p->nombre == nombre) r.push_back(p->pid);
  }
  return r;
}

void Mundo::ponerAccesibilidad(bool si) {
  estado_->ventanas.accesibilidad = si;
  estado_->anotar("sistema", si ? "acceso para dispositivos de ayuda activado"
                                : "acceso para dispositivos de ayuda desactivado");
}

// A notice other than the timeout one is written in the diary as caused by user input.
void Mundo::desactivarTaps(TipoEvento aviso) {
  estado_->anotar("sistema", aviso == plataforma::tipoTapDesactivadoPorTiempo
                                 ? "el sistema desactiva los taps (tiempo agotado)"
                                 : "el sistema desactiva los taps (entrada del usuario)");
  plataforma::interno::avisarTapsDesactivados(aviso);
}

// The result keeps the order of the chain, so the first tap listed receives events first. Taps no
// longer valid are skipped; disabled ones are listed with their state.
std::vector<InfoTap> Mundo::taps() const {
  std::vector<InfoTap> r;
  for (const auto& t : estado_->ventanas.taps) {
    if (t->valido) r.push_back(InfoTap{t->dueno->pid, t->habilitado, t->enBucle});
  }
  return r;
}

namespace {
// Un evento del hardware que entra en la cadena a su hora; el servidor de ventanas lo completa
// al entrar, después de los que van delante (su posición, sus banderas, su tipo de arrastre).
// El registro sale ya del almacén del servidor y entra en la cola tal cual: ni se copia ni se
// pone a cero dos veces.
class Inyeccion final : public plataforma::interno::Agendable {
 public:
  // Absent flags and flags equal to 0 are different things: both store 0, but only the second sets
  // banderasPropias, which marks the value as the caller's own.
  explicit Inyeccion(TipoEvento tipo, Mundo::Banderas banderas = {})
      : e_(plataforma::interno::eventoNuevo()) {
    e_->tipo = tipo;
    e_->banderas = banderas.value_or(0);
    e_->banderasPropias = banderas.has_value();
    e_->deHardware = e_->tomaCursor = true;
  }
  // After disparar, e_ is null and this still runs, so soltarEvento has to accept null.
  ~Inyeccion() override { plataforma::interno::soltarEvento(e_); }
  plataforma::Evento& evento() { return *e_; }
  Inyeccion& con(CampoEvento c, std::int64_t v) {
    // A field number at or past numeroDeCampos is dropped without notice, which keeps the write
    // inside the array. Setting the same field twice keeps the last value.
    if (c < plataforma::numeroDeCampos) e_->campos[c] = v;
    return *this;
  }
  void agendar(EstadoMundo& m, double tiempo);
  void disparar() override {
    // The object owns itself from its scheduling on: it has to be created with new, and it is
    // deleted here when disparar ends. Nobody may use it after it fires.
    std::unique_ptr<Inyeccion> yo(this);
    // exchange leaves e_ null, so the destructor does not release a record that now belongs to the
    // queue.
    plataforma::interno::encolarPropio(std::exchange(e_, nullptr));
  }

 private:
  plataforma::Evento* e_;
};

// Un dispositivo que manda deltas enormes satura sus otros campos en vez de desbordar.
std::int64_t porSaturado(std::int64_t a, std::int64_t b) {
  // A product that fits is returned exactly. On overflow the signs decide the end: the largest
  // value times 65536 stays at the maximum, and the smallest times 65536 stays at the minimum.
  // Zero cannot overflow, so its sign does not matter.
  std::int64_t r;
  if (!__builtin_mul_overflow(a, b, &r)) return r;
  return (a < 0) != (b < 0) ? std::numeric_limits<std::int64_t>::min()
                            : std::numeric_limits<std::int64_t>::max();
}

// Las líneas de la rueda en coma fija (16.16) y en píxeles, a lo que el sistema cuenta por
// línea (sim::pixelesPorLinea); un evento de píxeles lleva en sus líneas lo mismo a esa razón.
constexpr std::int64_t unoEnComaFija = 65536;

}  // namespace

// The agenda receives a reference to this object, which must therefore stay alive until it fires.
void Inyeccion::agendar(EstadoMundo& m, double tiempo) {
  m.agenda.agendar(*this, tiempo);
}

void Mundo::inyectar(double tiempo, TipoEvento tipo,
                     std::initializer_list<std::pair<CampoEvento, std::int64_t>> campos,
                     Banderas banderas) {
  auto* a = new Inyeccion(tipo, banderas);
  for (auto [c, v] : campos) a->con(c, v);
  a->agendar(*estado_, tiempo);
}

// Does the same as inyectar, with a list built at run time and an optional fixed position.
void Mundo::inyectarEvento(double tiempo, TipoEvento tipo,
                           const std::vector<std::pair<CampoEvento, std::int64_t>>& campos,
                           Banderas banderas, std::optional<Punto> ubicacion) {
  auto* a = new Inyeccion(tipo, banderas);
  if (ubicacion) {
    a->evento().ubicacion = *ubicacion;
    // With tomaCursor cleared, the given point stands instead of the cursor's position when the
    // event enters the queue.
    a->evento().tomaCursor = false;
  }
  for (auto [c, v] : campos) a->con(c, v);
  a->agendar(*estado_, tiempo);
}

void Mundo::inyectarBoton(double tiempo, int boton, bool abajo, Banderas banderas) {
  // A button outside 0 to botonesDelRaton - 1 is ignored and nothing is scheduled.
  if (boton < 0 || boton >= botonesDelRaton) return;
  const auto tipos = plataforma::interno::tiposDeBoton(boton);
  auto* a = new Inyeccion(abajo ? tipos.bajar : tipos.soltar, banderas);
  a->con(plataforma::campoNumeroBoton, boton).agendar(*estado_, tiempo);
}

// The flags are passed as a present value, so even 0 counts as the event's own: that is how
// releasing the last modifier is expressed.
void Mundo::inyectarModificadores(double tiempo, BanderasEvento banderas) {
  (new Inyeccion(plataforma::tipoBanderasCambiadas, banderas))->agendar(*estado_, tiempo);
}

// Takes whole lines, dv vertical and dh horizontal, and fills the three measures so that they
// agree. A dv of 2 gives 2 lines, 131072 in fixed point and twice pixelesPorLinea in pixels.
void Mundo::inyectarRueda(double tiempo, std::int64_t dv, std::int64_t dh, Banderas banderas,
                          bool continua) {
  using namespace plataforma;
  auto* a = new Inyeccion(tipoRueda, banderas);
  a->con(campoRuedaDelta1, dv)
      .con(campoRuedaDelta2, dh)
      .con(campoRuedaFijo1, porSaturado(dv, unoEnComaFija))
      .con(campoRuedaFijo2, porSaturado(dh, unoEnComaFija))
      .con(campoRuedaPuntos1, porSaturado(dv, pixelesPorLinea))
      .con(campoRuedaPuntos2, porSaturado(dh, pixelesPorLinea))
      .con(campoRuedaContinua, continua ? 1 : 0)
      .agendar(*estado_, tiempo);
}

void Mundo::inyectarRuedaEnPixeles(double tiempo, std::int64_t pv, std::int64_t ph,
                                   Banderas banderas) {
  using namespace plataforma;
  auto* a = new Inyeccion(tipoRueda, banderas);
  // Integer division truncates toward zero, so less than a line of pixels gives 0 lines, in either
  // direction.
  a->con(campoRuedaDelta1, pv / pixelesPorLinea)
      .con(campoRuedaDelta2, ph / pixelesPorLinea)
      .con(campoRuedaFijo1, porSaturado(pv, unoEnComaFija) / pixelesPorLinea)
      .con(campoRuedaFijo2, porSaturado(ph, unoEnComaFija) / pixelesPorLinea)
      .con(campoRuedaPuntos1, pv)
      .con(campoRuedaPuntos2, ph)
      .con(campoRuedaContinua, 1)
      .agendar(*estado_, tiempo);
}

void Mundo::inyectarMovimiento(double tiempo, std::int64_t dx, std::int64_t dy) {
  auto* a = new Inyeccion(plataforma::tipoMovido);
  // Both marks are set because a plain movement leaves its type to be settled on entry, when the
  // pressed buttons are known. inyectarArrastre sets just mueveCursor, since its type already
  // comes from the button.
  a->evento().mueveCursor = a->evento().tipoDelRaton = true;
  a->con(plataforma::campoDeltaX, dx).con(plataforma::campoDeltaY, dy).agendar(*estado_, tiempo);
}

// The button is taken from the caller without consulting botonesPulsados, so a drag can be
// injected with no press before it.
void Mundo::inyectarArrastre(double tiempo, int boton, std::int64_t dx, std::int64_t dy) {
  auto* a = new Inyeccion(plataforma::interno::tiposDeBoton(boton).arrastrar);
  a->evento().mueveCursor = true;
  a->con(plataforma::campoDeltaX, dx)
      .con(plataforma::campoDeltaY, dy)
      .con(plataforma::campoNumeroBoton, boton)
      .agendar(*estado_, tiempo);
}

std::uint32_t Mundo::botonesPulsados() const {
  return estado_->ventanas.botonesPulsados;
}

BanderasEvento Mundo::modificadoresPulsados() const {
  return estado_->ventanas.modificadores;
}

void Mundo::alAbrirPanel(PreguntaPanelAbrir f) {
  estado_->alrededor.preguntaPanelAbrir = std::move(f);
}

// Answers pile up in the order of the calls; preparing one does not replace those already waiting.
void Mundo::prepararPanelAbrir(std::optional<std::string> ruta, double esperaS) {
  estado_->alrededor.respuestasPanelAbrir.push_back({std::move(ruta), esperaS});
}
const std::vector<PanelAbrirVisto>& Mundo::panelesAbrir() const {
  return estado_->alrededor.panelesAbrir;
}

void Mundo::ponerFuncionDock(bool existe) {
  estado_->alrededor.funcionDock = existe;
}
const std::vector<AvisoDock>& Mundo::avisosDock() const {
  return estado_->alrededor.avisosDock;
}
std::uint64_t Mundo::busquedasDeFunciones() const {
  return estado_->alrededor.busquedasFunciones;
}
const std::vector<AplicacionAbierta>& Mundo::aplicacionesAbiertas() const {
  return estado_->alrededor.abiertas;
}

// An empty list is ignored, so there is still a first screen to act as the main one. The cursor is
// not moved by the change.
void Mundo::ponerPantallas(std::vector<plataforma::Rect> pantallas) {
  if (!pantallas.empty()) estado_->ventanas.pantallas = std::move(pantallas);
}
const std::vector<Salto>& Mundo::saltos() const {
  return estado_->ventanas.saltos;
}

void Mundo::ponerHid(bool seAbre, int respuesta) {
  estado_->alrededor.hidSeAbre = seAbre;
  estado_->alrededor.hidRespuesta = respuesta;
}
const std::vector<AceleracionPuesta>& Mundo::aceleraciones() const {
  return estado_->alrededor.aceleraciones;
}

// Sets the count of creations still to fail rather than adding to it; 0 cancels the failures left.
void Mundo::fallarCreaciones(int n) {
  estado_->ventanas.fallosPendientes = n;
}

// An unknown pid gives an empty list, and timers no longer valid are left out.
std::vector<InfoReloj> Mundo::relojes(int pid) const {
  std::vector<InfoReloj> r;
  if (Proceso* p = estado_->buscar(pid)) {
    for (const auto& reloj : p->relojes) {
      if (reloj->valido()) r.push_back(InfoReloj{reloj->proxima(), reloj->intervalo()});
    }
  }
  return r;
}

Punto Mundo::cursor() const {
  return estado_->ventanas.cursor;
}
// Writes the position directly: no event is queued, and the point is not confined to the screens.
void Mundo::moverCursor(Punto p) {
  estado_->ventanas.cursor = p;
}
// This is the live list, not a copy: it grows as the world runs, and olvidarAnotaciones empties it
// under whoever holds the reference.
const std::vector<EventoVisto>& Mundo::entregados() const {
  return estado_->entregados;
}
double Mundo::intervaloSupresion() const {
  return estado_->ventanas.intervaloSupresion;
}
double Mundo::tiempoEnTaps() const {
  return estado_->ventanas.segundosEnTaps;
}

// Returns a copy with the lines of one process, so it survives olvidarAnotaciones, unlike the
// reference from registroCompleto.
std::vector<LineaRegistro> Mundo::registro(int pid) const {
  std::vector<LineaRegistro> r;
  std::copy_if(estado_->registro.begin(), estado_->registro.end(), std::back_inserter(r),
               [&](const LineaRegistro& l) { return l.pid == pid; });
  return r;
}

const std::vector<LineaRegistro>& Mundo::registroCompleto() const {
  return estado_->registro;
}
const std::vector<AvisoVisto>& Mundo::avisos() const {
  return estado_->avisos;
}
const std::vector<Anotacion>& Mundo::diario() const {
  return estado_->diario;
}

void Mundo::alEntregar(std::function<void(const Entrega&)> f) {
  estado_->alEntregar = std::move(f);
}

void Mundo::alAnotar(std::function<void(const Anotacion&)> f) {
  estado_->alAnotar = std::move(f);
}

// Clears what has been recorded and leaves the simulation as it was: processes, agenda, clock and
// configured failures stay. The open panels seen, the function searches and the count of
// preference changes are also kept, so a test has to compare those before and after.
void Mundo::olvidarAnotaciones() {
  estado_->tareas.clear();
  estado_->senales.clear();
  estado_->lanzadas.clear();
  estado_->registro.clear();
  estado_->avisos.clear();
  estado_->entregados.clear();
  estado_->diario.clear();
  estado_->ventanas.saltos.clear();
  estado_->alrededor.avisosDock.clear();
  estado_->alrededor.abiertas.clear();
  estado_->alrededor.aceleraciones.clear();
}

// An unknown pid gives four zeros, the same as a process that has not touched its preferences.
Mundo::CuentasPreferencias Mundo::cuentasPreferencias(int pid) const {
  Proceso* p = estado_->buscar(pid);
  if (p == nullptr) return {0, 0, 0, 0};
  const auto& c = p->preferencias.contadores();
  return {c.lecturas, c.escrituras, c.apartados, c.limpiezas};
}

std::uint64_t Mundo::cambiosEnPreferencias() const {
  return estado_->cambiosEnPreferencias;
}

std::filesystem::path Mundo::raiz() const {
  return estado_->raiz;
}
std::filesystem::path Mundo::home() const {
  return estado_->home;
}
std::filesystem::path Mundo::carpetaPreferencias() const {
  return estado_->carpetaPrefs;
}
std::string Mundo::idHost() const {
  return estado_->idHost;
}

// Paquetes, programas, launchd, la sesión del usuario, la Papelera y los fallos a propósito.

std::string Mundo::instalarPanelDesde(const std::filesystem::path& paquete) {
  namespace fs = std::filesystem;
  auto& m = (*estado_);
  // Con su nombre: el mundo no sabe de ningún producto.
  fs::path destino = m.home / "Library" / "PreferencePanes" / paquete.lexically_normal().filename();
  std::error_code ec;
  fs::create_directories(destino.parent_path(), ec);
  // Installing over an earlier copy overwrites files of the same name. The error code is shared
  // with the creation of the parent folder, and if that failed the copy fails too and gives the
  // message.
  fs::copy(paquete, destino, fs::copy_options::recursive | fs::copy_options::overwrite_existing,
           ec);
  if (ec) {
    std::fprintf(stderr, "vadrilo: no se pudo copiar el paquete %s: %s\n", paquete.c_str(),
                 ec.message().c_str());
    std::abort();
  }
  m.rutaPanel = destino.string();
  m.anotar("paquete", "instalado " + plataforma::interno::rutaLegible(m, m.rutaPanel));
  return m.rutaPanel;
}

// Returns 0 when the program does not start, with the reason in the diary; otherwise the new pid.
int Mundo::arrancar(const std::string& rutaEjecutable) {
  auto& m = (*estado_);
  std::string motivo;
  plataforma::interno::Proceso* p =
      plataforma::interno::arrancarPrograma(m, rutaEjecutable, {}, &motivo);
  if (p == nullptr) {
    m.anotar("proceso",
             plataforma::interno::nombreDeOrden(rutaEjecutable) + " no arranca: " + motivo);
    return 0;
  }
  return p->pid;
}

std::string Mundo::rutaPanel() const {
  return (*estado_).rutaPanel;
}

// Registering a path again replaces its entry function. Processes already started are not touched
// here, nor by quitarPrograma.
void Mundo::registrarPrograma(const std::string& rutaEjecutable, Entrada entrada) {
  (*estado_).programas.insert_or_assign(rutaEjecutable, entrada);
}

void Mundo::quitarPrograma(const std::string& rutaEjecutable) {
  (*estado_).programas.erase(rutaEjecutable);
}

// Records the bundle in the process and notes it in the diary without loading code; for a panel,
// that is done later by Anfitrion::cargarDelPaquete.
void Mundo::cargarPaquete(int pid, const std::string& ruta) {
  auto& m = (*estado_);
  plataforma::interno::Proceso* p = m.buscar(pid);
  if (p == nullptr) {
    std::fprintf(stderr, "vadrilo: el proceso %d no existe\n", pid);
    std::abort();
  }
  p->paquete = ruta;
  m.anotar("paquete", plataforma::interno::nombreYPid(*p) + " carga " +
                          plataforma::interno::rutaLegible(m, ruta));
}

void Mundo::cerrarSesion() {
  plataforma::interno::cerrarSesionEn((*estado_));
}

void Mundo::iniciarSesion() {
  plataforma::interno::iniciarSesionEn((*estado_));
}

// Asks the registered world instead of estado_; both are the same one, because the constructor
// does not allow a second.
std::vector<Trabajo> Mundo::trabajos() const {
  return plataforma::interno::listarTrabajos(plataforma::interno::mundo());
}

const std::vector<TareaVista>& Mundo::tareas() const {
  return (*estado_).tareas;
}

// Like the three switches after it, it sets a flag that holds until the opposite call and leaves a
// line in the diary, so the failures that follow can be understood when reading it.
void Mundo::fallarListaProcesos(bool falla) {
  (*estado_).fallaListaProcesos = falla;
  (*estado_).anotar("sistema",
                    falla ? "la lista de procesos falla" : "la lista de procesos responde");
}

void Mundo::fallarLaunchctl(bool falla) {
  (*estado_).fallaLaunchctl = falla;
  (*estado_).anotar("sistema",
                    falla ? "/bin/launchctl no se puede lanzar" : "/bin/launchctl vuelve");
}

void Mundo::fallarLanzamientos(bool falla) {
  (*estado_).fallanLanzamientos = falla;
  (*estado_).anotar("sistema", falla ? "el espacio de trabajo no abre aplicaciones"
                                     : "el espacio de trabajo abre aplicaciones");
}

void Mundo::fallarPapelera(bool falla) {
  (*estado_).fallaPapelera = falla;
  (*estado_).anotar("sistema", falla ? "la Papelera no acepta nada" : "la Papelera acepta");
}

const std::vector<SenalVista>& Mundo::senales() const {
  return (*estado_).senales;
}

// Just builds the path; it neither creates the folder nor checks that it exists.
std::filesystem::path Mundo::papelera() const {
  return (*estado_).home / ".Trash";
}

const std::vector<std::string>& Mundo::aplicacionesLanzadas() const {
  return (*estado_).lanzadas;
}

}  // namespace sim
