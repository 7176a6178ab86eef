// Las llamadas diferidas del bucle principal (ui::llamarDespues): cada una con su reloj, en la
// lista del proceso que la pidió, de la que sale al dispararse o al cancelarse.
#pragma once

#include <memory>
#include <vector>

#include "plataforma/bucle.h"
#include "plataforma/ui.h"

namespace plataforma::interno {

struct Diferida {
  ui::Objeto* objetivo;
  ui::Selector selector;
  ui::Objeto* arg;
  Reloj reloj;
};

using Diferidas = std::vector<std::shared_ptr<Diferida>>;

}  // namespace plataforma::interno
