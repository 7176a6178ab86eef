// El agente visto desde el panel: cada selección comprueba que está instalado (un agente de
// launchd en 10.5, un ítem de inicio en 10.4) y en marcha, y luego le pregunta cómo está.
//
//   LaunchAgent leído  igual  agente en marcha  pasos                                 respuesta
//   sí                 sí     sí                ninguno                               false
//   sí                 sí     no                load                                  true
//   sí                 no     —                 unload; SIGTERM; carpeta; escribir; load  true*
//   no                 —      —                 SIGTERM; carpeta; escribir; load      true*
//   (* false y el aviso de escritura si no se pudo escribir; entonces no se carga nada)
#include <cmath>
#include <cstring>

#include "agent/nombres.h"
#include "pane/palabras.h"
#include "pane/vadrilo_pane.h"
#include "plataforma/archivos.h"
#include "plataforma/avisos.h"
#include "plataforma/preferencias.h"

namespace panel {

using plataforma::Arreglo;
using plataforma::Diccionario;
using plataforma::Valor;

namespace {

constexpr const char* nombreAgente = "VadriloAgent";
constexpr const char* dominioInicio = "com.apple.loginwindow";
constexpr const char* claveInicio = "AutoLaunchedApplicationDictionary";
constexpr double esperaTrasArrancarS = 2.5;
constexpr double esperaRespuestaS = 1.5;

std::string etiquetaTrabajo() {
  return std::string(vadrilo::dominioApp) + ".agent";
}

// Lo que el panel espera encontrar en el LaunchAgent: exactamente estas seis claves.
Diccionario listaEsperada(const std::string& app) {
  return Diccionario{
      {"Label", Valor::cadena(etiquetaTrabajo())},
      {"ProgramArguments",
       Valor::arreglo({Valor::cadena(app + "/Contents/MacOS/" + nombreAgente)})},
      {"LimitLoadToSessionType", Valor::cadena("Aqua")},
      {"RunAtLoad", Valor::booleano(true)},
      {"KeepAlive", Valor::booleano(true)},
      {"ThrottleInterval", Valor::entero(10)},
  };
}

std::string carpetaDe(const std::string& ruta) {
  auto barra = ruta.rfind('/');
  return barra == std::string::npos ? std::string() : ruta.substr(0, barra);
}

const std::string* rutaDeItem(const Valor& item) {
  const Valor* ruta = item.en("Path");
  return ruta != nullptr ? ruta->comoCadena() : nullptr;
}

void alPong(plataforma::CentroAvisos&, void* yo, std::string_view, const std::string* objeto) {
  static_cast<VadriloPane*>(yo)->pong(objeto);
}

}  // namespace

void VadriloPane::didSelect() {
  fallaEscritura = false;
  if (asegurarAgente()) {
    // Un agente recién arrancado necesita un momento para poner su tap.
    ui::llamarDespues(this, ui::selector(&VadriloPane::preguntarAgente), nullptr,
                      esperaTrasArrancarS);
  } else if (!fallaEscritura) {
    preguntarAgente();
  }
}

bool VadriloPane::esLeopardOMas() const {
  return std::floor(plataforma::versionToolkit()) >= 949;
}

std::string VadriloPane::appAgente() const {
  return plataforma::carpetaRecursosPaquete() + "/VadriloAgent.app";
}

std::string VadriloPane::rutaLaunchAgent() const {
  return plataforma::carpetaHome() + "/" + enSistema("Library/LaunchAgents") + "/" +
         etiquetaTrabajo() + ".plist";
}

namespace {

bool mismaLista(const std::optional<Diccionario>& leida, const Diccionario& esperada) {
  return leida && plataforma::igualesComoPropiedades(Valor::diccionario(*leida),
                                                     Valor::diccionario(esperada));
}

}  // namespace

bool VadriloPane::asegurarAgente() {
  std::string app = appAgente();
  if (!esLeopardOMas()) {
    Arreglo items = itemsDeInicio();
    bool quitados = quitarItemsVadrilo(items, &app);
    bool listado = false;
    for (const Valor& item : items) {
      const std::string* ruta = rutaDeItem(item);
      listado = listado || (ruta != nullptr && *ruta == app);
    }
    if (!listado) {
      items.push_back(
          Valor::diccionario({{"Path", Valor::cadena(app)}, {"Hide", Valor::booleano(true)}}));
    }
    if (!listado || quitados) guardarItems(items);
    if (agenteEnMarcha()) return false;
    return plataforma::lanzarAplicacion(app);
  }
  Diccionario esperada = listaEsperada(app);
  std::string ruta = rutaLaunchAgent();
  std::optional<Diccionario> leida = plataforma::leerDiccionarioDeArchivo(ruta);
  if (mismaLista(leida, esperada)) {
    if (agenteEnMarcha()) return false;
    launchctl("load");
    return true;
  }
  if (leida) launchctl("unload");
  if (int pid = pidAgente(); pid != 0) plataforma::mandarSenal(pid, 15);
  plataforma::crearCarpeta(carpetaDe(ruta));
  if (!plataforma::escribirDiccionarioAtomico(ruta, esperada)) {
    estado->ponerTexto(enSistema("No se pudo escribir el LaunchAgent en ~/Library/LaunchAgents."));
    fallaEscritura = true;
    return false;
  }
  launchctl("load");
  return true;
}

void VadriloPane::launchctl(const std::string& verbo) {
  std::vector<std::string> argumentos{verbo};
  if (verbo == "load") {
    argumentos.push_back("-S");
    argumentos.push_back("Aqua");
  }
  argumentos.push_back(rutaLaunchAgent());
  try {
    plataforma::ejecutarTarea("/bin/launchctl", argumentos);
  } catch (const plataforma::ExcepcionToolkit&) {
    // Un launchctl que falta o no arranca no se avisa: la pregunta al agente dirá qué pasa.
  }
}

Arreglo VadriloPane::itemsDeInicio() {
  auto v = plataforma::copiarValor(claveInicio, dominioInicio, plataforma::Host::cualquiera);
  if (v && v->comoArreglo() != nullptr) return *v->comoArreglo();
  return {};
}

void VadriloPane::guardarItems(const Arreglo& items) {
  plataforma::ponerValor(claveInicio, Valor::arreglo(items), dominioInicio,
                         plataforma::Host::cualquiera);
  plataforma::sincronizar(dominioInicio, plataforma::Host::cualquiera);
}

bool VadriloPane::quitarItemsVadrilo(Arreglo& items, const std::string* conservar) {
  bool quitado = false;
  // De atrás adelante, para que quitar no mueva lo que falta por mirar.
  for (std::size_t i = items.size(); i-- > 0;) {
    const std::string* ruta = rutaDeItem(items[i]);
    if (ruta == nullptr || plataforma::ultimoComponente(*ruta) != "VadriloAgent.app") continue;
    if (conservar != nullptr && *ruta == *conservar) continue;
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
    quitado = true;
  }
  return quitado;
}

int VadriloPane::pidAgente() const {
  auto procesos = plataforma::procesosDeUsuario(plataforma::idUsuarioReal());
  if (!procesos) return 0;
  int pid = 0;
  // Con varios, gana el último de la lista.
  for (const auto& p : *procesos) {
    if (std::strncmp(p.comando, nombreAgente, 16) == 0) pid = p.pid;
  }
  return pid;
}

bool VadriloPane::agenteEnMarcha() const {
  return pidAgente() != 0;
}

void VadriloPane::preguntarAgente(ui::Objeto*) {
  respondio = false;
  estado->ponerTexto("Buscando el agente…");
  plataforma::centroDistribuido().publicar(vadrilo::nombreAviso(vadrilo::sufijoPing));
  ui::llamarDespues(this, ui::selector(&VadriloPane::sinRespuesta), nullptr, esperaRespuestaS);
}

void VadriloPane::pong(const std::string* objeto) {
  respondio = true;
  std::string texto = objeto != nullptr ? *objeto : "";
  if (texto.rfind("activo", 0) == 0) {
    // "activo" y un blanco, luego la versión; sin versión, la frase sin ella.
    estado->ponerTexto(texto.size() > 7 ? "Agente Vadrilo " + texto.substr(7) + " funcionando."
                                        : "Agente Vadrilo funcionando.");
    return;
  }
  estado->ponerTexto(
      enSistema("El agente funciona, pero falta «Permitir acceso para dispositivos de ayuda» "
                "(Acceso Universal)."));
}

void VadriloPane::sinRespuesta(ui::Objeto*) {
  if (respondio) return;
  estado->ponerTexto(agenteEnMarcha()
                         ? "El agente funciona, pero no contesta al panel: cierra la sesión y "
                           "vuelve a entrar."
                         : "El agente no está en marcha: cierra la sesión y vuelve a entrar.");
}

void VadriloPane::observarPong() {
  plataforma::centroDistribuido().observar(this, alPong, vadrilo::nombreAviso(vadrilo::sufijoPong));
}

}  // namespace panel
