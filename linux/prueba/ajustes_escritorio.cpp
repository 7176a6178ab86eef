// La ventana de ajustes en un núcleo de verdad, con un escritorio (Xvfb) y una sesión de ana: el
// panel de la ventana instala el agente (un servicio de usuario de systemd donde hay uno; si no,
// una entrada de arranque de XDG y el agente lanzado a mano), lo arranca y le habla por el bus de
// sesión; xdotool hace de persona en la pantalla, un ratón de uinput hace de ratón, y lo que sale
// del ratón virtual del agente se lee por libinput, como lo verían las aplicaciones.
//
// Corre entera como ana (correr.py --usuario ana --escritorio [--servicios]); las pruebas van en
// orden y comparten la ventana y el ratón. Las SinPermiso, en un invitado sin la regla de udev.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "agent/nombres.h"
#include "espera_udev.h"
#include "lector_libinput.h"
#include "plataforma/archivos.h"
#include "plazo.h"
#include "proceso.h"
#include "raton_virtual.h"

namespace prueba_linux {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Json = nlohmann::json;

const std::string etiqueta = std::string(vadrilo::dominioApp) + ".agent";

// La carpeta de la captura existe siempre: correr.py la saca al acabar, haya captura o no.
const bool carpetaDeLaCaptura = [] {
  const char* c = std::getenv("VADRILO_CAPTURA");
  std::error_code ec;
  if (c != nullptr && c[0] != '\0') fs::create_directories(fs::path(c).parent_path(), ec);
  return true;
}();

std::string casa() {
  const char* h = std::getenv("HOME");
  return h != nullptr ? h : "/home/ana";
}
fs::path configuracion() {
  return fs::path(casa()) / ".config";
}
fs::path archivoAjustes() {
  return configuracion() / "vadrilo" / (std::string(vadrilo::dominioApp) + ".plist");
}
fs::path unidad() {
  return configuracion() / "systemd" / "user" / (etiqueta + ".service");
}
fs::path entradaArranque() {
  return configuracion() / "autostart" / (etiqueta + ".desktop");
}
// Con un gestor de servicios de usuario en marcha (correr.py --servicios).
bool hayServicios() {
  const char* d = std::getenv("XDG_RUNTIME_DIR");
  std::error_code ec;
  return d != nullptr && fs::is_socket(fs::path(d) / "systemd" / "private", ec);
}

// Espera hasta el plazo a que la condición dé algo.
template <class F>
auto hasta(F condicion, Plazo plazo = plazoPorOmision) -> decltype(condicion()) {
  const auto limite = Reloj::now() + plazo;
  while (true) {
    auto r = condicion();
    if (static_cast<bool>(r) || Reloj::now() >= limite) return r;
    std::this_thread::sleep_for(50ms);  // se vuelve a mirar; nada se afirma tras esperar
  }
}

std::optional<plataforma::Valor> ajuste(const char* clave) {
  auto d = plataforma::leerDiccionarioDeArchivo(archivoAjustes().string());
  if (!d) return std::nullopt;
  auto it = d->find(clave);
  if (it == d->end()) return std::nullopt;
  return it->second;
}

bool orden(const std::vector<std::string>& argumentos, std::string* salida = nullptr) {
  Orden o;
  o.argumentos = argumentos;
  o.entorno = entornoCon({});
  return acaboBien(ejecutar(o, plazoPorOmision, salida));
}

// Los pid de los procesos del usuario con ese nombre de orden.
std::vector<int> procesos(const std::string& nombre) {
  std::vector<int> r;
  auto lista = plataforma::procesosDeUsuario(::getuid());
  if (!lista) return r;
  for (const auto& p : *lista) {
    if (nombre.compare(0, 15, p.comando) == 0) r.push_back(p.pid);
  }
  return r;
}

// El nodo del ratón virtual del agente, si el agente tiene su tap.
std::string ratonDelAgente() {
  DIR* d = opendir("/sys/class/input");
  if (d == nullptr) return {};
  std::string nodo;
  auto leer = [](const std::string& ruta) {
    std::ifstream f(ruta);
    std::string s;
    std::getline(f, s);
    return s;
  };
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n.rfind("event", 0) != 0) continue;
    std::string base = "/sys/class/input/" + n + "/device/";
    if (leer(base + "phys") == "vadrilo/virtual" && leer(base + "id/product") == "5237") {
      nodo = "/dev/input/" + n;
    }
  }
  closedir(d);
  return nodo;
}

