// La traducción de launchctl a un servicio de usuario de systemd o a una entrada de arranque de
// XDG (trabajos.h). Lo que va a la unidad o a la entrada sale de la lista entre comillas, con
// los escapes de cada formato; una lista cuyo texto cambiaría lo que dicen (un salto de línea, un
// carácter de control, una etiqueta que no es un nombre de archivo) no se traduce.
#include "trabajos.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string_view>

#include "carpetas.h"
#include "escritura_aparte.h"
#include "instalacion.h"
#include "lanzar.h"
#include "plataforma/archivos.h"
#include "plataforma/registro.h"

namespace plataforma::interno {

namespace {

namespace fs = std::filesystem;

constexpr int hecho = 0;
constexpr int fallo = 1;
constexpr double esperaPorDefectoS = 10;  // el ThrottleInterval de launchd
constexpr std::string_view sufijoAparte = ".nuevo.";
constexpr const char* sesionGrafica = "Aqua";

// Lo que se toma de la lista, y la orden que de verdad corre.
struct Trabajo {
  std::string lista;
  std::string etiqueta;
  std::vector<std::string> orden;  // ProgramArguments, o vadrilo-agente delante de un módulo
  bool alCargar = false;           // RunAtLoad
  bool mantener = false;           // KeepAlive
  double esperaS = esperaPorDefectoS;
  std::vector<std::string> sesiones;  // LimitLoadToSessionType; vacío: ninguna pedida
};

// Un byte de control (C0 y DEL) o un carácter de control C1 en UTF-8 (C2 80 a C2 9F).
bool conControl(std::string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x20 || c == 0x7F) return true;
    if (c == 0xC2 && i + 1 < s.size()) {
      auto d = static_cast<unsigned char>(s[i + 1]);
      if (d >= 0x80 && d <= 0x9F) return true;
    }
  }
  return false;
}

// La etiqueta nombra la unidad y la entrada: un nombre de archivo suelto, con sólo los caracteres
// de un nombre de unidad de systemd (sin la @ de las plantillas ni la barra invertida), que no
// empieza por punto ni se pasa de largo con ".service".
bool etiquetaValida(std::string_view e) {
  constexpr std::size_t maximo = 255 - std::string_view(".service").size();
  if (e.empty() || e.size() > maximo || e.front() == '.') return false;
  return std::ranges::all_of(e, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ':' ||
           c == '-' || c == '_' || c == '.';
  });
}

const Valor* en(const Diccionario& d, std::string_view clave) {
  auto it = d.find(clave);
  return it == d.end() ? nullptr : &it->second;
}

bool booleano(const Diccionario& d, std::string_view clave) {
  const Valor* v = en(d, clave);
  return v != nullptr && v->comoBooleano().value_or(false);
}

// Un texto o un arreglo de textos; otra cosa invalida la lista (como en launchd).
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

bool esGrafico(const Trabajo& t) {
  return std::ranges::find(t.sesiones, sesionGrafica) != t.sesiones.end();
}

// Un archivo dentro de X.app/Contents/MacOS: el módulo de un paquete, no un programa.
bool esModuloDePaquete(const fs::path& ruta) {
  const fs::path macos = ruta.parent_path();
  const fs::path contents = macos.parent_path();
  return ruta.has_filename() && macos.filename() == "MacOS" && contents.filename() == "Contents" &&
         contents.parent_path().extension() == ".app";
}

// vadrilo-agente, el de esta instalación (instalacion.h), si se puede lanzar.
std::optional<std::string> anfitrionDelAgente() {
  std::optional<std::string> programa = programaDeVadrilo("vadrilo-agente");
  if (!programa || ::access(programa->c_str(), X_OK) != 0) return std::nullopt;
  return programa;
}

std::optional<Trabajo> rechazar(const std::string& lista, const char* motivo) {
  if (conControl(lista)) {
    registrar(Nivel::advertencia, "launchctl: una lista con caracteres de control en su ruta");
  } else {
    registrar(Nivel::advertencia, "launchctl: %s: %s", lista.c_str(), motivo);
  }
  return std::nullopt;
}

