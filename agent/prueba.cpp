// La prueba del puntero. Cada carga compara las nueve claves del puntero con las confirmadas:
//
//   estado   suceso                                   efecto                          siguiente
//   —        primera carga                            lo leído queda confirmado        en paz
//   en paz   carga igual a lo confirmado              reloj dormido                    en paz
//   en paz   carga distinta                           reloj a 15 s, ".prueba" "15"     a prueba
//   a prueba carga aún distinta (cualquier recarga)   reloj otra vez a 15 s, ".prueba" a prueba
//   a prueba carga igual otra vez                     reloj dormido                    en paz
//   ambos    ".confirmar"                             carga; lo vigente se confirma    en paz
//   a prueba vence el reloj                           vuelve lo confirmado, ".deshecho" en paz
//   ambos    los cuatro modificadores con control     interruptores fuera, ".deshecho" en paz
//            del puntero o curva
#include "agent/prueba.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "agent/ajustes.h"
#include "agent/arranque.h"
#include "agent/nombres.h"
#include "agent/rueda.h"
#include "plataforma/hid.h"
#include "plataforma/preferencias.h"
#include "plataforma/registro.h"

namespace agente {

using plataforma::Nivel;
using plataforma::registrar;

plataforma::PorProceso<EstadoPrueba> prueba;

namespace {

constexpr double sinAceleracionHid = -1.0;  // movimiento lineal del puntero

void dormirReloj() {
  if (*relojPrueba) relojPrueba->ponerProximaFecha(plataforma::ahoraAbsoluto() + dormido);
}

// La aceleración propia del usuario, de sus preferencias globales: un número, o un texto con
// un número decimal; si no hay, 1. Un NaN o un infinito no es una aceleración que dar al
// sistema: vale como si faltara.
double aceleracionDelUsuario() {
  plataforma::sincronizarApp(plataforma::cualquierAplicacion);
  auto v = plataforma::copiarValorApp("com.apple.mouse.scaling", plataforma::cualquierAplicacion);
  double a = 1.0;
  if (auto x = v ? v->comoReal() : std::nullopt) {
    a = *x;
  } else if (const std::string* s = v ? v->comoCadena() : nullptr) {
    a = plataforma::leerDecimal(*s);
  }
  return std::isfinite(a) ? a : 1.0;
}

void ponerAceleracion(double a) {
  plataforma::ConexionHid hid = plataforma::abrirEstadoEventos();
  if (hid == 0) {
    registrar(Nivel::advertencia, "Vadrilo: no se pudo abrir IOHIDSystem");
    return;
  }
  int r = plataforma::ponerAceleracionHid(hid, "HIDMouseAcceleration", a);
  plataforma::cerrarEstadoEventos(hid);
  registrar(Nivel::nota, "Vadrilo: aceleración del ratón = %.2f (%s)", a,
            r == 0 ? "bien" : "error");
}

}  // namespace

void punteroActual(AjustesPuntero& s) {
  const Ajustes& a = *aj;
  s = AjustesPuntero{a.controlarPuntero, a.sinAceleracion,    a.curvaPropia,
                     a.velocidad,        a.curvaSensibilidad, a.curvaAceleracion,
                     a.curvaUmbral,      a.curvaExponente,    a.curvaTope};
}

void pasoPuntero() {
  EstadoPrueba& p = *prueba;
  AjustesPuntero ahora;
  punteroActual(ahora);
  if (!p.hayConfirmado) {
    p.confirmado = ahora;
    p.hayConfirmado = true;
    return;
  }
  if (ahora == p.confirmado) {
    dormirReloj();
    return;
  }
  relojPrueba->ponerProximaFecha(plataforma::ahoraAbsoluto() + duracionPruebaS);
  char segundos[16];
  std::snprintf(segundos, sizeof segundos, "%d", static_cast<int>(duracionPruebaS));
  avisar(nombreAviso(vadrilo::sufijoPrueba).c_str(), segundos);
}

void pasoAceleracion() {
  const Ajustes& a = *aj;
  EstadoPrueba& p = *prueba;
  double valor;
  if (a.curvaPropia) {
    valor = sinAceleracionHid;  // la curva necesita los deltas sin acelerar
    p.punteroTocado = true;
  } else if (a.controlarPuntero) {
    valor = a.sinAceleracion ? sinAceleracionHid : a.velocidad;
    p.punteroTocado = true;
  } else if (p.punteroTocado) {
    // Una sola vez al apagar ambos: el sistema recupera la aceleración del usuario.
    valor = aceleracionDelUsuario();
    p.punteroTocado = false;
  } else {
    return;
  }
  ponerAceleracion(valor);
}

void imponerPuntero(AjustesPuntero s, const char* motivo) {
  using namespace vadrilo;
  ponerBool(claveControlarPuntero, s.controlarPuntero);
  ponerBool(claveSinAceleracion, s.sinAceleracion);
  ponerBool(claveCurvaPropia, s.curvaPropia);
  ponerNumero(claveVelocidad, s.velocidad);
  ponerNumero(claveCurvaSensibilidad, s.curvaSensibilidad);
  ponerNumero(claveCurvaAceleracion, s.curvaAceleracion);
  ponerNumero(claveCurvaUmbral, s.curvaUmbral);
  ponerNumero(claveCurvaExponente, s.curvaExponente);
  ponerNumero(claveCurvaTope, s.curvaTope);
  // En disco antes de avisar: el panel relee en cuanto recibe ".deshecho".
  plataforma::sincronizarApp(dominioApp);
  prueba->confirmado = s;
  prueba->hayConfirmado = true;
  dormirReloj();
  leerAjustes();
  registrar(Nivel::nota, "Vadrilo: puntero restablecido (%s)", motivo);
  avisar(nombreAviso(sufijoDeshecho).c_str(), std::nullopt);
}

void finPrueba(plataforma::Reloj*, void*) {
  imponerPuntero(prueba->confirmado, "la prueba no se confirmó");
}

void confirmarPuntero() {
  leerAjustes();
  punteroActual(prueba->confirmado);
  prueba->hayConfirmado = true;
  dormirReloj();
  registrar(Nivel::nota, "Vadrilo: ajustes del puntero confirmados");
}

void alCambiarModificadores(const plataforma::Evento& e) {
  if ((plataforma::banderasDe(e) & mascaraModificadores) != mascaraModificadores) return;
  if (!aj->controlarPuntero && !aj->curvaPropia) return;
  // Se quedan los demás valores vigentes: sólo se apagan los dos interruptores.
  AjustesPuntero s;
  punteroActual(s);
  s.controlarPuntero = false;
  s.curvaPropia = false;
  imponerPuntero(s, "teclas de emergencia");
}

}  // namespace agente
