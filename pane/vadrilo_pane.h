// VadriloPane, el panel de ajustes: construye su vista en código, mantiene controles y
// preferencias a la par, instala y consulta al agente, lleva su lado de la prueba del puntero
// y puede desinstalar el producto. Una sola clase; su trabajo está repartido por archivos.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "pane/grabador.h"
#include "plataforma/ui.h"
#include "plataforma/valores.h"

namespace panel {

namespace ui = plataforma::ui;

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

  // La prueba del puntero en el panel.
  bool hayCambiosSinGuardar();
  void empezarPrueba();
  void ocultarPrueba();
  void guardarCambios(ui::Objeto* remitente);
  void restablecer(ui::Objeto* remitente);

  // Atajos y aplicaciones de los botones.
  void atajoGrabado(ui::Objeto* evento);
  void elegir(ui::Objeto* remitente);

  // Desinstalar.
  void desinstalar(ui::Objeto* remitente);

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
  std::optional<plataforma::Diccionario> guardado;
  bool respondio = false;
  // Por número de botón (1 derecho, 2 central, 3 y 4); la entrada 0 no se usa.
  std::array<ui::Emergente*, 5> accion{};
  std::array<VDRGrabador*, 5> grabador{};
  std::array<ui::Boton*, 5> elegirApp{};
  std::array<ui::CampoTexto*, 5> detalle{};
};

}  // namespace panel