// La ventana de ajustes en la pantalla, y cómo la usa una persona.
class Pantalla {
 public:
  bool abrir(const std::string& paquete) {
    mapa_ = casa() + "/controles.json";
    std::error_code ec;
    fs::remove(mapa_, ec);
    Orden o;
    o.argumentos = {VADRILO_AJUSTES, "--controles", mapa_, paquete};
    o.entorno = entornoCon({});
    o.conTerminal = true;
    ventana_ = Hijo::lanzar(o);
    return ventana_ != nullptr && control("estado").has_value();
  }
  // Sin gestor de ventanas que le pida cerrarse, acaba como al cerrar la sesión: SIGTERM. (Cerrar
  // la ventana a mitad de una prueba del puntero lo prueban las pruebas sin pantalla.)
  bool cerrar() {
    if (!ventana_) return true;
    if (!ventana_->enviar(SIGTERM) || !acaboBien(ventana_->esperarFin())) return false;
    ventana_.reset();
    return true;
  }
  std::string salida() const { return ventana_ ? ventana_->salida() : std::string(); }

  std::optional<Json> control(const std::string& id, Plazo plazo = plazoPorOmision) {
    return hasta(
        [&]() -> std::optional<Json> {
          std::ifstream f(mapa_);
          Json j = Json::parse(f, nullptr, false);
          if (j.is_discarded() || !j.contains(id)) return std::nullopt;
          return j[id];
        },
        plazo);
  }
  std::string texto(const std::string& id) {
    auto c = control(id, 0ms);
    return c && c->contains("texto") ? (*c)["texto"].get<std::string>() : std::string();
  }
  // Espera a que el texto del control empiece así.
  bool esperarTexto(const std::string& id, const std::string& principio,
                    Plazo plazo = plazoPorOmision) {
    return hasta([&] { return texto(id).rfind(principio, 0) == 0; }, plazo);
  }
  // El estado del agente que dice la ventana al abrirse. El panel pregunta 2,5 s después de
  // arrancarlo y espera la respuesta 1,5 s: en un invitado lento el agente puede no estar aún en
  // el bus, y la ventana dice que no contesta; la persona la abriría otra vez, y eso se hace.
  bool esperarEstado(const std::string& principio, const std::string& paquete) {
    const std::string noContesta = "El agente funciona, pero no contesta al panel";
    for (int intento = 0; intento < 3; ++intento) {
      if (!hasta(
              [&] {
                std::string t = texto("estado");
                return t.rfind(principio, 0) == 0 || t.rfind(noContesta, 0) == 0;
              },
              30s)) {
        return false;
      }
      if (texto("estado").rfind(principio, 0) == 0) return true;
      std::printf("el agente no contestó a tiempo; la ventana se abre otra vez\n");
      if (!cerrar() || !abrir(paquete)) return false;
    }
    return false;
  }
  bool clicEn(const Json& r) {
    const int x = r["x"].get<int>() + r["ancho"].get<int>() / 2;
    const int y = r["y"].get<int>() + r["alto"].get<int>() / 2;
    // Sin --sync: con el puntero ya allí (otro clic en el mismo control) esperaría para siempre
    // un movimiento que no llega. El movimiento y el clic van en orden por XTEST.
    return xdotool({"mousemove", std::to_string(x), std::to_string(y), "click", "1"});
  }
  bool clic(const std::string& id) {
    auto c = control(id);
    return c && clicEn(*c);
  }
  // Elige un item de un menú emergente: clic en el menú, luego en el item de la lista abierta.
  bool elegir(const std::string& id, const std::string& item) {
    if (!clic(id)) return false;
    auto items = hasta([&]() -> std::optional<Json> {
      auto c = control(id, 0ms);
      if (!c || !c->contains("items")) return std::nullopt;
      return (*c)["items"];
    });
    if (!items) return false;
    for (const Json& i : *items) {
      if (i["texto"] == item) return clicEn(i);
    }
    return false;
  }
  // Arrastra el mando del deslizador hasta la fracción de su recorrido.
  bool arrastrar(const std::string& id, double fraccion) {
    auto c = control(id);
    if (!c || !c->contains("mando")) return false;
    const Json& m = (*c)["mando"];
    const int x0 = m["x"].get<int>() + m["ancho"].get<int>() / 2;
    const int y = m["y"].get<int>() + m["alto"].get<int>() / 2;
    const int izquierda = (*c)["x"].get<int>() + m["ancho"].get<int>() / 2;
    const int recorrido = (*c)["ancho"].get<int>() - m["ancho"].get<int>();
    const int x1 = izquierda + static_cast<int>(std::lround(recorrido * fraccion));
    return xdotool({"mousemove", "--sync", std::to_string(x0), std::to_string(y), "mousedown", "1",
                    "mousemove", "--sync", std::to_string((x0 + x1) / 2), std::to_string(y),
                    "mousemove", "--sync", std::to_string(x1), std::to_string(y), "mouseup", "1"});
  }
  // Una captura de la pantalla entera (xwd), para mirarla fuera del invitado.
  bool capturar(const std::string& ruta) {
    return orden({"sh", "-c", "xwd -root -silent > " + ruta});
  }

