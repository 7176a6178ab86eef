// El launchd del usuario: los trabajos cargados de sus listas, su arranque, el reinicio de los
// que deben seguir vivos (nunca antes de su intervalo mínimo desde el último arranque) y la
// orden /bin/launchctl que los carga y descarga.
#include "launchd.h"

#include <algorithm>
#include <csignal>
#include <cstdio>

#include "almacen_preferencias.h"

namespace plataforma::interno {
namespace {

namespace fs = std::filesystem;

constexpr double esperaPorDefecto = 10;  // ThrottleInterval

// Lo que launchd toma de una lista.
struct Definicion {
  std::string etiqueta;
  std::string programa;
  bool alCargar = false;
  bool mantener = false;
  bool desactivado = false;
  double espera = esperaPorDefecto;
  std::vector<std::string> sesiones;  // vacío: sin límite de sesión
};

// Un trabajo cargado; también es su propio reinicio en la agenda.
class TrabajoCargado final : public Agendable, public std::enable_shared_from_this<TrabajoCargado> {
 public:
  TrabajoCargado(Definicion d, std::string lista) : def(std::move(d)), plist(std::move(lista)) {}
  ~TrabajoCargado() override {
    if (!agendado()) return;
    if (EstadoMundo* m = mundoSiHay()) m->agenda.quitar(*this);
  }
  void disparar() override;

