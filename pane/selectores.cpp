// Las dos acciones que piden algo más que elegir en el menú: un atajo de teclado grabado con el
// grabador de la fila y una aplicación elegida en el panel de abrir.
#include <cstdio>

#include "agent/nombres.h"
#include "pane/vadrilo_pane.h"
#include "plataforma/texto.h"

namespace panel {

using plataforma::Valor;

namespace {

// Los símbolos, en el orden en que se ponen delante de la tecla.
std::string simbolos(std::uint64_t banderas) {
  std::string s;
  if (banderas & vadrilo::modControl) s += "⌃";
  if (banderas & vadrilo::modOpcion) s += "⌥";
  if (banderas & vadrilo::modMayusculas) s += "⇧";
  if (banderas & vadrilo::modComando) s += "⌘";
  return s;
}

// La tecla en mayúsculas; las de control y las de 0xF700 en adelante (flechas, funciones,
// Inicio, Fin...) no se ven: van por su código.
std::string parteTecla(const ui::EventoTecla& e) {
  std::u16string m = plataforma::aMayusculas(e.caracteresSinModificadores);
  if (m.empty() || static_cast<std::uint16_t>(m[0] - 0x20) > 0xF6DF) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "tecla %d", e.codigoTecla);
    return buf;
  }
  return plataforma::aUtf8(m);
}

}  // namespace

void VadriloPane::atajoGrabado(ui::Objeto* evento) {
  auto* g = dynamic_cast<VDRGrabador*>(ventana()->primerRespondedor());
  int n = g != nullptr ? g->etiqueta() : 0;
  auto* tecla = dynamic_cast<ui::ObjetoTecla*>(evento);
  if (tecla == nullptr || n == 0) {
    refrescarTextos();  // el grabador vuelve a enseñar lo guardado
    return;
  }
  const ui::EventoTecla& e = tecla->evento;
  char k[64];
  guardar(vadrilo::claveBoton(k, n, vadrilo::sufijoTecla), Valor::entero(e.codigoTecla));
  guardar(vadrilo::claveBoton(k, n, vadrilo::sufijoMods),
          Valor::entero(static_cast<std::int64_t>(e.banderas & vadrilo::mascaraModificadores)));
  guardar(vadrilo::claveBoton(k, n, vadrilo::sufijoTexto),
          Valor::cadena(simbolos(e.banderas) + parteTecla(e)));
  // Al soltar el foco, el grabador avisa otra vez sin evento: ya enseña el texto nuevo.
  ventana()->hacerPrimerRespondedor(nullptr);
  cambio(nullptr);
}

void VadriloPane::elegir(ui::Objeto* remitente) {
  auto* boton = dynamic_cast<ui::Vista*>(remitente);
  int n = boton != nullptr ? boton->etiqueta() : 0;
  ui::PanelAbrir panel;
  panel.ponerPuedeElegirCarpetas(false);
  panel.ponerSeleccionMultiple(false);
  if (panel.ejecutarModal("/Applications", "", {"app"}) != ui::PanelAbrir::respuestaAceptar ||
      panel.nombres().empty()) {
    return;
  }
  char k[64];
  guardar(vadrilo::claveBoton(k, n, vadrilo::sufijoApp), Valor::cadena(panel.nombres().front()));
  cambio(nullptr);
}

}  // namespace panel