// La orden que corre: un módulo va detrás de su anfitrión.
bool ponerOrden(Trabajo& t, std::vector<std::string> argumentos) {
  if (!esModuloDePaquete(argumentos.front())) {
    t.orden = std::move(argumentos);
    return true;
  }
  std::optional<std::string> anfitrion = anfitrionDelAgente();
  if (!anfitrion || conControl(*anfitrion)) return false;
  t.orden = {*anfitrion};
  t.orden.insert(t.orden.end(), argumentos.begin(), argumentos.end());
  return true;
}

std::optional<Trabajo> leerTrabajo(const std::string& lista) {
  if (conControl(lista)) return rechazar(lista, "");
  std::optional<Diccionario> d = leerDiccionarioDeArchivo(lista);
  if (!d) return rechazar(lista, "no es una lista de propiedades legible");
  Trabajo t;
  t.lista = lista;
  const Valor* etiqueta = en(*d, "Label");
  if (etiqueta == nullptr || etiqueta->comoCadena() == nullptr ||
      !etiquetaValida(*etiqueta->comoCadena())) {
    return rechazar(lista, "le falta Label o no es un nombre de archivo suelto");
  }
  t.etiqueta = *etiqueta->comoCadena();
  const Valor* v = en(*d, "ProgramArguments");
  const Arreglo* a = v != nullptr ? v->comoArreglo() : nullptr;
  if (a == nullptr || a->empty()) return rechazar(lista, "le falta ProgramArguments");
  std::vector<std::string> argumentos;
  for (const Valor& x : *a) {
    const std::string* s = x.comoCadena();
    if (s == nullptr || conControl(*s)) {
      return rechazar(lista,
                      "ProgramArguments con algo que no es texto o con caracteres de control");
    }
    argumentos.push_back(*s);
  }
  if (argumentos.front().empty() || argumentos.front().front() != '/') {
    return rechazar(lista, "el programa no es una ruta absoluta");
  }
  if (!leerSesiones(en(*d, "LimitLoadToSessionType"), t.sesiones)) {
    return rechazar(lista, "LimitLoadToSessionType no es un texto ni una lista de textos");
  }
  t.alCargar = booleano(*d, "RunAtLoad");
  t.mantener = booleano(*d, "KeepAlive");
  const Valor* espera = en(*d, "ThrottleInterval");
  if (auto s = espera != nullptr ? espera->comoReal() : std::nullopt;
      s && *s >= 0 && std::isfinite(*s)) {
    t.esperaS = *s;
  }
  if (!ponerOrden(t, std::move(argumentos))) {
    return rechazar(lista, "no está vadrilo-agente junto a la biblioteca para correr su módulo");
  }
  return t;
}

// Como launchctl: sin -S sólo se carga lo que no pide sesión; con -S, lo que la nombra, y lo que
// no pide ninguna cuenta como Aqua.
bool deLaSesion(const Trabajo& t, const std::optional<std::string>& sesion) {
  if (!sesion) return t.sesiones.empty();
  if (t.sesiones.empty()) return *sesion == sesionGrafica;
  return std::ranges::find(t.sesiones, *sesion) != t.sesiones.end();
}

// ---------------------------------------------------------------------------------------------
// Dónde y con qué.

fs::path carpetaConfiguracion() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  return xdg != nullptr && xdg[0] == '/' ? fs::path(xdg) : fs::path(carpetaHome()) / ".config";
}

fs::path rutaUnidad(const Trabajo& t) {
  return carpetaConfiguracion() / "systemd" / "user" / (t.etiqueta + ".service");
}

fs::path rutaArranque(const Trabajo& t) {
  return carpetaConfiguracion() / "autostart" / (t.etiqueta + ".desktop");
}