 private:
  static bool xdotool(const std::vector<std::string>& args) {
    std::vector<std::string> a{"xdotool"};
    a.insert(a.end(), args.begin(), args.end());
    return orden(a);
  }
  std::string mapa_;
  std::unique_ptr<Hijo> ventana_;
};

// Lo de toda la tanda: el ratón de "hardware", la ventana y lo que lee libinput del agente.
struct Banco {
  std::unique_ptr<DispositivoUinput> raton;
  Pantalla pantalla;
  std::string paquete;  // el instalado en la casa de ana, el que desinstalar tira
  std::unique_ptr<LectorLibinput> salida;
  int agenteSalida = 0;  // el agente cuyo ratón virtual lee `salida`
};
Banco& banco() {
  static Banco* b = new Banco;
  return *b;
}

// El paquete de la compilación, copiado a la casa de ana como lo dejaría una instalación en
// ~/.local: desinstalar lo manda a su Papelera.
std::string instalarPaquete() {
  const fs::path destino = fs::path(casa()) / ".local" / "lib" / "vadrilo" / "Vadrilo.prefPane";
  std::error_code ec;
  fs::create_directories(destino.parent_path(), ec);
  fs::copy(VADRILO_PAQUETE, destino, fs::copy_options::recursive, ec);
  return ec ? std::string() : destino.string();
}

// La salida del agente por libinput, abierta de nuevo si el agente es otro (el nodo de su ratón
// virtual puede llevar el mismo número que el del anterior).
LectorLibinput* salidaDelAgente() {
  Banco& b = banco();
  std::string nodo;
  hasta([&] {
    nodo = ratonDelAgente();
    return !nodo.empty();
  });
  std::vector<int> agentes = procesos("VadriloAgent");
  if (nodo.empty() || agentes.size() != 1) return nullptr;
  if (agentes.front() != b.agenteSalida || !b.salida) {
    b.salida = LectorLibinput::crear();
    if (!b.salida || !b.salida->agregar(nodo)) return nullptr;
    b.agenteSalida = agentes.front();
  }
  return b.salida.get();
}

// Una muesca hacia arriba del ratón de verdad, y lo que da libinput en el ratón del agente
// (hacia arriba es negativo): la suma de lo que llega hasta que para.
std::optional<double> muescaArriba() {
  LectorLibinput* l = salidaDelAgente();
  if (l == nullptr) return std::nullopt;
  // Lo que aún salga de la muesca anterior (un pago suave que un invitado lento alarga) no cuenta.
  while (l->esperar(LIBINPUT_EVENT_POINTER_SCROLL_WHEEL, 400ms)) {
  }
  l->vaciar();
  if (banco().raton->escribirTrama({{EV_REL, REL_WHEEL, 1}, {EV_REL, REL_WHEEL_HI_RES, 120}}) !=
      0) {
    return std::nullopt;
  }
  auto primero = l->esperar(LIBINPUT_EVENT_POINTER_SCROLL_WHEEL);
  if (!primero) return std::nullopt;
  double suma = primero->v120Vertical;
  // El modo suave la paga en trece pasos; lo demás, en uno.
  while (auto e = l->esperar(LIBINPUT_EVENT_POINTER_SCROLL_WHEEL, 400ms)) suma += e->v120Vertical;
  return suma;
}

class VentanaEnElInvitado : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Banco& b = banco();
    int error = 0;
    b.raton =
        DispositivoUinput::crear(DescripcionDispositivo::raton("Vadrilo raton de la mesa"), &error);
    ASSERT_NE(b.raton, nullptr) << "uinput: " << std::strerror(error);
    ASSERT_TRUE(esperarUdev(b.raton->rutaSysEvento()));
    b.paquete = instalarPaquete();
    ASSERT_FALSE(b.paquete.empty());
  }
  Pantalla& pantalla() { return banco().pantalla; }
};

