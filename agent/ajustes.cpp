/*
 * Loads the agent's preferences into the shared record aj, and reads or writes single keys in the
 * application's domain. Defaults and limits come from the rows of the settings table, so numbers
 * reach aj already clipped, whatever was stored. leerAjustes drives a full load: it synchronises,
 * fills aj group by group, drops pending smooth scrolling, then runs the pointer steps and logs a
 * summary.
 */
#include "agent/ajustes.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "agent/nombres.h"
#include "agent/puntero.h"
#include "agent/suave.h"
#include "plataforma/preferencias.h"
#include "plataforma/registro.h"

namespace agente {

using plataforma::Valor;

plataforma::PorProceso<Ajustes> aj;

bool leerBool(const char* clave, bool porDefecto) {
  return plataforma::booleanoApp(clave, vadrilo::dominioApp).value_or(porDefecto);
}

double leerReal(const char* clave, double porDefecto, double minimo, double maximo) {
  double v = porDefecto;
  if (auto valor = plataforma::copiarValorApp(clave, vadrilo::dominioApp)) {
    // Un NaN guardado no pasaría el recorte (toda comparación con NaN es falsa) y acabaría en
    // una conversión a entero indefinida: vale lo mismo que un número ausente.
    if (auto x = valor->comoReal(); x && !std::isnan(*x)) v = *x;
  }
  // The clip covers infinities too: with limits 1 and 12, a stored 50 gives 12 and minus infinity
  // gives 1.
  if (v < minimo) v = minimo;
  if (v > maximo) v = maximo;
  return v;
}

void ponerBool(const char* clave, bool valor) {
  plataforma::ponerValorApp(clave, Valor::booleano(valor), vadrilo::dominioApp);
}

// The value is stored as given; limits are applied only when leerReal reads it back.
void ponerNumero(const char* clave, double valor) {
  plataforma::ponerValorApp(clave, Valor::real(valor), vadrilo::dominioApp);
}

namespace {

using vadrilo::Ajuste;
using vadrilo::ajuste;
using vadrilo::ajusteBoton;
using vadrilo::claveBoton;

// Una clave con el defecto y el recorte de su fila de la tabla.
bool leerBool(const char* clave, const Ajuste& f) {
  return agente::leerBool(clave, f.porDefecto != 0);
}
double leerReal(const char* clave, const Ajuste& f) {
  return agente::leerReal(clave, f.porDefecto, f.minimo, f.maximo);
}
// Los códigos (modo, acción, tecla) se truncan hacia cero tras el recorte.
std::int32_t leerEntero(const char* clave, const Ajuste& f) {
  // Clipping first keeps the value within 32 bits, so the conversion is defined: a ModoRueda
  // stored as 7.9 is clipped to 2, and 1.9 becomes 1.
  return static_cast<std::int32_t>(leerReal(clave, f));
}
bool leerBool(const Ajuste& f) {
  return leerBool(f.clave, f);
}
double leerReal(const Ajuste& f) {
  return leerReal(f.clave, f);
}
std::int32_t leerEntero(const Ajuste& f) {
  return leerEntero(f.clave, f);
}

// Una ruta que no cabe en el búfer queda vacía: mejor ninguna aplicación que una cortada.
void leerRutaApp(const char* clave, char (&ruta)[1024]) {
  // Emptied first, so a reload with the key missing or not a string does not keep the previous
  // path.
  ruta[0] = 0;
  auto valor = plataforma::copiarValorApp(clave, vadrilo::dominioApp);
  if (!valor) return;
  // The strict comparison leaves room for the terminator: a path of 1023 bytes fits and copies
  // 1024, while one of 1024 is dropped.
  if (const std::string* s = valor->comoCadena(); s && s->size() < sizeof ruta) {
    std::memcpy(ruta, s->c_str(), s->size() + 1);
  }
}

void leerBoton(int n, AjustesBoton& b) {
  using namespace vadrilo;
  const Ajuste& accion = ajusteBoton(sufijoAccion);
  const Ajuste& tecla = ajusteBoton(sufijoTecla);
  const Ajuste& mods = ajusteBoton(sufijoMods);
  char clave[64];
  // claveBoton fills clave and returns it, so one buffer serves the four keys in turn, each read
  // before the next overwrites it. For n = 3 the first is Boton3Accion.
  b.accion = leerEntero(claveBoton(clave, n, accion.clave), accion);
  b.tecla = leerEntero(claveBoton(clave, n, tecla.clave), tecla);
  // The row's limits, 0 to 4294967295, are exact in a double, so the conversion never sees a
  // negative; the upper half would not fit in leerEntero's signed 32 bits.
  b.mods = static_cast<std::uint64_t>(leerReal(claveBoton(clave, n, mods.clave), mods));
  leerRutaApp(claveBoton(clave, n, sufijoApp), b.app);
}

void leerRuedaYPuntero(Ajustes& a) {
  using namespace vadrilo;
  a.invertirVertical = leerBool(ajuste(claveInvertirVertical));
  a.invertirHorizontal = leerBool(ajuste(claveInvertirHorizontal));
  a.modoRueda = leerEntero(ajuste(claveModoRueda));
  a.lineasPorPaso = leerReal(ajuste(claveLineasPorPaso));
  a.pixelesPorPaso = leerReal(ajuste(clavePixelesPorPaso));
  a.duracionSuaveMs = leerReal(ajuste(claveDuracionSuaveMs));
  a.controlarPuntero = leerBool(ajuste(claveControlarPuntero));
  a.velocidad = leerReal(ajuste(claveVelocidad));
  a.sinAceleracion = leerBool(ajuste(claveSinAceleracion));
}

void leerCurva(Ajustes& a) {
  using namespace vadrilo;
  a.curvaPropia = leerBool(ajuste(claveCurvaPropia));
  a.curvaSensibilidad = leerReal(ajuste(claveCurvaSensibilidad));
  a.curvaAceleracion = leerReal(ajuste(claveCurvaAceleracion));
  a.curvaUmbral = leerReal(ajuste(claveCurvaUmbral));
  a.curvaExponente = leerReal(ajuste(claveCurvaExponente));
  a.curvaTope = leerReal(ajuste(claveCurvaTope));
}

void registrarResumen(const Ajustes& a) {
  plataforma::registrar(
      plataforma::Nivel::nota,
      "Vadrilo: ajustes: modo %d, invertir %d/%d, líneas %.1f, suave %.0f px %.0f ms, "
      "botones %d/%d/%d/%d, curva %d (%.2f %.2f %.1f %.2f %.1f)",
      a.modoRueda, a.invertirVertical ? 1 : 0, a.invertirHorizontal ? 1 : 0, a.lineasPorPaso,
      a.pixelesPorPaso, a.duracionSuaveMs, a.botones[1].accion, a.botones[2].accion,
      a.botones[3].accion, a.botones[4].accion, a.curvaPropia ? 1 : 0, a.curvaSensibilidad,
      a.curvaAceleracion, a.curvaUmbral, a.curvaExponente, a.curvaTope);
}

}  // namespace

void leerAjustes() {
  // Lo que el panel acaba de guardar sólo se ve después de sincronizar.
  plataforma::sincronizarApp(vadrilo::dominioApp);
  Ajustes& a = *aj;
  leerRuedaYPuntero(a);
  for (int n = 1; n <= 4; ++n) leerBoton(n, a.botones[n]);
  leerCurva(a);
  EstadoSuave& s = *suave;
  // Whatever was pending or left over under the old settings is discarded, so a reload in
  // mid-scroll does not carry it into the new ones.
  s.pendienteV = s.pendienteH = 0;
  s.restoV = s.restoH = 0;
  // These two run once aj is full, so anything they take from it belongs to this load and not to
  // the previous one.
  probarPunteroCargado();
  ponerAceleracionDeAjustes();
  registrarResumen(a);
}

}  // namespace agente
