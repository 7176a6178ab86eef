// El despachador del tap: una lista de pruebas en orden fijo; la primera que se cumple decide.
//
//   1. aviso de tap desactivado  -> reactivar y dejar pasar
//   2. modificadores (tipo 12)   -> acorde de emergencia; pasa siempre
//   3. evento propio (marca)     -> pasa sin tocar
//   4. movimiento y arrastres    -> curva propia; 5 y 6 pasan, 7 y 27 siguen a los botones
//   5. rueda                     -> inversión, líneas por muesca o desplazamiento suave
//   6. el resto                  -> botones
#include "agent/despacho.h"

#include "agent/ajustes.h"
#include "agent/arranque.h"
#include "agent/botones.h"
#include "agent/curva.h"
#include "agent/nombres.h"
#include "agent/puntero.h"
#include "agent/rueda.h"
#include "plataforma/registro.h"

namespace agente {

using plataforma::Evento;
using plataforma::TipoEvento;

namespace {

// El sistema apaga el tap si una llamada tarda o si lo pide el usuario: se enciende en el acto,
// sin límite ni espera.
Evento* reactivarTap(Evento* evento) {
  plataforma::registrar(plataforma::Nivel::nota,
                        "Vadrilo: el sistema desactivó el tap; se vuelve a activar");
  if (*tap) tap->habilitar(true);
  return evento;
}

bool esAvisoDeTap(TipoEvento t) {
  return t == plataforma::tipoTapDesactivadoPorTiempo ||
         t == plataforma::tipoTapDesactivadoPorUsuario;
}

bool esMovimiento(TipoEvento t) {
  return t == plataforma::tipoMovido || t == plataforma::tipoIzquierdoArrastrado ||
         t == plataforma::tipoDerechoArrastrado || t == plataforma::tipoOtroArrastrado;
}

// Se compara el campo entero de 64 bits: una mitad alta distinta de cero no es nuestra.
bool esPropio(const Evento& e) {
  return plataforma::campoEntero(e, plataforma::campoDatosUsuario) == vadrilo::marcaVadrilo;
}

}  // namespace

Evento* alPasar(plataforma::ProxyTap, TipoEvento tipo, Evento* evento, void*) {
  if (esAvisoDeTap(tipo)) return reactivarTap(evento);
  if (tipo == plataforma::tipoBanderasCambiadas) {
    alCambiarModificadores(*evento);
    return evento;
  }
  if (esPropio(*evento)) return evento;
  if (esMovimiento(tipo)) {
    if (aj->curvaPropia) aplicarCurva(*evento);
    if (tipo == plataforma::tipoMovido || tipo == plataforma::tipoIzquierdoArrastrado) {
      return evento;
    }
    return ramaBotones(tipo, evento);
  }
  if (tipo == plataforma::tipoRueda) return manejarRueda(evento);
  return ramaBotones(tipo, evento);
}

}  // namespace agente
