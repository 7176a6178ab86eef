// El registro del sistema: una identidad por proceso y líneas con nivel.
#pragma once

namespace plataforma {

// Opciones y facilidad, con los valores de syslog.
inline constexpr int opcionPid = 0x01;
inline constexpr int facilidadUsuario = 1 << 3;

enum class Nivel : int { advertencia = 4, nota = 5 };

void abrirRegistro(const char* identidad, int opciones, int facilidad);
void registrar(Nivel nivel, const char* formato, ...) __attribute__((format(printf, 2, 3)));

}  // namespace plataforma
