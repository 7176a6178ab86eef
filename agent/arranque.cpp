/*
 * Starts the agent and keeps it running: main loads the settings, subscribes to the panel's
 * notices, sets up the clocks and the event tap, and then stays in the loop. From there the tap
 * calls alPasar for mouse events, alAviso answers the notices, and a repeating clock retries the
 * tap if it could not be created at startup. The settings are loaded before the tap exists, so no
 * event is handled with an empty aj.
 */
#include "agent/arranque.h"

#include "agent/ajustes.h"
#include "agent/despacho.h"
#include "agent/eventos.h"
#include "agent/nombres.h"
#include "agent/puntero.h"
#include "agent/suave.h"
#include "plataforma/registro.h"

namespace agente {

using plataforma::Nivel;
using plataforma::registrar;

plataforma::PorProceso<plataforma::Tap> tap;
plataforma::PorProceso<plataforma::FuenteBucle> fuenteTap;

namespace {
// Intentos fallidos de crear el tap: sólo el primero se anota.
plataforma::PorProceso<std::int32_t> avisado;

void observar(const char* sufijo) {
  plataforma::centroDistribuido().observar(nullptr, alAviso, nombreAviso(sufijo));
}

plataforma::Reloj relojDormido(double intervaloS, plataforma::AlDisparar f) {
  // The first firing is 1e9 seconds away, over 31 years, so the clock sits in the loop without
  // firing until its date is brought forward.
  plataforma::Reloj r =
      plataforma::Reloj::crear(plataforma::ahoraAbsoluto() + dormidoS, intervaloS, f, nullptr);
  plataforma::agregarAlBucle(r);
  return r;
}
}  // namespace

void avisar(const char* nombre, std::optional<std::string_view> objeto) {
  plataforma::centroDistribuido().publicar(nombre, objeto);
}

void intentarTap(plataforma::Reloj* reloj, void*) {
  // A tap that already exists is kept, so a repeated call cannot create a second one.
  if (*tap) return;
  *tap = plataforma::crearTap(plataforma::LugarTap::sesion, plataforma::Colocacion::alPrincipio,
                              plataforma::OpcionTap::filtroActivo, mascaraTap, alPasar, nullptr);
  if (!*tap) {
    // Sin acceso para dispositivos de ayuda: se avisa una vez y se reintenta en silencio.
    if (++*avisado == 1) {
      registrar(Nivel::advertencia,
                "Vadrilo: sin tap; activa «Permitir acceso para dispositivos de ayuda» en Acceso "
                "Universal");
    }
    return;
  }
  *fuenteTap = tap->crearFuente();
  plataforma::agregarAlBucle(*fuenteTap);
  tap->habilitar(true);
  registrar(Nivel::nota, "Vadrilo %s: tap de la rueda y los botones activo",
            vadrilo::versionAgente);
  // Only a retry brings a clock, and success stops it; the direct call from main passes null.
  if (reloj != nullptr) reloj->invalidar();
}

void alAviso(plataforma::CentroAvisos& centro, void*, std::string_view nombre, const std::string*) {
  if (nombre == nombreAviso(vadrilo::sufijoRecargar)) {
    leerAjustes();
  } else if (nombre == nombreAviso(vadrilo::sufijoConfirmar)) {
    confirmarPuntero();
  } else if (nombre == nombreAviso(vadrilo::sufijoPing)) {
    // The tap is checked for existence before it is asked for its state; a tap that exists but is
    // disabled also answers sin-acceso.
    bool activo = *tap && tap->habilitado();
    std::string respuesta =
        std::string(activo ? "activo " : "sin-acceso ") + vadrilo::versionAgente;
    centro.publicar(nombreAviso(vadrilo::sufijoPong), respuesta);
  }
}

int main(int, char**) {
  plataforma::abrirRegistro("VadriloAgent", plataforma::opcionPid, plataforma::facilidadUsuario);
  if (!hayPixeles()) {
    registrar(Nivel::nota,
              "Vadrilo: sistema sin rueda en píxeles (Tiger): el modo suave va por líneas");
  }
  // Los saltos del cursor de la curva propia no deben congelar el ratón.
  plataforma::ponerIntervaloSupresion(0);
  *relojPrueba = relojDormido(dormidoS, finPrueba);
  leerAjustes();
  observar(vadrilo::sufijoRecargar);
  observar(vadrilo::sufijoPing);
  observar(vadrilo::sufijoConfirmar);
  *relojSuave = relojDormido(ticSuaveS, ticSuave);
  intentarTap(nullptr, nullptr);
  if (!*tap) {
    // The first retry comes 5 seconds from now and then every 5, until intentarTap succeeds and
    // invalidates the clock.
    plataforma::Reloj reintento = plataforma::Reloj::crear(
        plataforma::ahoraAbsoluto() + reintentoTapS, reintentoTapS, intentarTap, nullptr);
    plataforma::agregarAlBucle(reintento);
  }
  plataforma::correrBucle();
  return 0;
}

}  // namespace agente