TEST_F(VentanaEnElInvitado, AbrirlaInstalaYArrancaElAgenteQueDiceQueFunciona) {
  std::printf("servicios de usuario: %s\n",
              hayServicios() ? "systemd --user" : "no; entrada de arranque de XDG");
  ASSERT_TRUE(pantalla().abrir(banco().paquete)) << pantalla().salida();
  EXPECT_TRUE(pantalla().esperarEstado("Agente Vadrilo 0.4 funcionando.", banco().paquete))
      << pantalla().texto("estado") << "\n"
      << pantalla().salida();
  EXPECT_FALSE(ratonDelAgente().empty());
  EXPECT_EQ(procesos("VadriloAgent").size(), 1u);
  std::error_code ec;
  if (hayServicios()) {
    EXPECT_TRUE(fs::exists(unidad(), ec));
    std::string activo;
    orden({"systemctl", "--user", "is-active", etiqueta + ".service"}, &activo);
    EXPECT_EQ(activo, "active\n");
  } else {
    EXPECT_TRUE(fs::exists(entradaArranque(), ec));
  }
}

TEST_F(VentanaEnElInvitado, LaRuedaSigueALaVentanaPorLineasEInvertida) {
  ASSERT_TRUE(pantalla().elegir("modo", "Por líneas"));
  ASSERT_TRUE(
      hasta([] { return ajuste(vadrilo::claveModoRueda) == plataforma::Valor::entero(1); }));
  // Cinco líneas por paso: el deslizador va de 1 a 12.
  ASSERT_TRUE(pantalla().arrastrar("lineas", 4.0 / 11));
  ASSERT_TRUE(pantalla().esperarTexto("txtLineas", "5")) << pantalla().texto("txtLineas");
  // Una línea es una muesca de Linux: cinco muescas hacia arriba, cuando el agente lo haya leído.
  EXPECT_TRUE(hasta([] { return muescaArriba() == -5 * 120.0; }))
      << "la última: " << muescaArriba().value_or(0);
  ASSERT_TRUE(pantalla().clic("invertirV"));
  ASSERT_TRUE(hasta(
      [] { return ajuste(vadrilo::claveInvertirVertical) == plataforma::Valor::booleano(true); }));
  EXPECT_TRUE(hasta([] { return muescaArriba() == 5 * 120.0; }))
      << "la última: " << muescaArriba().value_or(0);
  const char* captura = std::getenv("VADRILO_CAPTURA");
  if (captura != nullptr && captura[0] != '\0') {
    EXPECT_TRUE(pantalla().capturar(captura));
  }
}

TEST_F(VentanaEnElInvitado, UnaPruebaDelPunteroSinGuardarLaDeshaceElAgenteYLaVentanaLoSigue) {
  ASSERT_TRUE(pantalla().clic("controlarPuntero"));
  ASSERT_TRUE(pantalla().esperarTexto("aviso", "Cambios del puntero a prueba"))
      << pantalla().texto("aviso");
  EXPECT_EQ(ajuste(vadrilo::claveControlarPuntero), plataforma::Valor::booleano(true));
  // El agente la deshace a los 15 s y avisa; la ventana vuelve atrás con él.
  EXPECT_TRUE(pantalla().esperarTexto("estado", "Se han deshecho los cambios del puntero.", 30s))
      << pantalla().texto("estado");
  EXPECT_EQ(pantalla().texto("aviso"), "");
  EXPECT_NE(ajuste(vadrilo::claveControlarPuntero), plataforma::Valor::booleano(true));
  auto casilla = pantalla().control("controlarPuntero");
  ASSERT_TRUE(casilla);
  EXPECT_EQ((*casilla)["marcada"], false);
}

