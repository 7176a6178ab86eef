#include "agent/ajustes.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "agent/nombres.h"
#include "agent/prueba.h"
#include "agent/suave_estado.h"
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
  if (v < minimo) v = minimo;
  if (v > maximo) v = maximo;
  return v;
}

void ponerBool(const char* clave, bool valor) {
  plataforma::ponerValorApp(clave, Valor::booleano(valor), vadrilo::dominioApp);
}

void ponerNumero(const char* clave, double valor) {
  plataforma::ponerValorApp(clave, Valor::real(valor), vadrilo::dominioApp);
}

namespace {

using vadrilo::claveBoton;

// Una ruta que no cabe en el búfer queda vacía: mejor ninguna aplicación que una cortada.
void leerRutaApp(const char* clave, char (&ruta)[1024]) {
  ruta[0] = 0;
  auto valor = plataforma::copiarValorApp(clave, vadrilo::dominioApp);
  if (!valor) return;
  if (const std::string* s = valor->comoCadena(); s && s->size() < sizeof ruta) {
    std::memcpy(ruta, s->c_str(), s->size() + 1);
  }
}

void leerBoton(int n, AjustesBoton& b) {
  char clave[64];
  b.accion =
      static_cast<std::int32_t>(leerReal(claveBoton(clave, n, vadrilo::sufijoAccion), 0, 0, 12));
  b.tecla =
      static_cast<std::int32_t>(leerReal(claveBoton(clave, n, vadrilo::sufijoTecla), -1, -1, 127));
  b.mods = static_cast<std::uint64_t>(
      leerReal(claveBoton(clave, n, vadrilo::sufijoMods), 0, 0, 4294967295.0));
  leerRutaApp(claveBoton(clave, n, vadrilo::sufijoApp), b.app);
}

void leerRuedaYPuntero(Ajustes& a) {
  using namespace vadrilo;
  a.invertirVertical = leerBool(claveInvertirVertical, false);
  a.invertirHorizontal = leerBool(claveInvertirHorizontal, false);
  a.modoRueda = static_cast<std::int32_t>(leerReal(claveModoRueda, 2, 0, 2));
  a.lineasPorPaso = leerReal(claveLineasPorPaso, 3, 1, 12);
  a.pixelesPorPaso = leerReal(clavePixelesPorPaso, 60, 10, 200);
  a.duracionSuaveMs = leerReal(claveDuracionSuaveMs, 160, 60, 500);
  a.controlarPuntero = leerBool(claveControlarPuntero, false);
  a.velocidad = leerReal(claveVelocidad, 1.5, 0.2, 6.0);
  a.sinAceleracion = leerBool(claveSinAceleracion, false);
}

void leerCurva(Ajustes& a) {
  using namespace vadrilo;
  a.curvaPropia = leerBool(claveCurvaPropia, false);
  a.curvaSensibilidad = leerReal(claveCurvaSensibilidad, 1.0, 0.2, 4.0);
  a.curvaAceleracion = leerReal(claveCurvaAceleracion, 0.4, 0.0, 2.0);
  a.curvaUmbral = leerReal(claveCurvaUmbral, 2.0, 0.0, 10.0);
  a.curvaExponente = leerReal(claveCurvaExponente, 1.5, 1.0, 3.0);
  a.curvaTope = leerReal(claveCurvaTope, 6.0, 1.0, 10.0);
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
  s.pendienteV = s.pendienteH = 0;
  s.restoV = s.restoH = 0;
  pasoPuntero();
  pasoAceleracion();
  registrarResumen(a);
}

}  // namespace agente
