// Una sesión de escritorio simulada con los dos entregables: el sistema, el panel instalado,
// el usuario que lo abre, usa el ratón y toca los controles, y el tiempo que pasa. Todo lo que
// ocurre sale por la línea de tiempo.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <istream>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "graficas.h"
#include "linea_tiempo.h"
#include "mundo/anfitrion.h"
#include "mundo/mundo.h"
#include "mundo/usuario.h"
#include "plataforma/ui.h"
#include "plataforma/valores.h"

namespace sesion {

struct Config {
  sim::Sistema sistema = sim::Sistema::leopard;
  bool acceso = true;
  std::vector<plataforma::Rect> pantallas;
  bool medirTaps = false;  // el mundo cronometra las llamadas de los taps (las medidas)
};

class Sesion {
 public:
  // Cada línea de la línea de tiempo, entera y con su salto, en cuanto ocurre.
  using Salida = std::function<void(std::string_view linea)>;
  Sesion(Config config, Salida salida, bool json);
  Sesion(Config config, std::FILE* salida, bool json);
  ~Sesion();

  sim::Mundo& mundo() { return *mundo_; }
  sim::Anfitrion& anfitrion() { return *anfitrion_; }
  // El panel, abierto al menos una vez; nulo si no.
  plataforma::ui::PanelPreferencias* panel();
  // Corre en el proceso del anfitrión (todo lo que toca el panel).
  void enPanel(const std::function<void(plataforma::ui::PanelPreferencias&)>& f);
  // Lo mismo con un control del panel, buscado por su identificador; si el panel no lo tiene
  // (o es de otra clase), lo dice la línea de tiempo.
  template <class T, class F>
  void enControl(const std::string& identificador, F&& f) {
    enPanel([&](plataforma::ui::PanelPreferencias& p) {
      auto* v = dynamic_cast<T*>(sim::buscarPorIdentificador(*p.mainView(), identificador));
      if (v == nullptr) {
        nota("sesión", "el panel no tiene el control «" + identificador + "»");
        return;
      }
      f(*v);
    });
  }
  // Arranca el agente del paquete instalado, como quien lo abre a mano.
  void arrancarAgente();
  // Un aviso distribuido publicado por un proceso ajeno a Vadrilo.
  void avisoAjeno(const std::string& nombre, const std::optional<std::string>& objeto);
  // Se sale de Preferencias del Sistema: el anfitrión suelta el panel.
  void salirDePreferencias();
  // Archivos de la carpeta del usuario (rutas relativas a ella), tocados a mano por el usuario.
  void escribirArchivo(const std::string& ruta, const std::string& bytes);
  void borrarArchivo(const std::string& ruta);
  void permisosDeCarpeta(const std::string& ruta, bool soloLectura);
  // Escribe en la línea de tiempo lo que hay en el archivo, como lista de propiedades.
  void verArchivo(const std::string& ruta);
  // Escribe en la línea de tiempo los relojes armados del agente o del panel.
  void verRelojes(bool delAgente);
  // Corre en un proceso aparte que hace de usuario con un editor (preferencias a mano).
  void aMano(const std::function<void()>& f);

  void abrirPanel();
  // Lo que respondió el panel: si se deja; nada si pidió esperar (su respuesta llega después,
  // en respuestaSalida del panel).
  std::optional<bool> dejarPanel();
  void dibujar(const std::string& ruta);
  // Las gráficas de lo entregado hasta ahora, en SVG: la del último desplazamiento o la curva.
  void dibujarGrafica(bool curva, const std::string& ruta);
  const Graficas& graficas() const { return graficas_; }

  // Otros que siguen en directo lo entregado a las aplicaciones y el diario del mundo, después de
  // la sesión (las gráficas ya están al día). El número que dan sirve para dejar de seguirlos.
  int observarEntregas(std::function<void(const sim::Entrega&)> f);
  int observarDiario(std::function<void(const sim::Anotacion&)> f);
  void dejarDeObservar(int observador);

  void anunciar(int linea, const std::string& texto);
  void nota(const std::string& clase, const std::string& texto);

 private:
  void vigilar();
  void vigilarPanel();
  void vigilarHoja(const plataforma::ui::PanelPreferencias* p);
  void vigilarPreferencias();
  struct Vigilado {
    std::string dominio;
    std::filesystem::path ruta;
    std::optional<std::filesystem::file_time_type> fecha;
    plataforma::Diccionario valores;
  };
  void vigilarArchivo(Vigilado& v);
  // La ruta de un archivo del usuario vista desde la raíz del mundo ("Users/ana/...").
  std::string rutaEnLaRaiz(const std::string& ruta) const;
  void escribir(double t, const std::string& clase, const std::string& texto);

  std::unique_ptr<sim::Mundo> mundo_;
  std::unique_ptr<sim::Anfitrion> anfitrion_;
  int editor_;
  int ajeno_ = 0;  // el proceso que publica avisos ajenos; se crea al primero
  Salida salida_;
  FormatoLinea formato_;
  Graficas graficas_;
  // Los textos del panel que se vigilan, buscados una vez por cada panel que se carga.
  const plataforma::ui::PanelPreferencias* panelVisto_ = nullptr;
  int cargaVista_ = 0;
  const plataforma::ui::Alerta* hojaVista_ = nullptr;
  const plataforma::ui::CampoTexto *estadoVisto_ = nullptr, *avisoVisto_ = nullptr;
  std::string estado_, aviso_;
  bool avisoVisible_ = false;
  bool esperandoSalida_ = false;
  std::vector<Vigilado> vigilados_;
  std::vector<std::pair<int, std::function<void(const sim::Entrega&)>>> observadoresEntregas_;
  std::vector<std::pair<int, std::function<void(const sim::Anotacion&)>>> observadoresDiario_;
  int ultimoObservador_ = 0;
  std::uint64_t cambiosVistos_ = 0;  // los del mundo la última vez que se miraron los archivos
  bool aManoSinVer_ = false;         // la sesión tocó archivos a mano después de mirarlos
};

struct Guion;

struct ErrorGuion;

// Corre un guion ya analizado y escribe su línea de tiempo; con svg, dibuja el panel al final.
// Sólo corren las órdenes que acaban hasta hastaS de tiempo virtual (todas, si no se dice).
void correr(const Guion& guion, std::FILE* salida, bool json, const std::string& svg = {},
            double hastaS = std::numeric_limits<double>::infinity());
// Lo mismo leyendo el guion según corre, ya comprobado (comprobar): si aun así una línea está mal
// (el archivo cambió entre tanto), para ahí y la devuelve.
// Con segundosEnTaps, el mundo cronometra las llamadas de los taps y deja ahí su total (para las
// medidas).
std::optional<ErrorGuion> correr(std::istream& guion, std::FILE* salida, bool json,
                                 const std::string& svg = {},
                                 double hastaS = std::numeric_limits<double>::infinity(),
                                 double* segundosEnTaps = nullptr);

}  // namespace sesion