// "Guardar" confirma al agente lo que está a prueba: el cambio siguiente, si no se guarda, lo
// deshace el agente a lo guardado entonces, no a lo de antes.
TEST_F(VentanaEnElInvitado, GuardarConfirmaAlAgenteLoQueEstabaAPrueba) {
  ASSERT_TRUE(pantalla().clic("controlarPuntero"));
  ASSERT_TRUE(pantalla().esperarTexto("aviso", "Cambios del puntero a prueba"))
      << "aviso «" << pantalla().texto("aviso") << "», estado «" << pantalla().texto("estado")
      << "», marcada " << (*pantalla().control("controlarPuntero"))["marcada"];
  ASSERT_TRUE(pantalla().clic("guardarBtn"));
  EXPECT_TRUE(pantalla().esperarTexto("estado", "Cambios del puntero guardados."))
      << pantalla().texto("estado");
  EXPECT_EQ(pantalla().texto("aviso"), "");
  EXPECT_EQ(ajuste(vadrilo::claveControlarPuntero), plataforma::Valor::booleano(true));
  // Otro cambio sin guardar: el agente vuelve a lo confirmado, con la casilla marcada.
  ASSERT_TRUE(pantalla().clic("controlarPuntero"));
  ASSERT_TRUE(pantalla().esperarTexto("aviso", "Cambios del puntero a prueba"));
  EXPECT_TRUE(pantalla().esperarTexto("estado", "Se han deshecho los cambios del puntero.", 30s))
      << pantalla().texto("estado");
  EXPECT_EQ(ajuste(vadrilo::claveControlarPuntero), plataforma::Valor::booleano(true));
  auto casilla = pantalla().control("controlarPuntero");
  ASSERT_TRUE(casilla);
  EXPECT_EQ((*casilla)["marcada"], true);
}

// Los botones con teclas y un diálogo de verdad: el grabador toma la tecla física que xdotool
// pulsa en el teclado de X, y "Elegir…" abre el diálogo de archivos, donde se escribe la ruta de
// una aplicación del escritorio.
TEST_F(VentanaEnElInvitado, ElGrabadorTomaLaTeclaDeXYElDialogoEligeUnaAplicacion) {
  char k[64];
  ASSERT_TRUE(pantalla().elegir("accion1", "Atajo de teclado"));
  ASSERT_TRUE(pantalla().clic("grabador1"));
  ASSERT_TRUE(pantalla().esperarTexto("grabador1", "Pulsa el atajo"));
  ASSERT_TRUE(orden({"xdotool", "key", "super+shift+k"}));
  EXPECT_TRUE(pantalla().esperarTexto("grabador1", "⇧⌘K")) << pantalla().texto("grabador1");
  EXPECT_TRUE(hasta([&] {
    return ajuste(vadrilo::claveBoton(k, 1, vadrilo::sufijoTecla)) == plataforma::Valor::entero(40);
  }));
  EXPECT_EQ(ajuste(vadrilo::claveBoton(k, 1, vadrilo::sufijoMods)),
            plataforma::Valor::entero(
                static_cast<std::int64_t>(vadrilo::modMayusculas | vadrilo::modComando)));

  const fs::path aplicaciones = fs::path(casa()) / ".local" / "share" / "applications";
  std::error_code ec;
  fs::create_directories(aplicaciones, ec);
  const fs::path editor = aplicaciones / "editor-de-prueba.desktop";
  std::ofstream(editor) << "[Desktop Entry]\nType=Application\nName=Editor de prueba\nExec=true\n";
  ASSERT_TRUE(pantalla().elegir("accion2", "Abrir una aplicación"));
  ASSERT_TRUE(pantalla().clic("elegirApp2"));
  // El diálogo es modal: si algo falla, se cierra con Escape para que la ventana siga viva para
  // los casos siguientes.
  const std::vector<std::string> dialogo{"xdotool",       "search", "--sync",
                                         "--onlyvisible", "--name", "^Elegir una aplicaci"};
  struct Cerrar {
    const std::vector<std::string>& dialogo;
    ~Cerrar() {
      std::vector<std::string> escape{"xdotool",      "search",      "--onlyvisible", "--name",
                                      dialogo.back(), "windowfocus", "--sync",        "%1",
                                      "key",          "Escape"};
      orden(escape);
    }
  } cerrar{dialogo};
  auto elegida = [&] {
    return ajuste(vadrilo::claveBoton(k, 2, vadrilo::sufijoApp)) ==
           plataforma::Valor::cadena(editor.string());
  };
  // Se escribe cuando el diálogo tiene el teclado (sin gestor de ventanas, lo toma él al
  // enseñarse, no al crearse); si una vez no llegó, se borra lo escrito y otra vez.
  for (int intento = 0; intento < 3 && !elegida(); ++intento) {
    std::vector<std::string> enfocar = dialogo;
    enfocar.insert(enfocar.end(), {"windowfocus", "--sync", "%1"});
    ASSERT_TRUE(orden(enfocar));
    ASSERT_TRUE(orden({"xdotool", "key", "ctrl+a"}));
    ASSERT_TRUE(orden({"xdotool", "type", "--delay", "20", editor.string()}));
    ASSERT_TRUE(orden({"xdotool", "key", "Return"}));
    hasta(elegida, 5s);
  }
  EXPECT_TRUE(elegida()) << pantalla().texto("detalle2");
  EXPECT_TRUE(pantalla().esperarTexto("detalle2", "editor-de-prueba"))
      << pantalla().texto("detalle2");
}

