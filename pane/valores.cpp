// Los controles son una vista viva de las preferencias: se cargan de ellas, y cualquier cambio
// las reescribe todas, sincroniza, refresca la vista y, 0,15 s después del último, pide al
// agente que recargue.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string_view>
#include <variant>

#include "agent/nombres.h"
#include "pane/vadrilo_pane.h"
#include "plataforma/avisos.h"
#include "plataforma/preferencias.h"

namespace panel {

using plataforma::Valor;

namespace {

constexpr double retrasoAvisoS = 0.15;

// La clave de un botón como texto.
std::string claveBoton(int n, const char* sufijo) {
  char buf[64];
  return vadrilo::claveBoton(buf, n, sufijo);
}

// f must hold exactly one conversion and it must take a double; anything past 63 bytes is cut.
std::string formato(const char* f, double x) {
  char buf[64];
  std::snprintf(buf, sizeof buf, f, x);
  return buf;
}

// El menú enseña lo que usará el agente: el mismo truncado y el mismo recorte.
int codigoMostrado(double x, const vadrilo::Ajuste& f) {
  // Clamping lets NaN through and converting NaN to int is undefined, so it becomes the minimum
  // here.
  if (std::isnan(x)) return static_cast<int>(f.minimo);
  // Clamped before converting, since a double outside the range of int cannot be converted either.
  // With limits 0 and 2, 1.9 gives 1 and 7 gives 2.
  return static_cast<int>(std::clamp(std::trunc(x), f.minimo, f.maximo));
}

// Lo que enseña un control, como número, y cómo se guarda: con el tipo y el redondeo de su fila.
double enControl(const ui::Boton* b) {
  return b->estado();
}
double enControl(const ui::Deslizador* d) {
  return d->valor();
}
double enControl(const ui::Emergente* m) {
  return m->indiceSeleccionado();
}

// alMasCercano sends halves upwards, also below zero: 2.5 gives 3 and -2.5 gives -2, where
// std::round would give -3.
double redondeado(const vadrilo::Ajuste& f, double x) {
  switch (f.redondeo) {
    case vadrilo::Redondeo::alMasCercano:
      return std::floor(x + 0.5);
    case vadrilo::Redondeo::haciaAbajo:
      return std::floor(x);
    case vadrilo::Redondeo::ninguno:
      break;
  }
  return x;
}

// redondeo counts only on the path that ends in Valor::real; an integer row returns earlier and
// just drops the fraction.
Valor guardable(const vadrilo::Ajuste& f, double x) {
  switch (f.tipo) {
    case vadrilo::Tipo::booleano:
      return Valor::booleano(x == 1);  // la casilla encendida
    case vadrilo::Tipo::entero:
      return Valor::entero(static_cast<std::int64_t>(x));
    case vadrilo::Tipo::real:
    case vadrilo::Tipo::cadena:
      break;
  }
  return Valor::real(redondeado(f, x));
}

// El control de cada fila de la tabla de ajustes, en el orden de la tabla. Las casillas leen
// el booleano guardado; los deslizadores, el real (y lo recortan a su intervalo); el menú del
// modo, sin etiquetas, elige por índice.
template <class T>
using Campo = T* VadriloPane::*;
using Control = std::variant<Campo<ui::Boton>, Campo<ui::Deslizador>, Campo<ui::Emergente>>;
// Holds a pointer to the member, not to the control, so the table can be constexpr. It is resolved
// against a panel with this->*campo, once loadMainView has filled the fields.
struct Enlace {
  const char* clave;
  Control control;
};

// clang-format off
constexpr Enlace enlaces[] = {
    {vadrilo::claveInvertirVertical,   &VadriloPane::invertirV},
    {vadrilo::claveInvertirHorizontal, &VadriloPane::invertirH},
    {vadrilo::claveModoRueda,          &VadriloPane::modo},
    {vadrilo::claveLineasPorPaso,      &VadriloPane::lineas},
    {vadrilo::clavePixelesPorPaso,     &VadriloPane::pixeles},
    {vadrilo::claveDuracionSuaveMs,    &VadriloPane::duracion},
    {vadrilo::claveControlarPuntero,   &VadriloPane::controlarPuntero},
    {vadrilo::claveVelocidad,          &VadriloPane::velocidad},
    {vadrilo::claveSinAceleracion,     &VadriloPane::sinAceleracion},
    {vadrilo::claveCurvaPropia,        &VadriloPane::curva},
    {vadrilo::claveCurvaSensibilidad,  &VadriloPane::cSens},
    {vadrilo::claveCurvaAceleracion,   &VadriloPane::cAcel},
    {vadrilo::claveCurvaUmbral,        &VadriloPane::cUmbral},
    {vadrilo::claveCurvaExponente,     &VadriloPane::cExp},
    {vadrilo::claveCurvaTope,          &VadriloPane::cTope},
};
// clang-format on

constexpr bool enElOrdenDeLaTabla() {
  if (std::size(enlaces) != std::size(vadrilo::ajustes)) return false;
  for (std::size_t i = 0; i < std::size(enlaces); ++i) {
    // string_view compares the text; comparing the two const char* would compare addresses.
    if (std::string_view(enlaces[i].clave) != vadrilo::ajustes[i].clave) return false;
  }
  return true;
}
// cargarValores and cambio walk both tables with a single index. A row added or moved in only one
// of them would store a control's value under another setting's key, so it must not compile.
static_assert(enElOrdenDeLaTabla(), "cada ajuste con su control, en el orden de la tabla");

void mostrar(const VadriloPane& p, const vadrilo::Ajuste& f, ui::Boton* b) {
  b->ponerEstado(p.booleano(f.clave, f.porDefecto != 0));
}
void mostrar(const VadriloPane& p, const vadrilo::Ajuste& f, ui::Deslizador* d) {
  d->ponerValor(p.real(f.clave, f.porDefecto));
}
void mostrar(const VadriloPane& p, const vadrilo::Ajuste& f, ui::Emergente* m) {
  m->seleccionarIndice(codigoMostrado(p.real(f.clave, f.porDefecto), f));
}

}  // namespace

std::optional<Valor> VadriloPane::valor(const char* clave) const {
  return plataforma::copiarValorApp(clave, vadrilo::dominioApp);
}

// Writes without synchronising. Whoever needs the agent to see the value has to go on to cambio,
// as atajoGrabado and elegir do after storing theirs.
void VadriloPane::guardar(const char* clave, std::optional<Valor> v) {
  plataforma::ponerValorApp(clave, std::move(v), vadrilo::dominioApp);
}

double VadriloPane::real(const char* clave, double porDefecto) const {
  auto v = valor(clave);
  return v ? plataforma::valorDoble(*v) : porDefecto;
}

bool VadriloPane::booleano(const char* clave, bool porDefecto) const {
  auto v = valor(clave);
  return v ? plataforma::valorLogico(*v) : porDefecto;
}

// Needs every control already built, because the fields start as null. The texts come last: they
// are worked out from what the controls now show.
void VadriloPane::cargarValores() {
  for (std::size_t i = 0; i < std::size(enlaces); ++i) {
    const vadrilo::Ajuste& f = vadrilo::ajustes[i];
    std::visit([&](auto campo) { mostrar(*this, f, this->*campo); }, enlaces[i].control);
  }
  const vadrilo::Ajuste& a = vadrilo::ajusteBoton(vadrilo::sufijoAccion);
  for (int n = 1; n <= 4; ++n) {
    // a.clave acts as a suffix that is joined to the button number, so one row of the table serves
    // all four buttons.
    double c = real(claveBoton(n, a.clave).c_str(), a.porDefecto);
    // Chosen by label, not by index: the menu has separators and its own order, so a position in
    // it is not an action code.
    accion[n]->seleccionarEtiqueta(codigoMostrado(c, a));
  }
  refrescarTextos();
}

// Stores every setting, not just the one that changed, so defaults and clamped values on show
// become stored values at the first change. remitente is only compared with this: a call the panel
// signs itself leaves the pointer test alone.
void VadriloPane::cambio(ui::Objeto* remitente) {
  using namespace vadrilo;
  for (std::size_t i = 0; i < std::size(enlaces); ++i) {
    const Ajuste& f = ajustes[i];
    double x = std::visit([&](auto campo) { return enControl(this->*campo); }, enlaces[i].control);
    guardar(f.clave, guardable(f, x));
  }
  const Ajuste& a = ajusteBoton(sufijoAccion);
  for (int n = 1; n <= 4; ++n) {
    guardar(claveBoton(n, a.clave).c_str(), guardable(a, accion[n]->etiquetaSeleccionada()));
  }
  // El agente, otro proceso, sólo ve lo sincronizado: antes de pedirle que recargue.
  plataforma::sincronizarApp(dominioApp);
  refrescarTextos();
  if (remitente != this) {
    if (hayCambiosSinGuardar()) {
      empezarPrueba();
    } else {
      ocultarPrueba();
    }
  }
  auto s = ui::selector(&VadriloPane::avisar);
  // Dropping the pending call before scheduling another restarts the wait: changes at 0, 0.1 and
  // 0.2 s give a single notice at about 0.35 s.
  ui::cancelarLlamadas(this, s, nullptr);
  ui::llamarDespues(this, s, nullptr, retrasoAvisoS);
}

namespace {

// The action comes from the menu, but the shortcut text and the application come from the
// preferences, so they must be stored before this runs.
void refrescarFila(VadriloPane& p, int n) {
  int c = p.accion[n]->etiquetaSeleccionada();
  p.grabador[n]->ponerOculta(c != vadrilo::accionAtajo);
  p.elegirApp[n]->ponerOculta(c != vadrilo::accionAbrirApp);
  p.detalle[n]->ponerTexto("");
  if (c == vadrilo::accionAtajo) {
    auto texto = p.valor(claveBoton(n, vadrilo::sufijoTexto).c_str());
    // t points into the value held by texto, which therefore has to outlive its use.
    const std::string* t = texto ? texto->comoCadena() : nullptr;
    p.grabador[n]->ponerTitulo(t != nullptr ? *t : "Grabar atajo");
  } else if (c == vadrilo::accionAbrirApp) {
    auto app = p.valor(claveBoton(n, vadrilo::sufijoApp).c_str());
    const std::string* ruta = app ? app->comoCadena() : nullptr;
    p.detalle[n]->ponerTexto(ruta != nullptr
                                 ? plataforma::sinExtension(plataforma::ultimoComponente(*ruta))
                                 : "(ninguna)");
  }
}

}  // namespace

// Disabling a control does not touch its value, so cambio goes on storing it and it is still there
// when enabled again.
void VadriloPane::refrescarTextos() {
  txtLineas->ponerTexto(formato("%.0f", lineas->valor()));
  txtPixeles->ponerTexto(formato("%.0f px", pixeles->valor()));
  txtDuracion->ponerTexto(formato("%.0f ms", duracion->valor()));
  // The comparison uses the exact value, not the rounded text: 3.00 has no suffix, while 3.004 is
  // shown as 3.00 with it.
  txtVelocidad->ponerTexto(formato("%.2f", velocidad->valor()) +
                           (velocidad->valor() > 3.0 ? " (más que Apple)" : ""));
  bool control = controlarPuntero->estado() == 1, conCurva = curva->estado() == 1;
  lineas->ponerHabilitado(modo->indiceSeleccionado() == vadrilo::modoLineas);
  pixeles->ponerHabilitado(modo->indiceSeleccionado() == vadrilo::modoSuave);
  duracion->ponerHabilitado(modo->indiceSeleccionado() == vadrilo::modoSuave);
  // The curve wins over the other two pointer settings. Its own sliders, below, depend on its
  // checkbox alone, even with controlarPuntero off.
  sinAceleracion->ponerHabilitado(control && !conCurva);
  velocidad->ponerHabilitado(control && !conCurva && sinAceleracion->estado() != 1);
  for (ui::Deslizador* d : {cSens, cAcel, cUmbral, cExp, cTope}) d->ponerHabilitado(conCurva);
  tSens->ponerTexto(formato("× %.2f", cSens->valor()));
  tAcel->ponerTexto(formato("%.2f", cAcel->valor()));
  tUmbral->ponerTexto(formato("%.1f cuentas", cUmbral->valor()));
  tExp->ponerTexto(formato("%.2f", cExp->valor()));
  tTope->ponerTexto(formato("× %.1f máx.", cTope->valor()));
  for (int n = 1; n <= 4; ++n) refrescarFila(*this, n);
}

// The notice carries no values, only its name, which is why cambio synchronises the preferences
// before scheduling it. The parameter is there to fit the selector.
void VadriloPane::avisar(ui::Objeto*) {
  plataforma::centroDistribuido().publicar(vadrilo::nombreAviso(vadrilo::sufijoRecargar));
}

}  // namespace panel
