// Una ejecución modal (el panel de abrir, que pregunta al anfitrión): mientras dura, el bucle no
// atiende nada aunque el anfitrión llame a atenderBucle desde el bucle de su diálogo. Como en el
// sistema, los relojes, las llamadas diferidas y los avisos del proceso esperan a que acabe, y
// ninguno corre dentro de la llamada del panel que la abrió.
#pragma once

namespace plataforma::interno {

class EjecucionModal {
 public:
  EjecucionModal();
  ~EjecucionModal();
  EjecucionModal(const EjecucionModal&) = delete;
  EjecucionModal& operator=(const EjecucionModal&) = delete;
};

}  // namespace plataforma::interno
