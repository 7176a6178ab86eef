// La capa fina del agente sobre los servicios de eventos.
#pragma once

#include "plataforma/eventos.h"

namespace agente {

// Hay eventos de rueda en píxeles (10.5 en adelante); en 10.4 el modo suave va por líneas.
bool hayPixeles();

// La posición actual del puntero, leída de un evento vacío; (0, 0) si no se pudo crear.
plataforma::Punto posicionPuntero();

}  // namespace agente
