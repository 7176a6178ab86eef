// Desinstalar: se pregunta en una hoja (lo prudente, "Cancelar", primero y por defecto); si se
// confirma, el puntero vuelve al sistema, el agente se para y se quita de launchd y de los
// ítems de inicio, y el panel se va a la Papelera. Las preferencias se quedan.
#include "pane/palabras.h"
#include "pane/vadrilo_pane.h"
#include "plataforma/archivos.h"

namespace panel {

namespace {

constexpr int respuestaDesinstalar = ui::Alerta::primerBoton + 1;
constexpr double esperaAntesDePararS = 0.5;

std::pair<std::string, std::string> carpetaYNombre(const std::string& ruta) {
  auto barra = ruta.rfind('/');
  if (barra == std::string::npos) return {"", ruta};
  return {ruta.substr(0, barra), ruta.substr(barra + 1)};
}

bool aLaPapelera(const std::string& ruta) {
  auto [carpeta, nombre] = carpetaYNombre(ruta);
  return plataforma::reciclar(carpeta, {nombre});
}

}  // namespace

void VadriloPane::desinstalar(ui::Objeto*) {
  // Confirmada y a la espera de su último paso, no hay nada más que preguntar.
  if (desinstalacion != Desinstalacion::no) return;
  auto a = std::make_unique<ui::Alerta>();
  a->ponerMensaje("¿Desinstalar Vadrilo?");
  a->ponerInformativo(
      enSistema("Se para el agente y el panel va a la Papelera (tus ajustes se quedan). Después "
                "cierra Preferencias del Sistema."));
  a->agregarBoton("Cancelar");
  a->agregarBoton("Desinstalar");
  ui::Alerta::mostrarComoHoja(std::move(a), *ventana(), this,
                              ui::selectorFin(&VadriloPane::desinstalarFin), nullptr);
}

void VadriloPane::desinstalarFin(ui::Alerta*, int respuesta, void*) {
  if (respuesta != respuestaDesinstalar || desinstalacion != Desinstalacion::no) return;
  desinstalacion = Desinstalacion::pendiente;
  // Con el agente aún en marcha, para que devuelva el puntero al sistema. Su ".confirmar" le
  // llega después de esta llamada: si se le parase aquí mismo no lo vería nunca, y el puntero
  // se quedaría con la aceleración del agente. Se le deja un momento antes de pararlo.
  restablecer(nullptr);
  ui::llamarDespues(this, ui::selector(&VadriloPane::acabarDesinstalacion), nullptr,
                    esperaAntesDePararS);
}

// Una pasada sin estado propio: acabada, otra confirmación empieza una nueva (el panel sigue
// cargado y sus controles funcionan; sin paquete que mover, acaba pidiendo quitarlo a mano).
void VadriloPane::acabarDesinstalacion(ui::Objeto*) {
  if (desinstalacion != Desinstalacion::pendiente) return;
  desinstalacion = Desinstalacion::no;
  ui::cancelarLlamadas(this, ui::selector(&VadriloPane::acabarDesinstalacion), nullptr);
  std::string lista = rutaLaunchAgent();
  std::string paquete = plataforma::rutaPaqueteCargado();
  if (plataforma::existeArchivo(lista)) {
    launchctl("unload");
    aLaPapelera(lista);
  }
  plataforma::Arreglo items = itemsDeInicio();
  if (quitarItemsVadrilo(items, nullptr)) guardarItems(items);
  if (int pid = pidAgente(); pid != 0) plataforma::mandarSenal(pid, 15);
  estado->ponerTexto(enSistema(
      aLaPapelera(paquete) ? "Desinstalado: cierra Preferencias del Sistema."
                           : "Agente parado. Quita el panel a mano (clic derecho → Eliminar)."));
}

}  // namespace panel
