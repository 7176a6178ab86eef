#include "agent/despacho.h"

#include "agent/arranque.h"
#include "plataforma/registro.h"

namespace agente {

namespace {

// El sistema apaga el tap si una llamada tarda o si lo pide el usuario: se enciende en el acto,
// sin límite ni espera.
plataforma::Evento* reactivarTap(plataforma::Evento* evento) {
  plataforma::registrar(plataforma::Nivel::nota,
                        "Vadrilo: el sistema desactivó el tap; se vuelve a activar");
  if (*tap) tap->habilitar(true);
  return evento;
}

}  // namespace

plataforma::Evento* alPasar(plataforma::ProxyTap, plataforma::TipoEvento tipo,
                            plataforma::Evento* evento, void*) {
  if (tipo == plataforma::tipoTapDesactivadoPorTiempo ||
      tipo == plataforma::tipoTapDesactivadoPorUsuario) {
    return reactivarTap(evento);
  }
  // La rueda, los botones y el puntero todavía dejan pasar los eventos tal cual.
  return evento;
}

}  // namespace agente
