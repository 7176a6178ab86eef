// Los controles del panel que se pueden encontrar desde fuera por su identificador: el nombre
// de su campo en VadriloPane (las filas de botones, con su número: "accion1"). La sesión y el
// espejo de la ventana los buscan así en la vista, sin enlazar con el código del panel.
#pragma once

#include <string_view>

namespace vadrilo {

enum class TipoControl { casilla, deslizador, menu, pulsador, grabador, texto };

struct ControlConNombre {
  const char* identificador;
  TipoControl tipo;
};

// clang-format off
inline constexpr ControlConNombre controlesConNombre[] = {
    {"invertirV",        TipoControl::casilla},
    {"invertirH",        TipoControl::casilla},
    {"modo",             TipoControl::menu},
    {"lineas",           TipoControl::deslizador},
    {"txtLineas",        TipoControl::texto},
    {"pixeles",          TipoControl::deslizador},
    {"txtPixeles",       TipoControl::texto},
    {"duracion",         TipoControl::deslizador},
    {"txtDuracion",      TipoControl::texto},
    {"controlarPuntero", TipoControl::casilla},
    {"velocidad",        TipoControl::deslizador},
    {"txtVelocidad",     TipoControl::texto},
    {"sinAceleracion",   TipoControl::casilla},
    {"curva",            TipoControl::casilla},
    {"cSens",            TipoControl::deslizador},
    {"tSens",            TipoControl::texto},
    {"cAcel",            TipoControl::deslizador},
    {"tAcel",            TipoControl::texto},
    {"cUmbral",          TipoControl::deslizador},
    {"tUmbral",          TipoControl::texto},
    {"cExp",             TipoControl::deslizador},
    {"tExp",             TipoControl::texto},
    {"cTope",            TipoControl::deslizador},
    {"tTope",            TipoControl::texto},
    {"accion1",          TipoControl::menu},
    {"grabador1",        TipoControl::grabador},
    {"elegirApp1",       TipoControl::pulsador},
    {"detalle1",         TipoControl::texto},
    {"accion2",          TipoControl::menu},
    {"grabador2",        TipoControl::grabador},
    {"elegirApp2",       TipoControl::pulsador},
    {"detalle2",         TipoControl::texto},
    {"accion3",          TipoControl::menu},
    {"grabador3",        TipoControl::grabador},
    {"elegirApp3",       TipoControl::pulsador},
    {"detalle3",         TipoControl::texto},
    {"accion4",          TipoControl::menu},
    {"grabador4",        TipoControl::grabador},
    {"elegirApp4",       TipoControl::pulsador},
    {"detalle4",         TipoControl::texto},
    {"restablecerBtn",   TipoControl::pulsador},
    {"aviso",            TipoControl::texto},
    {"guardarBtn",       TipoControl::pulsador},
    {"estado",           TipoControl::texto},
    {"desinstalarBtn",   TipoControl::pulsador},
};
// clang-format on

// El tipo del control con ese identificador; nulo si el panel no tiene ninguno así.
inline const TipoControl* tipoDeControl(std::string_view identificador) {
  for (const auto& c : controlesConNombre) {
    if (identificador == c.identificador) return &c.tipo;
  }
  return nullptr;
}

}  // namespace vadrilo
