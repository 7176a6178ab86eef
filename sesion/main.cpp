// Una sesión simulada con el agente de verdad: arranca sin acceso para dispositivos de ayuda,
// el usuario lo concede, un proceso que hace de panel pregunta por el agente, cambia ajustes y
// pide recargar, el sistema apaga el tap, la rueda va por líneas y luego en suave, dos botones
// hacen otras cosas, la curva propia mueve el puntero hasta el acorde de emergencia, una prueba
// del puntero se deshace sola y otra se confirma, y al final el agente recibe SIGTERM. El panel
// de verdad aún no está aquí.
#include <cstdio>
#include <string>

#include "agent/arranque.h"
#include "agent/nombres.h"
#include "linea_tiempo.h"
#include "mundo/mundo.h"
#include "plataforma/avisos.h"
#include "plataforma/preferencias.h"

namespace {

using plataforma::Valor;

void alPong(plataforma::CentroAvisos&, void*, std::string_view, const std::string*) {
  // La respuesta ya queda anotada en el diario del mundo al publicarse.
}

struct Guion {
  sim::Mundo& m;
  int panel;
  std::size_t escrito = 0;

  // Avanza hasta t, escribe lo ocurrido hasta entonces y anuncia el paso siguiente.
  void en(double t, const char* que) {
    m.avanzarHasta(t);
    escrito = sesion::escribirDesde(m, escrito, stdout);
    std::printf("%9.3f  ▶ %s\n", m.ahora(), que);
  }
  void publicar(const char* sufijo) {
    m.en(panel, [&] { plataforma::centroDistribuido().publicar(agente::nombreAviso(sufijo)); });
  }
  // Como el panel: primero recoge lo que otros escribieron (el agente, al deshacer).
  void guardar(const char* clave, Valor v) {
    m.en(panel, [&] {
      plataforma::sincronizarApp(vadrilo::dominioApp);
      plataforma::ponerValorApp(clave, v, vadrilo::dominioApp);
      plataforma::sincronizarApp(vadrilo::dominioApp);
    });
  }
};

}  // namespace

int main() {
  sim::Mundo m(sim::Opciones{.sistema = sim::Sistema::leopard, .accesibilidad = false});
  Guion g{m, m.crearProceso("Preferencias del Sistema")};
  m.en(g.panel, [] {
    plataforma::centroDistribuido().observar(nullptr, alPong,
                                             agente::nombreAviso(vadrilo::sufijoPong));
  });
  std::printf("Vadrilo: sesión simulada (Mac OS X 10.5, reloj virtual en segundos)\n");
  std::printf("Sólo el agente es real aquí; el panel lo imita un proceso de prueba.\n\n");

  g.en(0, "arranca el agente sin acceso para dispositivos de ayuda");
  m.iniciar("VadriloAgent", agente::main);
  g.en(2, "el panel pregunta por el agente");
  g.publicar(vadrilo::sufijoPing);
  g.en(12, "el usuario activa el acceso para dispositivos de ayuda");
  m.ponerAccesibilidad(true);
  g.en(16, "el panel vuelve a preguntar");
  g.publicar(vadrilo::sufijoPing);
  g.en(20, "el panel guarda modo 1, 5 líneas e invertir vertical, y pide recargar");
  g.guardar(vadrilo::claveModoRueda, Valor::entero(1));
  g.guardar(vadrilo::claveLineasPorPaso, Valor::real(5));
  g.guardar(vadrilo::claveInvertirVertical, Valor::booleano(true));
  g.publicar(vadrilo::sufijoRecargar);
  g.en(25, "el sistema desactiva el tap por tiempo agotado");
  m.desactivarTaps(plataforma::tipoTapDesactivadoPorTiempo);
  g.en(30, "una muesca hacia arriba: cinco líneas, invertidas");
  m.inyectarRueda(30, 1);
  g.en(32, "el panel vuelve al modo suave sin invertir y pide recargar");
  g.guardar(vadrilo::claveModoRueda, Valor::entero(2));
  g.guardar(vadrilo::claveInvertirVertical, Valor::booleano(false));
  g.publicar(vadrilo::sufijoRecargar);
  g.en(33, "una muesca hacia arriba, pagada en píxeles cada 1/60 s");
  m.inyectarRueda(33, 1);
  g.en(34, "una muesca hacia arriba y, a mitad, otra hacia abajo: el sentido cambia en el acto");
  m.inyectarRueda(34, 1);
  m.inyectarRueda(34.04, -1);
  g.en(35, "el panel pone el cuarto botón en «atrás» y el derecho en doble clic");
  g.guardar("Boton3Accion", Valor::entero(4));
  g.guardar("Boton1Accion", Valor::entero(12));
  g.publicar(vadrilo::sufijoRecargar);
  g.en(36, "el usuario pulsa el cuarto botón y luego el derecho");
  m.inyectar(36, plataforma::tipoOtroAbajo, {{plataforma::campoNumeroBoton, 3}});
  m.inyectar(36.1, plataforma::tipoOtroArriba, {{plataforma::campoNumeroBoton, 3}});
  m.inyectar(36.5, plataforma::tipoDerechoAbajo, {{plataforma::campoNumeroBoton, 1}});
  m.inyectar(36.6, plataforma::tipoDerechoArriba, {{plataforma::campoNumeroBoton, 1}});
  g.en(40, "el panel enciende la curva propia: empieza la prueba de 15 s");
  g.guardar(vadrilo::claveCurvaPropia, Valor::booleano(true));
  g.publicar(vadrilo::sufijoRecargar);
  g.en(41, "el ratón se mueve despacio (1, 0), luego (3, 4) y deprisa (20, 0)");
  m.inyectarMovimiento(41, 1, 0);
  m.inyectarMovimiento(41.1, 3, 4);
  m.inyectarMovimiento(41.2, 20, 0);
  g.en(43, "el usuario pulsa Control + Opción + Comando + Mayúsculas");
  m.inyectar(43, plataforma::tipoBanderasCambiadas, {}, 0x1E0000);
  g.en(45, "el panel toma el control del puntero a velocidad 3 y no confirma");
  g.guardar(vadrilo::claveControlarPuntero, Valor::booleano(true));
  g.guardar(vadrilo::claveVelocidad, Valor::real(3));
  g.publicar(vadrilo::sufijoRecargar);
  g.en(62, "el panel vuelve a tomar el control, a velocidad 2, y lo confirma a los 5 s");
  g.guardar(vadrilo::claveControlarPuntero, Valor::booleano(true));
  g.guardar(vadrilo::claveVelocidad, Valor::real(2));
  g.publicar(vadrilo::sufijoRecargar);
  m.avanzarHasta(67);
  g.publicar(vadrilo::sufijoConfirmar);
  g.en(90, "el agente recibe SIGTERM");
  for (int pid : m.pids("VadriloAgent")) m.senal(pid, 15);
  m.asentar();
  sesion::escribirDesde(m, g.escrito, stdout);
  return 0;
}
