// Los controles son una vista viva de las preferencias: se cargan de ellas, y cualquier cambio
// las reescribe todas, sincroniza, refresca la vista y, 0,15 s después del último, pide al
// agente que recargue.
#include <algorithm>
#include <cmath>
#include <cstdio>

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

std::string formato(const char* f, double x) {
  char buf[64];
  std::snprintf(buf, sizeof buf, f, x);
  return buf;
}

// El menú enseña lo que usará el agente: el mismo truncado y el mismo recorte.
int codigoMostrado(double x, int minimo, int maximo) {
  if (std::isnan(x)) return minimo;
  return static_cast<int>(std::clamp(std::trunc(x), double(minimo), double(maximo)));
}

Valor logico(const ui::Boton* b) {
  return Valor::booleano(b->estado() == 1);
}

}  // namespace

std::optional<Valor> VadriloPane::valor(const char* clave) const {
  return plataforma::copiarValorApp(clave, vadrilo::dominioApp);
}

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

void VadriloPane::cargarValores() {
  using namespace vadrilo;
  invertirV->ponerEstado(booleano(claveInvertirVertical, false));
  invertirH->ponerEstado(booleano(claveInvertirHorizontal, false));
  modo->seleccionarIndice(codigoMostrado(real(claveModoRueda, 2), 0, 2));
  lineas->ponerValor(real(claveLineasPorPaso, 3));
  pixeles->ponerValor(real(clavePixelesPorPaso, 60));
  duracion->ponerValor(real(claveDuracionSuaveMs, 160));
  controlarPuntero->ponerEstado(booleano(claveControlarPuntero, false));
  velocidad->ponerValor(real(claveVelocidad, 1.5));
  sinAceleracion->ponerEstado(booleano(claveSinAceleracion, false));
  curva->ponerEstado(booleano(claveCurvaPropia, false));
  cSens->ponerValor(real(claveCurvaSensibilidad, 1.0));
  cAcel->ponerValor(real(claveCurvaAceleracion, 0.4));
  cUmbral->ponerValor(real(claveCurvaUmbral, 2.0));
  cExp->ponerValor(real(claveCurvaExponente, 1.5));
  cTope->ponerValor(real(claveCurvaTope, 6.0));
  for (int n = 1; n <= 4; ++n) {
    double c = real(claveBoton(n, sufijoAccion).c_str(), 0);
    accion[n]->seleccionarEtiqueta(codigoMostrado(c, 0, 12));
  }
  refrescarTextos();
}

void VadriloPane::cambio(ui::Objeto* remitente) {
  using namespace vadrilo;
  guardar(claveInvertirVertical, logico(invertirV));
  guardar(claveInvertirHorizontal, logico(invertirH));
  guardar(claveModoRueda, Valor::entero(modo->indiceSeleccionado()));
  guardar(claveLineasPorPaso, Valor::real(std::floor(lineas->valor() + 0.5)));
  guardar(clavePixelesPorPaso, Valor::real(std::floor(pixeles->valor())));
  guardar(claveDuracionSuaveMs, Valor::real(std::floor(duracion->valor())));
  guardar(claveControlarPuntero, logico(controlarPuntero));
  guardar(claveVelocidad, Valor::real(velocidad->valor()));
  guardar(claveSinAceleracion, logico(sinAceleracion));
  guardar(claveCurvaPropia, logico(curva));
  guardar(claveCurvaSensibilidad, Valor::real(cSens->valor()));
  guardar(claveCurvaAceleracion, Valor::real(cAcel->valor()));
  guardar(claveCurvaUmbral, Valor::real(cUmbral->valor()));
  guardar(claveCurvaExponente, Valor::real(cExp->valor()));
  guardar(claveCurvaTope, Valor::real(cTope->valor()));
  for (int n = 1; n <= 4; ++n) {
    guardar(claveBoton(n, sufijoAccion).c_str(), Valor::entero(accion[n]->etiquetaSeleccionada()));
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
  ui::cancelarLlamadas(this, s, nullptr);
  ui::llamarDespues(this, s, nullptr, retrasoAvisoS);
}

namespace {

void refrescarFila(VadriloPane& p, int n) {
  int c = p.accion[n]->etiquetaSeleccionada();
  p.grabador[n]->ponerOculta(c != 10);
  p.elegirApp[n]->ponerOculta(c != 11);
  p.detalle[n]->ponerTexto("");
  if (c == 10) {
    auto texto = p.valor(claveBoton(n, vadrilo::sufijoTexto).c_str());
    const std::string* t = texto ? texto->comoCadena() : nullptr;
    p.grabador[n]->ponerTitulo(t != nullptr ? *t : "Grabar atajo");
  } else if (c == 11) {
    auto app = p.valor(claveBoton(n, vadrilo::sufijoApp).c_str());
    const std::string* ruta = app ? app->comoCadena() : nullptr;
    p.detalle[n]->ponerTexto(ruta != nullptr
                                 ? plataforma::sinExtension(plataforma::ultimoComponente(*ruta))
                                 : "(ninguna)");
  }
}

}  // namespace

void VadriloPane::refrescarTextos() {
  txtLineas->ponerTexto(formato("%.0f", lineas->valor()));
  txtPixeles->ponerTexto(formato("%.0f px", pixeles->valor()));
  txtDuracion->ponerTexto(formato("%.0f ms", duracion->valor()));
  txtVelocidad->ponerTexto(formato("%.2f", velocidad->valor()) +
                           (velocidad->valor() > 3.0 ? " (más que Apple)" : ""));
  bool control = controlarPuntero->estado() == 1, conCurva = curva->estado() == 1;
  lineas->ponerHabilitado(modo->indiceSeleccionado() == 1);
  pixeles->ponerHabilitado(modo->indiceSeleccionado() == 2);
  duracion->ponerHabilitado(modo->indiceSeleccionado() == 2);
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

void VadriloPane::avisar(ui::Objeto*) {
  plataforma::centroDistribuido().publicar(vadrilo::nombreAviso(vadrilo::sufijoRecargar));
}

}  // namespace panel
