// El bucle de ejecución en Linux: un solo hilo sobre epoll. Los relojes de la plataforma
// (plataforma::Reloj) van sobre timerfd; los descriptores que vigila la plataforma (los
// dispositivos de entrada, udev, D-Bus, las señales) se registran aquí. Una llamada de vuelta
// nunca corre dentro de otra: lo que se pide durante una (un evento publicado, un aviso) corre
// cuando acaba, antes de volver a esperar.
#pragma once

#include <cstdint>

namespace plataforma::interno {

// Lo que el bucle llama cuando un descriptor está listo, con las banderas de epoll que lo están.
using AlDescriptor = void (*)(int fd, std::uint32_t eventos, void* datos);

// Vigila fd con esas banderas de epoll (EPOLLIN...); false si no se pudo. Un descriptor se vigila
// una sola vez: vigilarlo otra vez cambia sus banderas y su llamada.
bool vigilarDescriptor(int fd, std::uint32_t eventos, AlDescriptor alListo, void* datos);
// Deja de vigilarlo (antes de cerrarlo); lo que ya estaba listo para él no se entrega.
void dejarDeVigilar(int fd);

// Corre f(datos) en cuanto acabe la llamada de vuelta en curso (si no hay ninguna, en la primera
// vuelta del bucle o, con un anfitrión que lo corre dentro del suyo, en su próximo atenderBucle),
// en el orden en que se pidió.
void alAcabarLlamada(void (*f)(void* datos), void* datos);

// Lo que se hace al salir del bucle por una señal de fin (SIGTERM, SIGINT, SIGHUP): soltar lo
// agarrado y lo pulsado. Se llama en orden inverso al de registro, una vez.
void alTerminar(void (*f)(void* datos), void* datos);

// Segundos del reloj monotónico del sistema: la hora de ahoraAbsoluto y de los relojes.
double segundosMonotonicos();

}  // namespace plataforma::interno