bool esEjecutable(const std::string& ruta) {
  struct stat st;
  return ::stat(ruta.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(ruta.c_str(), X_OK) == 0;
}

std::optional<std::string> buscarEnPath(std::string_view nombre) {
  const char* v = std::getenv("PATH");
  std::string_view carpetas = v != nullptr ? v : "/usr/local/bin:/usr/bin:/bin";
  for (;;) {
    std::size_t fin = std::min(carpetas.find(':'), carpetas.size());
    std::string_view c = carpetas.substr(0, fin);
    std::string candidato = (c.empty() ? std::string(".") : std::string(c)) + "/";
    candidato += nombre;
    if (esEjecutable(candidato)) return candidato;
    if (fin == carpetas.size()) return std::nullopt;
    carpetas.remove_prefix(fin + 1);
  }
}

// El systemctl con que hablar al gestor de usuario, si corre uno en esta sesión.
std::optional<std::string> systemctlDelUsuario() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || runtime[0] != '/') return std::nullopt;
  struct stat st;
  const std::string privado = std::string(runtime) + "/systemd/private";
  if (::stat(privado.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) return std::nullopt;
  return buscarEnPath("systemctl");
}

bool systemctl(const std::string& ruta, std::vector<std::string> argumentos) {
  argumentos.insert(argumentos.begin(), "--user");
  int estado = -1;
  try {
    estado = ejecutarTarea(ruta, argumentos);
  } catch (const ExcepcionToolkit&) {
  }
  if (estado == 0) return true;
  std::string orden;
  for (const std::string& a : argumentos) orden += " " + a;
  registrar(Nivel::advertencia, "launchctl: systemctl%s acabó con %d", orden.c_str(), estado);
  return false;
}

bool escribirTexto(const fs::path& ruta, const std::string& texto) {
  if (crearCarpetasPrivadas(ruta.parent_path()) &&
      escribirAparte(ruta, texto, sufijoAparte, 0644, true)) {
    return true;
  }
  registrar(Nivel::advertencia, "launchctl: no se pudo escribir %s", ruta.c_str());
  return false;
}

// ---------------------------------------------------------------------------------------------
// Los textos.

std::string cabecera(const Trabajo& t) {
  return "# Escrito por Vadrilo a partir de la lista de propiedades de launchd «" + t.lista +
         "»; cada carga lo reescribe.\n";
}

// Una palabra de la línea de orden de systemd, entre comillas: \ y " con su barra, % doblado (los
// especificadores) y $ doblado (las variables del entorno), salvo en la ruta del programa, donde
// systemd no sustituye variables.
std::string palabraSystemd(std::string_view s, bool variables) {
  std::string r = "\"";
  for (char c : s) {
    if (c == '\\' || c == '"') r += '\\';
    if (c == '%' || (c == '$' && variables)) r += c;
    r += c;
  }
  return r + "\"";
}

// Con un $ en la ruta del programa, su argv[0] va aparte (el prefijo @), con el $ doblado: en
// argv[0] systemd sí sustituye.
std::string lineaExecStart(const std::vector<std::string>& orden) {
  const std::string& programa = orden.front();
  std::string r = "ExecStart=";
  if (programa.find('$') != std::string::npos) {
    r += "@" + palabraSystemd(programa, false) + " " + palabraSystemd(programa, true);
  } else {
    r += palabraSystemd(programa, false);
  }
  for (std::size_t i = 1; i < orden.size(); ++i) r += " " + palabraSystemd(orden[i], true);
  return r + "\n";
}

// systemd no ejecuta una ruta con \, " o ', ni una que no esté normalizada: no hay forma de
// decírsela.
bool programaParaSystemd(const std::string& ruta) {
  return ruta.find_first_of("\\\"'") == std::string::npos && ruta.back() != '/' &&
         fs::path(ruta).lexically_normal().native() == ruta;
}

std::string segundos(double s) {
  char buf[32];
  auto [fin, error] = std::to_chars(buf, buf + sizeof buf, s);
  return error == std::errc() ? std::string(buf, fin) : std::string("10");
}

