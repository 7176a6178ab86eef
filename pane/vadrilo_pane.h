// VadriloPane, el panel de ajustes: construye su vista en código, mantiene controles y
// preferencias a la par, instala y consulta al agente, lleva su lado de la prueba del puntero
// y puede desinstalar el producto. Una sola clase; su trabajo está repartido por archivos.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "pane/grabador.h"
#include "plataforma/ui.h"
#include "plataforma/valores.h"

namespace panel {

namespace ui = plataforma::ui;

// Los valores del puntero en las preferencias: cada una de las nueve claves con su valor, o
// vacío (la marca de nulo) si no tiene ninguno.
using FotoPuntero = std::map<std::string, std::optional<plataforma::Valor>, std::less<>>;
bool mismaFoto(const FotoPuntero& a, const FotoPuntero& b);

class VadriloPane : public ui::PanelPreferencias {
 public:
  VadriloPane() = default;
  ~VadriloPane() override;

  // El anfitrión.
  ui::Vista* loadMainView() override;
  void mainViewDidLoad() override;

  // Construcción de la vista.
  ui::CampoTexto* etiqueta(const std::string& texto, ui::Marco marco);
  ui::Boton* casilla(const std::string& titulo, ui::Marco marco);
  ui::Deslizador* deslizador(ui::Marco marco, double minimo, double maximo);

  // Preferencias y controles.
  std::optional<plataforma::Valor> valor(const char* clave) const;
  void guardar(const char* clave, std::optional<plataforma::Valor> v);
  double real(const char* clave, double porDefecto) const;
  bool booleano(const char* clave, bool porDefecto) const;
  void cargarValores();
  void cambio(ui::Objeto* remitente);
  void refrescarTextos();
  void avisar(ui::Objeto* = nullptr);

  // El agente: instalarlo, arrancarlo y preguntarle.
  void didSelect() override;
  bool asegurarAgente();
  bool esLeopardOMas() const;
  std::string appAgente() const;
  std::string rutaLaunchAgent() const;
  void launchctl(const std::string& verbo);
  plataforma::Arreglo itemsDeInicio();
  void guardarItems(const plataforma::Arreglo& items);
  bool quitarItemsVadrilo(plataforma::Arreglo& items, const std::string* conservar);
  int pidAgente() const;
  bool agenteEnMarcha() const;
  void preguntarAgente(ui::Objeto* = nullptr);
  void pong(const std::string* objeto);
  void observarPong();
  void sinRespuesta(ui::Objeto* = nullptr);

  // La prueba del puntero en el panel.
  FotoPuntero punteroEnPrefs();
  void fotoGuardada();
  bool hayCambiosSinGuardar();
  void empezarPrueba();
  void tic(ui::Objeto* temporizador);
  void ocultarPrueba();
  void trasDeshacer(ui::Objeto* = nullptr);
  void volverALoGuardado();
  void guardarCambios(ui::Objeto* remitente);
  void restablecer(ui::Objeto* remitente);
  void deshecho();
  RespuestaSalida shouldUnselect() override;
  void alertaFin(ui::Alerta* alerta, int respuesta, void* contexto);

  // Atajos y aplicaciones de los botones.
  void atajoGrabado(ui::Objeto* evento);
  void elegir(ui::Objeto* remitente);

  // Desinstalar.
  void desinstalar(ui::Objeto* remitente);
  void desinstalarFin(ui::Alerta* alerta, int respuesta, void* contexto);
  void acabarDesinstalacion(ui::Objeto* = nullptr);

  // Los controles, en el orden en que se declaran; la vista es su dueña.
  ui::Boton* invertirV = nullptr;
  ui::Boton* invertirH = nullptr;
  ui::Boton* controlarPuntero = nullptr;
  ui::Boton* sinAceleracion = nullptr;
  ui::Emergente* modo = nullptr;
  ui::Deslizador* lineas = nullptr;
  ui::Deslizador* pixeles = nullptr;
  ui::Deslizador* duracion = nullptr;
  ui::Deslizador* velocidad = nullptr;
  ui::CampoTexto* txtLineas = nullptr;
  ui::CampoTexto* txtPixeles = nullptr;
  ui::CampoTexto* txtDuracion = nullptr;
  ui::CampoTexto* txtVelocidad = nullptr;
  ui::CampoTexto* estado = nullptr;
  ui::Boton* curva = nullptr;
  ui::Deslizador* cSens = nullptr;
  ui::Deslizador* cAcel = nullptr;
  ui::Deslizador* cUmbral = nullptr;
  ui::Deslizador* cExp = nullptr;
  ui::Deslizador* cTope = nullptr;
  ui::CampoTexto* tSens = nullptr;
  ui::CampoTexto* tAcel = nullptr;
  ui::CampoTexto* tUmbral = nullptr;
  ui::CampoTexto* tExp = nullptr;
  ui::CampoTexto* tTope = nullptr;
  ui::Boton* guardarBtn = nullptr;
  ui::Boton* restablecerBtn = nullptr;
  ui::CampoTexto* aviso = nullptr;
  std::unique_ptr<ui::Temporizador> cuenta;
  std::int32_t quedan = 0;
  std::optional<FotoPuntero> guardado;
  ui::Alerta* hoja = nullptr;  // la de salir; la ventana es su dueña mientras está abierta
  bool respondio = false;
  // La última instalación no pudo escribir el LaunchAgent: su aviso se queda a la vista.
  bool fallaEscritura = false;
  // Una pasada de desinstalar confirmada espera su último paso (parar el agente y mandar todo a
  // la Papelera); acabada, vuelve a no haber ninguna y se puede desinstalar otra vez.
  enum class Desinstalacion { no, pendiente };
  Desinstalacion desinstalacion = Desinstalacion::no;
  // Por número de botón (1 derecho, 2 central, 3 y 4); la entrada 0 no se usa.
  std::array<ui::Emergente*, 5> accion{};
  std::array<VDRGrabador*, 5> grabador{};
  std::array<ui::Boton*, 5> elegirApp{};
  std::array<ui::CampoTexto*, 5> detalle{};
};

}  // namespace panel
