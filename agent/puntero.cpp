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
#include "agent/puntero.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <iterator>
#include <string>
#include <string_view>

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
plataforma::PorProceso<plataforma::Reloj> relojPrueba;

namespace {

constexpr double sinAceleracionHid = -1.0;  // movimiento lineal del puntero

void dormirReloj() {
  if (*relojPrueba) relojPrueba->ponerProximaFecha(plataforma::ahoraAbsoluto() + dormidoS);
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

// Cada clave del puntero con su campo en aj y en la foto. Cuáles son lo dice la tabla de
// ajustes: cada lista son sus filas del puntero de un tipo, en su orden (se escriben así, los
// interruptores primero).
using Foto = AjustesPuntero;
template <class T>
struct CampoPuntero {
  const char* clave;
  T Ajustes::*vigente;
  T Foto::*foto;
};

// clang-format off
constexpr CampoPuntero<bool> interruptores[] = {
    {vadrilo::claveControlarPuntero,  &Ajustes::controlarPuntero,   &Foto::controlarPuntero},
    {vadrilo::claveSinAceleracion,    &Ajustes::sinAceleracion,     &Foto::sinAceleracion},
    {vadrilo::claveCurvaPropia,       &Ajustes::curvaPropia,        &Foto::curvaPropia},
};
constexpr CampoPuntero<double> numeros[] = {
    {vadrilo::claveVelocidad,         &Ajustes::velocidad,          &Foto::velocidad},
    {vadrilo::claveCurvaSensibilidad, &Ajustes::curvaSensibilidad,  &Foto::curvaSensibilidad},
    {vadrilo::claveCurvaAceleracion,  &Ajustes::curvaAceleracion,   &Foto::curvaAceleracion},
    {vadrilo::claveCurvaUmbral,       &Ajustes::curvaUmbral,        &Foto::curvaUmbral},
    {vadrilo::claveCurvaExponente,    &Ajustes::curvaExponente,     &Foto::curvaExponente},
    {vadrilo::claveCurvaTope,         &Ajustes::curvaTope,          &Foto::curvaTope},
};
// clang-format on

template <class T, std::size_t N>
constexpr bool sonLasDelPuntero(const CampoPuntero<T> (&lista)[N], vadrilo::Tipo tipo) {
  std::size_t i = 0;
  for (const vadrilo::Ajuste& f : vadrilo::ajustes) {
    if (!f.puntero || f.tipo != tipo) continue;
    if (i == N || std::string_view(f.clave) != lista[i].clave) return false;
    ++i;
  }
  return i == N;
}
static_assert(sonLasDelPuntero(interruptores, vadrilo::Tipo::booleano));
static_assert(sonLasDelPuntero(numeros, vadrilo::Tipo::real));
// Ninguna clave del puntero de otro tipo se queda sin campo.
static_assert(std::size(interruptores) + std::size(numeros) == vadrilo::numeroClavesPuntero);

}  // namespace

void punteroActual(AjustesPuntero& s) {
  const Ajustes& a = *aj;
  for (const auto& c : interruptores) s.*c.foto = a.*c.vigente;
  for (const auto& c : numeros) s.*c.foto = a.*c.vigente;
}

void probarPunteroCargado() {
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

void ponerAceleracionDeAjustes() {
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
  for (const auto& c : interruptores) ponerBool(c.clave, s.*c.foto);
  for (const auto& c : numeros) ponerNumero(c.clave, s.*c.foto);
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
