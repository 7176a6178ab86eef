// Lo que hay alrededor de los programas: el Dock, la apertura de aplicaciones, el panel de
// abrir y el sistema HID.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "mundo/registros.h"

namespace plataforma::interno {

using ConexionHidAbierta = std::uint32_t;

struct SistemaAlrededor {
  bool funcionDock = true;
  std::uint64_t busquedasFunciones = 0;
  std::vector<sim::AvisoDock> avisosDock;
  std::vector<sim::AplicacionAbierta> abiertas;
  bool hidSeAbre = true;
  int hidRespuesta = 0;
  ConexionHidAbierta conexiones = 0;
  std::vector<sim::AceleracionPuesta> aceleraciones;
  // Lo que el usuario hará en los próximos paneles de abrir (vacío: cancelar): una ruta, o
  // cancelar, tras tenerlo abierto un rato.
  struct RespuestaPanelAbrir {
    std::optional<std::string> ruta;
    double esperaS = 0;
  };
  std::deque<RespuestaPanelAbrir> respuestasPanelAbrir;
  sim::PreguntaPanelAbrir preguntaPanelAbrir;  // si la hay, manda sobre las preparadas
  std::vector<sim::PanelAbrirVisto> panelesAbrir;
};

}  // namespace plataforma::interno
