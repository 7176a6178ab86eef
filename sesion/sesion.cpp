/*
 * Runs a script of orders against a simulated world and writes what happens as a timeline. Each
 * order is announced and then acts on a Sesion, which owns the world, the host process that loads
 * the panel, and the output. The world's callbacks write its annotations as they occur and feed
 * the graphs and the observers. After an action or a step of the world, vigilar compares the
 * panel, its sheet and the preference files with what was last seen and notes just the
 * differences. Those callbacks capture the session, so they are set up and taken down in a fixed
 * order.
 */
#include "sesion.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <utility>

#include "agent/nombres.h"
#include "archivos_guion.h"
#include "guion.h"
#include "linea_tiempo.h"
#include "mundo/listas.h"
#include "mundo/svg.h"
#include "plataforma/avisos.h"
#include "plataforma/texto.h"

namespace sesion {

namespace {

// The four numbers of a screen are X, Y, width and height, in that order, narrowed here from
// double to float. medirTaps is left alone: correrOrdenes decides it.
Config configDe(const Guion::Config& g) {
  Config c;
  c.sistema = g.tiger ? sim::Sistema::tiger : sim::Sistema::leopard;
  c.acceso = g.acceso;
  for (const auto& p : g.pantallas) {
    c.pantallas.push_back(plataforma::Rect{{float(p[0]), float(p[1])}, {float(p[2]), float(p[3])}});
  }
  return c;
}

}  // namespace

namespace {

// Las órdenes, una tras otra según llegan, hasta la que acaba después de hastaS.
template <class Siguiente>
void correrOrdenes(Config config, Siguiente siguiente, std::FILE* salida, bool json,
                   const std::string& svg, double hastaS, double* segundosEnTaps = nullptr) {
  // The session is built even when there is no order at all, so an empty script still starts the
  // world and can still reach the drawing below.
  const Orden* o = siguiente();
  config.medirTaps = segundosEnTaps != nullptr;
  Sesion s(config, salida, json);
  // Reading and running alternate, so an Orden has to stay valid just until the next call to
  // siguiente. With hastaS at 5, an order that ends at 5 runs; one that ends at 5.5 stops the
  // loop, and nothing after it is read.
  for (; o && o->fin <= hastaS; o = siguiente()) {
    s.anunciar(o->linea, o->texto);
    o->hacer(s);
  }
  if (!svg.empty()) s.dibujar(svg);
  if (segundosEnTaps != nullptr) *segundosEnTaps = s.mundo().tiempoEnTaps();
}

}  // namespace

void correr(const Guion& guion, std::FILE* salida, bool json, const std::string& svg,
            double hastaS) {
  std::size_t i = 0;
  auto siguiente = [&]() -> const Orden* {
    return i == guion.ordenes.size() ? nullptr : &guion.ordenes[i++];
  };
  correrOrdenes(configDe(guion.config), siguiente, salida, json, svg, hastaS);
}

std::optional<ErrorGuion> correr(std::istream& guion, std::FILE* salida, bool json,
                                 const std::string& svg, double hastaS, double* segundosEnTaps) {
  LectorGuion lector(guion);
  // La configuración está entera en cuanto llega la primera orden (o al final, si no hay).
  const Orden* primera = lector.siguiente();
  // The first order was already taken from the reader to complete the configuration. The exchange
  // hands it over once and leaves null, so later calls go on to the reader instead of repeating
  // it.
  auto siguiente = [&]() -> const Orden* {
    return primera != nullptr ? std::exchange(primera, nullptr) : lector.siguiente();
  };
  // An error found up to the first order means no session and no output. One found later ends the
  // loop as if the script were over: the orders before it have already run, and the error is
  // returned afterwards.
  if (!lector.error()) {
    correrOrdenes(configDe(lector.config()), siguiente, salida, json, svg, hastaS, segundosEnTaps);
  }
  return lector.error();
}

// The FILE is borrowed: it is not closed here and must stay open for as long as the session
// writes. The length is passed explicitly because a string_view need not end in a zero.
Sesion::Sesion(Config config, std::FILE* salida, bool json)
    : Sesion(
          std::move(config),
          [salida](std::string_view linea) { std::fwrite(linea.data(), 1, linea.size(), salida); },
          json) {}

// The writing callbacks go in before the panel is installed and the editor process is created, so
// that what those steps annotate reaches the timeline. The hook for vigilar goes in last because
// vigilar dereferences anfitrion_. formato_ reads the world's root, so mundo_ has to be
// initialised before it.
Sesion::Sesion(Config config, Salida salida, bool json)
    : mundo_(std::make_unique<sim::Mundo>(sim::Opciones{.sistema = config.sistema,
                                                        .accesibilidad = config.acceso,
                                                        .historial = false,
                                                        .medirTaps = config.medirTaps})),
      salida_(std::move(salida)),
      formato_(mundo_->raiz().string(), json) {
  // La línea de tiempo sale según ocurre y el mundo no guarda nada: la memoria no crece con la
  // sesión.
  mundo_->alAnotar([this](const sim::Anotacion& a) {
    escribir(a.tiempo, a.clase, a.texto);
    for (const auto& [id, f] : observadoresDiario_) f(a);
  });
  mundo_->alEntregar([this](const sim::Entrega& e) {
    // The graphs take the delivery first, so an observer that looks at them already finds it
    // included.
    graficas_.entregado(e);
    for (const auto& [id, f] : observadoresEntregas_) f(e);
  });
  if (!config.pantallas.empty()) mundo_->ponerPantallas(config.pantallas);
  // Como Preferencias del Sistema: el panel sale del paquete instalado, cargado en marcha.
  anfitrion_ =
      std::make_unique<sim::Anfitrion>(*mundo_, mundo_->instalarPanelDesde(VADRILO_PAQUETE));
  editor_ = mundo_->crearProceso("TextEdit");
  mundo_->trasCadaPaso([this] { vigilar(); });
}

Sesion::~Sesion() {
  // Lo que pase al deshacer el mundo ya no es de la sesión.
  mundo_->alAnotar(nullptr);
  // The callbacks capture this, and letting go of the host can still make the world call them;
  // they are emptied first so that nothing is written during the teardown.
  mundo_->alEntregar(nullptr);
  mundo_->trasCadaPaso(nullptr);
  // The host was built on a reference to the world, so it is destroyed while the world still
  // exists.
  anfitrion_.reset();
}

// Both lists draw their numbers from one counter, so a number names a single observer across the
// two: if this returns 1, a following observarDiario returns 2.
int Sesion::observarEntregas(std::function<void(const sim::Entrega&)> f) {
  observadoresEntregas_.emplace_back(++ultimoObservador_, std::move(f));
  return ultimoObservador_;
}

int Sesion::observarDiario(std::function<void(const sim::Anotacion&)> f) {
  observadoresDiario_.emplace_back(++ultimoObservador_, std::move(f));
  return ultimoObservador_;
}

// The caller need not say which list the observer is in, since numbers are not shared between
// them. An unknown number removes nothing.
void Sesion::dejarDeObservar(int observador) {
  std::erase_if(observadoresEntregas_, [&](const auto& o) { return o.first == observador; });
  std::erase_if(observadoresDiario_, [&](const auto& o) { return o.first == observador; });
}

plataforma::ui::PanelPreferencias* Sesion::panel() {
  return anfitrion_->panel();
}

void Sesion::arrancarAgente() {
  mundo_->arrancar(mundo_->rutaPanel() +
                   "/Contents/Resources/VadriloAgent.app/Contents/MacOS/VadriloAgent");
  vigilar();
}

// The process that plays the foreign sender is created at the first notice and reused; a pid of 0
// means it does not exist yet. A missing objeto is passed on as missing, which is not the same as
// an empty one.
void Sesion::avisoAjeno(const std::string& nombre, const std::optional<std::string>& objeto) {
  if (ajeno_ == 0) ajeno_ = mundo_->crearProceso("Script Editor");
  mundo_->en(ajeno_, [&] {
    plataforma::centroDistribuido().publicar(
        nombre, objeto ? std::optional<std::string_view>(*objeto) : std::nullopt);
  });
  vigilar();
}

void Sesion::escribirArchivo(const std::string& ruta, const std::string& bytes) {
  // This write does not go through the stores whose changes the world counts; without the flag,
  // vigilarPreferencias could return early and miss it. It is set even if the write fails, which
  // costs one extra look.
  aManoSinVer_ = true;
  bool bien = archivos::escribir(mundo_->raiz(), rutaEnLaRaiz(ruta), bytes);
  // Noted before vigilar, so the line for the write comes ahead of the preference changes it
  // causes.
  nota("archivo", (bien ? "a mano, escribe ~/" : "a mano, no pudo escribir ~/") + ruta + " (" +
                      std::to_string(bytes.size()) + " bytes)");
  vigilar();
}

void Sesion::borrarArchivo(const std::string& ruta) {
  aManoSinVer_ = true;
  bool borrado = archivos::borrar(mundo_->raiz(), rutaEnLaRaiz(ruta));
  nota("archivo", (borrado ? "a mano, borra ~/" : "a mano, no había ~/") + ruta);
  vigilar();
}

void Sesion::permisosDeCarpeta(const std::string& ruta, bool soloLectura) {
  aManoSinVer_ = true;
  bool bien = archivos::cambiarPermisos(mundo_->raiz(), rutaEnLaRaiz(ruta), soloLectura);
  nota("archivo", std::string(bien ? "a mano, deja ~/" : "a mano, no pudo cambiar ~/") + ruta +
                      (!bien         ? ""
                       : soloLectura ? " de sólo lectura"
                                     : " escribible"));
  vigilar();
}

void Sesion::verArchivo(const std::string& ruta) {
  std::string bytes;
  archivos::Lectura lectura = archivos::leer(mundo_->raiz(), rutaEnLaRaiz(ruta), bytes);
  std::optional<plataforma::Valor> lista;
  if (lectura == archivos::Lectura::leida) lista = sim::analizarLista(bytes);
  // Null covers a file that was not read, bytes that do not parse and a list whose top level is
  // not a dictionary; the message singles out the absent file alone. The pointer looks into lista,
  // which must outlive it.
  const plataforma::Diccionario* d = lista ? lista->comoDiccionario() : nullptr;
  if (d == nullptr) {
    return nota("archivo", "~/" + ruta +
                               (lectura == archivos::Lectura::ausente
                                    ? ": no existe"
                                    : ": no es una lista de propiedades legible"));
  }
  std::string texto;
  for (const auto& [k, v] : *d) {
    texto += (texto.empty() ? "" : ", ") + k + " = " + plataforma::describir(v);
  }
  nota("archivo", "~/" + ruta + ": " + (texto.empty() ? "vacío" : texto));
}

// Turns a path under the home folder into one relative to the world's root: with root /r and home
// /r/Users/u, "a/b" gives "Users/u/a/b". ruta must be relative, because joining an absolute path
// discards the prefix.
std::string Sesion::rutaEnLaRaiz(const std::string& ruta) const {
  return (mundo_->home().lexically_relative(mundo_->raiz()) / ruta).string();
}

void Sesion::salirDePreferencias() {
  anfitrion_->soltar();
  nota("sesión", "se sale de Preferencias del Sistema: suelta el panel");
  vigilar();
}

namespace {

// At t=10, a timer due at 12.5 that repeats every 0.5 gives "en t=12.500, cada 0.5 s". An interval
// of 0, or of 1e8 and above, is left out.
std::string textoReloj(const sim::InfoReloj& r, double ahora) {
  char texto[96];
  // Un reloj dormido espera 1e9 s: no es una hora que enseñar.
  if (r.proximaFecha - ahora > 1e8) {
    std::snprintf(texto, sizeof texto, "dormido");
  } else {
    std::snprintf(texto, sizeof texto, "en t=%.3f", r.proximaFecha);
  }
  std::string t = texto;
  if (r.intervalo > 0 && r.intervalo < 1e8) {
    std::snprintf(texto, sizeof texto, ", cada %g s", r.intervalo);
    t += texto;
  }
  return t;
}

}  // namespace

void Sesion::verRelojes(bool delAgente) {
  std::vector<int> pids =
      delAgente ? mundo_->pids("VadriloAgent") : std::vector<int>{anfitrion_->pid()};
  const std::string quien = delAgente ? "VadriloAgent" : "System Preferences";
  if (pids.empty()) return nota("relojes", quien + " no está en marcha");
  // There can be several agent processes, and each gets its own line; for the panel the list holds
  // just the host's pid.
  for (int pid : pids) {
    std::string lista;
    for (const auto& r : mundo_->relojes(pid)) {
      lista += (lista.empty() ? "" : "; ") + textoReloj(r, mundo_->ahora());
    }
    nota("relojes",
         quien + "[" + std::to_string(pid) + "]: " + (lista.empty() ? "ninguno" : lista));
  }
}

// f is not called when there is no panel; the note tells a panel not opened from one that failed
// to load. Otherwise f runs inside the host's process, and what it changed is noted before
// returning.
void Sesion::enPanel(const std::function<void(plataforma::ui::PanelPreferencias&)>& f) {
  if (panel() == nullptr) {
    nota("sesión", anfitrion_->falloDeCarga().empty()
                       ? "el panel no está abierto: nada que tocar (falta abrir-panel)"
                       : "no hay panel que tocar: Preferencias del Sistema no pudo cargarlo");
    return;
  }
  anfitrion_->en([&] { f(*panel()); });
  vigilar();
}

// Runs f as the TextEdit process created in the constructor, so the action belongs neither to the
// agent nor to the panel.
void Sesion::aMano(const std::function<void()>& f) {
  mundo_->en(editor_, f);
  vigilar();
}

void Sesion::escribir(double t, const std::string& clase, const std::string& texto) {
  salida_(formato_.linea(t, clase, texto));
}

// Session notes go straight to the output without passing through the world, so the observarDiario
// observers do not receive them.
void Sesion::nota(const std::string& clase, const std::string& texto) {
  escribir(mundo_->ahora(), clase, texto);
}

void Sesion::anunciar(int linea, const std::string& texto) {
  escribir(mundo_->ahora(), "▶ " + std::to_string(linea), texto);
}

void Sesion::abrirPanel() {
  anfitrion_->seleccionar();
  vigilar();
}

// True means the panel is left, false that it refuses, and empty that it asks first. In that last
// case the outcome is noted later by vigilar.
std::optional<bool> Sesion::dejarPanel() {
  std::optional<bool> r = anfitrion_->dejar();
  vigilar();
  if (!r) {
    // Set after the vigilar above, so the line about waiting is written before the one with the
    // answer.
    esperandoSalida_ = true;
    nota("sesión", "el panel pide esperar: pregunta antes de dejarse");
    return r;
  }
  nota("sesión", *r ? "se deja el panel" : "el panel no se deja");
  return r;
}

void Sesion::dibujarGrafica(bool curva, const std::string& ruta) {
  bool bien = guardarTexto(ruta, curva ? svgCurva(graficas_) : svgDesplazamiento(graficas_));
  nota("sesión", !bien   ? "no se pudo escribir " + ruta
                 : curva ? "curva dibujada en " + ruta + " (" +
                               std::to_string(graficas_.movimientos().size()) + " movimientos)"
                         : "desplazamiento dibujado en " + ruta + " (" +
                               std::to_string(graficas_.ultimoDesplazamiento().size()) + " tics)");
}

void Sesion::dibujar(const std::string& ruta) {
  if (panel() == nullptr) {
    nota("sesión", "no hay panel que dibujar: ábrelo antes");
    return;
  }
  bool bien = sim::guardarSvg(*panel()->mainView(), ruta);
  nota("sesión", bien ? "panel dibujado en " + ruta : "no se pudo escribir " + ruta);
}

void Sesion::vigilar() {
  vigilarPanel();
  vigilarPreferencias();
  // The outer optional says whether there is an answer, the inner bool what it is: an answer of
  // false still enters here and notes that the panel stays. Clearing the flag makes it a single
  // note.
  if (esperandoSalida_ && panel() != nullptr && panel()->respuestaSalida()) {
    esperandoSalida_ = false;
    nota("sesión", *panel()->respuestaSalida() ? "se deja el panel" : "el panel no se deja");
  }
}

// Una hoja que aparece se enseña entera: su mensaje, su texto y sus botones.
void Sesion::vigilarHoja(const plataforma::ui::PanelPreferencias* p) {
  const plataforma::ui::Alerta* hoja =
      p != nullptr && p->ventana() != nullptr ? p->ventana()->hoja() : nullptr;
  if (hoja == hojaVista_) return;
  // The stored pointer is compared, not dereferenced, so it may outlive its sheet. If one sheet
  // directly replaces another, the new one is described with no "cerrada" in between.
  hojaVista_ = hoja;
  if (hoja == nullptr) return nota("hoja", "cerrada");
  std::string botones;
  for (const auto& b : hoja->botones()) botones += (botones.empty() ? "" : ", ") + ("«" + b + "»");
  nota("hoja", "«" + hoja->mensaje() + "» «" + hoja->informativo() + "» botones " + botones +
                   " (por defecto el primero)");
}

void Sesion::vigilarPanel() {
  const plataforma::ui::PanelPreferencias* p = panel();
  // Un panel soltado y otro cargado después pueden caer en la misma dirección: cuenta la carga.
  if (p != panelVisto_ || anfitrion_->vistasPedidas() != cargaVista_) {
    panelVisto_ = p;
    cargaVista_ = anfitrion_->vistasPedidas();
    // A missing view or one that is not a text field gives null, and the check further down then
    // skips the texts. The sheet is watched even so.
    auto texto = [&](const char* id) {
      auto* v = p != nullptr ? sim::buscarPorIdentificador(*p->mainView(), id) : nullptr;
      return dynamic_cast<const plataforma::ui::CampoTexto*>(v);
    };
    estadoVisto_ = texto("estado");
    avisoVisto_ = texto("aviso");
  }
  vigilarHoja(p);
  if (estadoVisto_ == nullptr || avisoVisto_ == nullptr) return;
  // estado_ is kept when the panel goes away, so a reloaded panel that shows the same text adds no
  // line.
  if (estadoVisto_->texto() != estado_) {
    estado_ = estadoVisto_->texto();
    nota("panel", "estado «" + estado_ + "»");
  }
  bool visible = !avisoVisto_->oculta();
  // A text that changes while the notice is hidden is not noted; when the notice appears, the
  // change in visibility brings out the text it has by then.
  if (visible != avisoVisible_ || (visible && avisoVisto_->texto() != aviso_)) {
    avisoVisible_ = visible;
    aviso_ = avisoVisto_->texto();
    nota("panel", visible ? "aviso «" + aviso_ + "»" : "aviso oculto");
  }
}

// Lo que cambia en los archivos de ajustes (los de Vadrilo y los ítems de inicio), clave a
// clave, cuando alguien los escribe.
// Sólo cuando algún almacén ha tocado un archivo de preferencias (o la sesión los tocó a mano):
// mirar el disco tras cada cosa que dispara la agenda costaría más que todo lo demás.
void Sesion::vigilarPreferencias() {
  // The first call fills the list and goes on to read the files whatever the counter says. The
  // entries start with no date and no values, so the keys a file already holds come out as
  // changes.
  if (vigilados_.empty()) {
    for (std::string dominio :
         {std::string(vadrilo::dominioApp), std::string("com.apple.loginwindow")}) {
      // The path is built before dominio is moved into the entry, which would leave nothing
      // reliable to build it from.
      auto ruta = mundo_->carpetaPreferencias() / (dominio + ".plist");
      vigilados_.push_back({std::move(dominio), std::move(ruta), std::nullopt, {}});
    }
  } else if (mundo_->cambiosEnPreferencias() == cambiosVistos_ && !aManoSinVer_) {
    return;
  }
  cambiosVistos_ = mundo_->cambiosEnPreferencias();
  aManoSinVer_ = false;
  for (auto& v : vigilados_) vigilarArchivo(v);
}

void Sesion::vigilarArchivo(Vigilado& v) {
  const std::filesystem::path& ruta = v.ruta;
  std::error_code ec;
  auto fecha = std::filesystem::last_write_time(ruta, ec);
  std::optional<std::filesystem::file_time_type> ahora;
  if (!ec) ahora = fecha;
  // No date stands for a file whose time could not be read, such as an absent one, so a file still
  // absent also returns here.
  if (ahora == v.fecha) return;
  v.fecha = ahora;
  plataforma::Diccionario nuevo = sim::leerLista(ruta).valores;
  std::string cambios;
  // With a and b before, and a unchanged plus c now, the line lists c with its value and then "b
  // quitada". A file rewritten with equal values updates the date but writes nothing.
  for (const auto& [k, valor] : nuevo) {
    auto it = v.valores.find(k);
    if (it == v.valores.end() || !(it->second == valor)) {
      cambios += (cambios.empty() ? "" : ", ") + k + " = " + plataforma::describir(valor);
    }
  }
  for (const auto& [k, valor] : v.valores) {
    if (!nuevo.count(k)) cambios += (cambios.empty() ? "" : ", ") + k + " quitada";
  }
  v.valores = std::move(nuevo);
  if (!cambios.empty()) {
    nota("preferencias", (v.dominio == vadrilo::dominioApp ? "" : v.dominio + ": ") + cambios);
  }
}

}  // namespace sesion