  Definicion def;
  std::string plist;
  int pid = 0;
  int arranques = 0;
  double ultimoArranque = 0;
  bool descargado = false;
};

}  // namespace

struct EstadoLaunchd {
  int pid = 0;  // el proceso launchd del usuario; 0 si no hay
  std::map<std::string, std::shared_ptr<TrabajoCargado>> trabajos;
};

namespace {

// Un launchd por usuario, sin programa: lo que hace, lo hace el mundo en su nombre.
EstadoLaunchd& asegurarLaunchd(EstadoMundo& m) {
  if (!m.launchd) m.launchd = std::make_shared<EstadoLaunchd>();
  EstadoLaunchd& l = *m.launchd;
  if (l.pid == 0) {
    Proceso& p = procesoNuevo(m, "launchd");
    p.enBucle = true;
    l.pid = p.pid;
  }
  return l;
}

const Valor* en(const Diccionario& d, std::string_view clave) {
  auto it = d.find(clave);
  return it == d.end() ? nullptr : &it->second;
}

bool booleano(const Diccionario& d, std::string_view clave, bool siFalta) {
  const Valor* v = en(d, clave);
  return v != nullptr ? v->comoBooleano().value_or(siFalta) : siFalta;
}

const std::string* textoNoVacio(const Valor* v) {
  const std::string* s = v != nullptr ? v->comoCadena() : nullptr;
  return s != nullptr && !s->empty() ? s : nullptr;
}

// Program manda; si no, el primero de ProgramArguments.
const std::string* programaDeLista(const Diccionario& d) {
  if (const Valor* v = en(d, "Program")) return textoNoVacio(v);
  const Valor* v = en(d, "ProgramArguments");
  const Arreglo* a = v != nullptr ? v->comoArreglo() : nullptr;
  return a != nullptr && !a->empty() ? textoNoVacio(&a->front()) : nullptr;
}

// Un texto o un arreglo de textos; otra cosa invalida la lista.
bool leerSesiones(const Valor* v, std::vector<std::string>& sesiones) {
  if (v == nullptr) return true;
  if (const std::string* s = v->comoCadena()) {
    sesiones.push_back(*s);
    return true;
  }
  const Arreglo* a = v->comoArreglo();
  if (a == nullptr) return false;
  for (const Valor& x : *a) {
    if (!x.esCadena()) return false;
    sesiones.push_back(*x.comoCadena());
  }
  return true;
}

std::optional<Definicion> definicionDe(const Diccionario& d) {
  Definicion def;
  const std::string* etiqueta = textoNoVacio(en(d, "Label"));
  const std::string* programa = programaDeLista(d);
  if (etiqueta == nullptr || programa == nullptr ||
      !leerSesiones(en(d, "LimitLoadToSessionType"), def.sesiones)) {
    return std::nullopt;
  }
  def.etiqueta = *etiqueta;
  def.programa = *programa;
  def.alCargar = booleano(d, "RunAtLoad", false);
  // OnDemand falso es la forma de 10.4 de pedir lo mismo que KeepAlive.
  def.mantener = en(d, "KeepAlive") != nullptr ? booleano(d, "KeepAlive", false)
                                               : !booleano(d, "OnDemand", true);
  def.desactivado = booleano(d, "Disabled", false);
  const Valor* espera = en(d, "ThrottleInterval");
  if (auto s = espera != nullptr ? espera->comoReal() : std::nullopt; s && *s >= 0) {
    def.espera = *s;
  }
  return def;
}

std::optional<Diccionario> leerLista(EstadoMundo& m, const std::string& ruta) {
  Diccionario d;
  if (leerDiccionario(ruta, d) == ResultadoLectura::leido) return d;
  m.anotar("launchd", rutaLegible(m, ruta) + ": no es una lista de propiedades legible");
  return std::nullopt;
}

std::optional<Definicion> leerDefinicion(EstadoMundo& m, const std::string& ruta) {
  std::optional<Diccionario> d = leerLista(m, ruta);
  if (!d) return std::nullopt;
  std::optional<Definicion> def = definicionDe(*d);
  if (!def) m.anotar("launchd", rutaLegible(m, ruta) + ": le falta Label o el programa");
  return def;
}

struct OpcionesCarga {
  std::optional<std::string> sesion;  // -S
  bool forzar = false;                // -w: carga también lo desactivado
};

// Sin -S sólo se carga lo que no pide sesión; con -S, lo que la nombra, y lo que no pide
// ninguna cuenta como Aqua (la de los agentes del usuario).
std::optional<std::string> rechazo(const Definicion& d, const OpcionesCarga& o) {
  if (d.desactivado && !o.forzar) return "desactivado";
  if (!o.sesion) {
    if (d.sesiones.empty()) return std::nullopt;
    return "pide otra sesión";
  }
  if (d.sesiones.empty() ? *o.sesion == "Aqua"
                         : std::ranges::find(d.sesiones, *o.sesion) != d.sesiones.end()) {
    return std::nullopt;
  }
  return "no es de la sesión " + *o.sesion;
}

void arrancar(EstadoMundo& m, TrabajoCargado& t) {
  std::shared_ptr<TrabajoCargado> guarda = t.shared_from_this();  // su programa podría descargarlo
  std::string motivo;
  Proceso* p = arrancarPrograma(
      m, t.def.programa,
      [&](Proceso& nuevo) {
        t.pid = nuevo.pid;
        ++t.arranques;
        t.ultimoArranque = m.agenda.ahora();
        m.anotar("launchd", "arranca " + t.def.etiqueta + ": " + nombreYPid(nuevo));
      },
      &motivo);
  if (p == nullptr) m.anotar("launchd", t.def.etiqueta + " no arranca: " + motivo);
}

std::string fecha(double t) {
  char texto[32];
  std::snprintf(texto, sizeof texto, "%.3f", t);
  return texto;
}

void programarReinicio(EstadoMundo& m, TrabajoCargado& t) {
  double cuando = std::max(m.agenda.ahora(), t.ultimoArranque + t.def.espera);
  m.agenda.agendar(t, cuando);
  m.anotar("launchd", t.def.etiqueta + " se reinicia en t=" + fecha(cuando));
}

bool cargar(EstadoMundo& m, const std::string& ruta, const OpcionesCarga& o) {
  std::optional<Definicion> d = leerDefinicion(m, ruta);
  if (!d) return false;
  if (std::optional<std::string> motivo = rechazo(*d, o)) {
    m.anotar("launchd", rutaLegible(m, ruta) + ": nada que cargar (" + *motivo + ")");
    return false;
  }
  EstadoLaunchd& l = asegurarLaunchd(m);
  if (l.trabajos.contains(d->etiqueta)) {
    m.anotar("launchd", d->etiqueta + " ya estaba cargado");
    return false;
  }
  auto t = std::make_shared<TrabajoCargado>(std::move(*d), ruta);
  l.trabajos.emplace(t->def.etiqueta, t);
  m.anotar("launchd", "carga " + t->def.etiqueta + " de " + rutaLegible(m, ruta));
  // Lo que debe seguir vivo arranca ya, lo pida o no RunAtLoad.
  if (t->def.alCargar || t->def.mantener) arrancar(m, *t);
  return true;
}

void olvidar(EstadoMundo& m, TrabajoCargado& t) {
  t.descargado = true;
  m.agenda.quitar(t);
}

// La etiqueta va por valor: puede ser la clave misma que se borra.
void quitar(EstadoMundo& m, EstadoLaunchd& l, std::string etiqueta) {
  auto it = l.trabajos.find(etiqueta);
  std::shared_ptr<TrabajoCargado> t = it->second;
  l.trabajos.erase(it);
  olvidar(m, *t);
  m.anotar("launchd", "descarga " + etiqueta);
  int pid = std::exchange(t->pid, 0);
  if (pid != 0) enviarSenal(m, l.pid, pid, SIGTERM);
}

bool descargar(EstadoMundo& m, const std::string& ruta) {
  std::optional<Diccionario> d = leerLista(m, ruta);
  if (!d) return false;
  const std::string* etiqueta = textoNoVacio(en(*d, "Label"));
  EstadoLaunchd& l = asegurarLaunchd(m);
  if (etiqueta == nullptr || !l.trabajos.contains(*etiqueta)) {
    m.anotar("launchd", rutaLegible(m, ruta) + ": no estaba cargado");
    return false;
  }
  quitar(m, l, *etiqueta);
  return true;
}

// Una carpeta vale por sus listas ".plist", en orden de nombre.
std::vector<std::string> listasDe(const std::string& ruta) {
  std::error_code ec;
  if (!fs::is_directory(ruta, ec)) return {ruta};
  std::vector<std::string> listas;
  for (fs::directory_iterator it(ruta, ec), fin; !ec && it != fin; it.increment(ec)) {
    if (it->path().extension() == ".plist") listas.push_back(it->path().string());
  }
  std::ranges::sort(listas);
  return listas;
}

bool leerOpciones(const std::vector<std::string>& a, OpcionesCarga& o,
                  std::vector<std::string>& rutas) {
  for (std::size_t i = 1; i < a.size(); ++i) {
    if (a[i] == "-w") {
      o.forzar = true;
    } else if (a[i] == "-S") {
      if (++i == a.size()) return false;
      o.sesion = a[i];
    } else if (a[i].starts_with("-")) {
      return false;
    } else {
      rutas.push_back(a[i]);
    }
  }
  return !rutas.empty();
}

bool cargarODescargar(EstadoMundo& m, bool carga, const std::string& ruta, const OpcionesCarga& o) {
  std::vector<std::string> listas = listasDe(ruta);
  if (listas.empty()) m.anotar("launchd", rutaLegible(m, ruta) + ": nada que cargar");
  bool bien = !listas.empty();
  for (const std::string& lista : listas) {
    bien = (carga ? cargar(m, lista, o) : descargar(m, lista)) && bien;
  }
  return bien;
}

}  // namespace

void TrabajoCargado::disparar() {
  if (descargado || pid != 0) return;
  arrancar(mundo(), *this);
}

int correrLaunchctl(EstadoMundo& m, const std::vector<std::string>& argumentos) {
  bool carga = !argumentos.empty() && argumentos[0] == "load";
  OpcionesCarga o;
  std::vector<std::string> rutas;
  if ((!carga && (argumentos.empty() || argumentos[0] != "unload")) ||
      !leerOpciones(argumentos, o, rutas)) {
    m.anotar("launchd", "launchctl: orden o argumentos que no entiende");
    return launchctlUso;
  }
  asegurarLaunchd(m);
  bool bien = true;
  for (const std::string& ruta : rutas) bien = cargarODescargar(m, carga, ruta, o) && bien;
  return bien ? launchctlBien : launchctlFallo;
}

void cargarAgentesDeSesion(EstadoMundo& m) {
  asegurarLaunchd(m);
  std::string carpeta = (m.home / "Library" / "LaunchAgents").string();
  std::error_code ec;
  if (!fs::is_directory(carpeta, ec)) return;
  OpcionesCarga o{.sesion = "Aqua"};
  for (const std::string& lista : listasDe(carpeta)) cargar(m, lista, o);
}

void descargarTodos(EstadoMundo& m) {
  if (!m.launchd) return;
  EstadoLaunchd& l = *m.launchd;
  while (!l.trabajos.empty()) quitar(m, l, l.trabajos.begin()->first);
}

std::vector<sim::Trabajo> listarTrabajos(const EstadoMundo& m) {
  std::vector<sim::Trabajo> r;
  if (!m.launchd) return r;
  for (const auto& [etiqueta, t] : m.launchd->trabajos) {
    r.push_back(sim::Trabajo{etiqueta, t->plist, t->pid, t->arranques});
  }
  return r;
}

void alTerminarProceso(EstadoMundo& m, Proceso& p) {
  if (!m.launchd) return;
  EstadoLaunchd& l = *m.launchd;
  if (p.pid == l.pid) {
    // Con launchd se van sus trabajos: nada los vuelve a arrancar (tampoco al destruir el mundo).
    for (auto& [etiqueta, t] : l.trabajos) olvidar(m, *t);
    l.trabajos.clear();
    l.pid = 0;
    return;
  }
  for (auto& [etiqueta, t] : l.trabajos) {
    if (t->pid != p.pid) continue;
    t->pid = 0;
    if (t->def.mantener) programarReinicio(m, *t);
  }
}

}  // namespace plataforma::interno
