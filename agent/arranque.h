// El arranque del agente, su bucle y el protocolo de avisos con el panel.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "agent/nombres.h"
#include "plataforma/avisos.h"
#include "plataforma/bucle.h"
#include "plataforma/eventos.h"
#include "plataforma/por_proceso.h"

namespace agente {

extern plataforma::PorProceso<plataforma::Tap> tap;  // nunca se suelta
extern plataforma::PorProceso<plataforma::FuenteBucle> fuenteTap;

// Tipos que pide el tap: botón derecho, movimiento, arrastres, modificadores, rueda y otros
// botones. El botón izquierdo y el teclado no.
inline constexpr std::uint64_t mascaraTap = 0x0E4010F8;

// Un reloj está dormido mientras su próxima fecha queda tan lejos.
inline constexpr double dormidoS = 1e9;

// Sin tap (sin acceso para dispositivos de ayuda), cada cuánto se vuelve a intentar.
inline constexpr double reintentoTapS = 5;

// La entrada del programa VadriloAgent.
int main(int argc, char** argv);

void intentarTap(plataforma::Reloj* reloj, void* info);
void alAviso(plataforma::CentroAvisos& centro, void* observador, std::string_view nombre,
             const std::string* objeto);
void avisar(const char* nombre, std::optional<std::string_view> objeto);

using vadrilo::nombreAviso;

}  // namespace agente