std::string textoUnidad(const Trabajo& t) {
  const bool grafico = esGrafico(t);
  std::string u = cabecera(t);
  u += "[Unit]\nDescription=" + t.etiqueta + "\n";
  if (grafico) u += "PartOf=graphical-session.target\nAfter=graphical-session.target\n";
  u += "\n[Service]\n" + lineaExecStart(t.orden);
  if (t.mantener) u += "Restart=always\n";
  u += "RestartSec=" + segundos(t.esperaS) + "\n";
  u += "\n[Install]\nWantedBy=";
  u += grafico ? "graphical-session.target\n" : "default.target\n";
  return u;
}

// Una palabra de Exec= de una entrada de escritorio: entre comillas, con " ` $ \ tras una barra
// y % doblado (los códigos de campo); y como la regla de escape de los valores de texto se
// aplica antes que la de las comillas, cada una de esas barras va doblada otra vez.
std::string palabraEscritorio(std::string_view s) {
  std::string r = "\"";
  for (char c : s) {
    if (c == '"' || c == '`' || c == '$') {
      r += "\\\\";
    } else if (c == '\\') {
      r += "\\\\\\";
    } else if (c == '%') {
      r += '%';
    }
    r += c;
  }
  return r + "\"";
}

std::string textoArranque(const Trabajo& t) {
  std::string e = cabecera(t);
  e += "[Desktop Entry]\nType=Application\nName=" + t.etiqueta + "\nExec=";
  for (std::size_t i = 0; i < t.orden.size(); ++i) {
    e += (i == 0 ? "" : " ") + palabraEscritorio(t.orden[i]);
  }
  e += "\nNoDisplay=true\nX-GNOME-Autostart-enabled=true\n";
  return e;
}

// ---------------------------------------------------------------------------------------------
// Los procesos de un trabajo (sin gestor, nadie más los lleva).

std::vector<std::string> ordenDeProceso(int pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
  std::string todo((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::vector<std::string> orden;
  std::size_t i = 0;
  while (i < todo.size()) {
    std::size_t fin = std::min(todo.find('\0', i), todo.size());
    orden.push_back(todo.substr(i, fin - i));
    i = fin + 1;
  }
  return orden;
}

bool esGuion(const std::string& programa) {
  std::ifstream f(programa, std::ios::binary);
  char inicio[2] = {};
  return f.read(inicio, 2) && inicio[0] == '#' && inicio[1] == '!';
}

// Los del usuario que corren la orden del trabajo: con esa misma línea de orden o, si el programa
// es un guion, con su intérprete delante.
std::vector<int> procesosDelTrabajo(const Trabajo& t) {
  std::vector<int> pids;
  auto lista = procesosDeUsuario(idUsuarioReal());
  if (!lista) return pids;
  const bool guion = esGuion(t.orden.front());
  for (const RegistroProceso& p : *lista) {
    if (p.pid == ::getpid()) continue;
    std::vector<std::string> visto = ordenDeProceso(p.pid);
    if (visto == t.orden || (guion && visto.size() > t.orden.size() &&
                             std::equal(t.orden.rbegin(), t.orden.rend(), visto.rbegin()))) {
      pids.push_back(p.pid);
    }
  }
  return pids;
}

// ---------------------------------------------------------------------------------------------
// Cargar y descargar.

int cargarConSystemd(const Trabajo& t, const std::string& sc) {
  if (!programaParaSystemd(t.orden.front())) {
    registrar(Nivel::advertencia, "launchctl: %s: systemd no admite la ruta del programa %s",
              t.lista.c_str(), t.orden.front().c_str());
    return fallo;
  }
  if (!escribirTexto(rutaUnidad(t), textoUnidad(t))) return fallo;
  // La entrada de arranque que dejó una sesión sin gestor lo arrancaría otra vez al entrar.
  ::unlink(rutaArranque(t).c_str());
  const std::string unidad = t.etiqueta + ".service";
  if (!systemctl(sc, {"daemon-reload"}) || !systemctl(sc, {"enable", unidad})) return fallo;
  // launchd arranca al cargar lo que pide RunAtLoad y lo que ha de seguir vivo.
  if ((t.alCargar || t.mantener) && !systemctl(sc, {"start", unidad})) return fallo;
  return hecho;
}

int cargarConArranque(const Trabajo& t) {
  if (!escribirTexto(rutaArranque(t), textoArranque(t))) return fallo;
  // Uno que ya corre es el del trabajo: launchd no arranca otro.
  if (!(t.alCargar || t.mantener) || !procesosDelTrabajo(t).empty()) return hecho;
  pid_t pid = 0;
  std::vector<std::string> argumentos(t.orden.begin() + 1, t.orden.end());
  if (int r = lanzarPrograma(t.orden.front(), argumentos, true, pid); r != 0) {
    registrar(Nivel::advertencia, "launchctl: %s no arranca: %s", t.orden.front().c_str(),
              std::strerror(r));
    return fallo;
  }
  recogerAlAcabar(pid);
  return hecho;
}

// La entrada de arranque; sin gestor, también los procesos del trabajo, que nadie más para.
bool descargarArranque(const Trabajo& t, bool conGestor) {
  const bool habia = ::unlink(rutaArranque(t).c_str()) == 0;
  bool parados = false;
  if (habia || !conGestor) {
    for (int pid : procesosDelTrabajo(t)) parados = ::kill(pid, SIGTERM) == 0 || parados;
  }
  return habia || parados;
}

bool descargarConSystemd(const Trabajo& t, const std::string& sc) {
  const fs::path ruta = rutaUnidad(t);
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(ruta, ec))) return false;
  const bool parado = systemctl(sc, {"disable", "--now", t.etiqueta + ".service"});
  ::unlink(ruta.c_str());
  systemctl(sc, {"daemon-reload"});
  return parado;
}