TEST_F(VentanaEnElInvitado, ParadoElAgenteVuelveAArrancar) {
  std::vector<int> antes = procesos("VadriloAgent");
  ASSERT_EQ(antes.size(), 1u);
  if (hayServicios()) {
    // Si acaba, el gestor lo vuelve a arrancar (a los 10 s, como el KeepAlive de launchd).
    ASSERT_EQ(::kill(antes.front(), SIGTERM), 0);
    EXPECT_TRUE(hasta(
        [&] {
          auto ahora = procesos("VadriloAgent");
          return ahora.size() == 1 && ahora.front() != antes.front() && !ratonDelAgente().empty();
        },
        30s));
    ASSERT_TRUE(orden({"systemctl", "--user", "stop", etiqueta + ".service"}));
  } else {
    ASSERT_EQ(::kill(antes.front(), SIGTERM), 0);
  }
  EXPECT_TRUE(hasta([] { return procesos("VadriloAgent").empty(); }));
  // Abrir otra vez la ventana lo arranca.
  ASSERT_TRUE(pantalla().cerrar());
  ASSERT_TRUE(pantalla().abrir(banco().paquete)) << pantalla().salida();
  EXPECT_TRUE(pantalla().esperarEstado("Agente Vadrilo 0.4 funcionando.", banco().paquete))
      << pantalla().texto("estado");
  EXPECT_EQ(procesos("VadriloAgent").size(), 1u);
  // Y sigue con los ajustes de antes: cinco líneas, invertidas.
  EXPECT_TRUE(hasta([] { return muescaArriba() == 5 * 120.0; }));
}

TEST_F(VentanaEnElInvitado, DesinstalarParaElAgenteQuitaElServicioYTiraElPaqueteALaPapelera) {
  ASSERT_TRUE(pantalla().clic("desinstalarBtn"));
  ASSERT_TRUE(pantalla().clic("hoja.1"));  // "Desinstalar"; "Cancelar" es el primero
  EXPECT_TRUE(pantalla().esperarTexto("estado", "Desinstalado: cierra esta ventana."))
      << pantalla().texto("estado");
  EXPECT_TRUE(hasta([] { return procesos("VadriloAgent").empty(); }));
  EXPECT_TRUE(hasta([] { return ratonDelAgente().empty(); }));
  std::error_code ec;
  EXPECT_FALSE(fs::exists(unidad(), ec));
  EXPECT_FALSE(fs::exists(entradaArranque(), ec));
  EXPECT_FALSE(fs::exists(banco().paquete, ec));
  EXPECT_TRUE(fs::is_directory(
      fs::path(casa()) / ".local" / "share" / "Trash" / "files" / "Vadrilo.prefPane", ec));
  EXPECT_TRUE(fs::exists(archivoAjustes(), ec));  // los ajustes se quedan
  if (hayServicios()) {
    std::string activo;
    orden({"systemctl", "--user", "is-active", etiqueta + ".service"}, &activo);
    EXPECT_NE(activo, "active\n");
  }
  EXPECT_TRUE(pantalla().cerrar());
}

// Sin la regla de udev: el agente arranca pero no puede abrir los ratones, y la ventana lo dice.
TEST(SinPermiso, LaVentanaDiceQueAlAgenteLeFaltaElPermisoDeLeerElRaton) {
  Pantalla p;
  const std::string paquete = instalarPaquete();
  ASSERT_FALSE(paquete.empty());
  ASSERT_TRUE(p.abrir(paquete)) << p.salida();
  EXPECT_TRUE(p.esperarEstado("El agente funciona, pero no puede leer el ratón", paquete))
      << p.texto("estado");
  EXPECT_EQ(procesos("VadriloAgent").size(), 1u);
  EXPECT_TRUE(ratonDelAgente().empty());
  EXPECT_TRUE(p.cerrar());
}

}  // namespace
}  // namespace prueba_linux