int cargar(const Trabajo& t, const std::optional<std::string>& sesion,
           const std::optional<std::string>& sc) {
  if (!deLaSesion(t, sesion)) {
    registrar(Nivel::advertencia, "launchctl: %s: nada que cargar en esa sesión", t.lista.c_str());
    return fallo;
  }
  return sc ? cargarConSystemd(t, *sc) : cargarConArranque(t);
}

int descargar(const Trabajo& t, const std::optional<std::string>& sc) {
  bool algo = sc && descargarConSystemd(t, *sc);
  algo = descargarArranque(t, sc.has_value()) || algo;
  return algo ? hecho : fallo;
}

}  // namespace

int correrLaunchctl(const std::vector<std::string>& argumentos) {
  const bool carga = !argumentos.empty() && argumentos[0] == "load";
  if (!carga && (argumentos.empty() || argumentos[0] != "unload")) {
    registrar(Nivel::advertencia, "launchctl: sólo load y unload se traducen en Linux");
    return fallo;
  }
  std::optional<std::string> sesion;
  std::vector<std::string> listas;
  for (std::size_t i = 1; i < argumentos.size(); ++i) {
    if (argumentos[i] == "-w") continue;  // Disabled no se lee: no hay nada que forzar
    if (argumentos[i] == "-S" && i + 1 < argumentos.size()) {
      sesion = argumentos[++i];
    } else if (argumentos[i].starts_with("-")) {
      return fallo;
    } else {
      listas.push_back(argumentos[i]);
    }
  }
  if (listas.empty()) return fallo;
  const std::optional<std::string> sc = systemctlDelUsuario();
  bool bien = true;
  for (const std::string& lista : listas) {
    std::optional<Trabajo> t = leerTrabajo(lista);
    bien = t && (carga ? cargar(*t, sesion, sc) : descargar(*t, sc)) == hecho && bien;
  }
  return bien ? hecho : fallo;
}

}  // namespace plataforma::interno
