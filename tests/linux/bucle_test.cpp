// El bucle de Linux de verdad: relojes sobre timerfd (su orden, sus intervalos sin ráfagas, la
// fecha puesta dentro de su llamada, la invalidación, los dormidos que no despiertan), lo que
// corre al acabar cada llamada, los descriptores vigilados y las señales de fin. Cada caso corre
// en un proceso hijo con su bucle nuevo; lo que pasa vuelve como texto.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "ayudas.h"
#include "bucle.h"
#include "despertares.h"
#include "plataforma/bucle.h"

namespace {

using plataforma::ahoraAbsoluto;
using plataforma::Reloj;
using ::testing::ElementsAre;

// El descriptor al que escribe el hijo.
int salida = -1;

void anotar(const std::string& s) {
  pruebas::escribir(salida, s + "\n");
}

// Corre el caso en un hijo y devuelve sus líneas; el caso acaba su bucle con una señal de fin.
std::vector<std::string> enBucle(void (*preparar)()) {
  pruebas::Resultado r = pruebas::enHijo([&](int fd) {
    salida = fd;
    preparar();
    plataforma::correrBucle();
    anotar("fin");
  });
  EXPECT_TRUE(r.salio) << r.salida;
  return pruebas::lineas(r.salida);
}

void acabar() {
  ::raise(SIGTERM);
}

void anotarNombre(Reloj*, void* info) {
  anotar(static_cast<const char*>(info));
}

Reloj relojEn(double fecha, double intervalo, plataforma::AlDisparar f, const char* nombre) {
  Reloj r = Reloj::crear(fecha, intervalo, f, const_cast<char*>(nombre));
  plataforma::agregarAlBucle(r);
  return r;
}

void acabarDesdeReloj(Reloj*, void*) {
  anotar("último");
  acabar();
}

// Los que vencen en la misma vuelta, por su fecha y a igual fecha por orden de armado, sea cual
// sea el orden en que los da epoll.
TEST(BucleLinux, RelojesVencidosALaVezDisparanPorFechaYAIgualFechaPorLlegada) {
  auto lineas = enBucle([] {
    double t = ahoraAbsoluto();
    relojEn(t - 3, 0, anotarNombre, "b");
    relojEn(t - 5, 0, anotarNombre, "a");
    relojEn(t - 3, 0, anotarNombre, "c");
    relojEn(t - 4, 0, anotarNombre, "a2");
    relojEn(t - 1, 0, acabarDesdeReloj, nullptr);
  });
  EXPECT_THAT(lineas, ElementsAre("a", "a2", "b", "c", "último", "fin"));
}

TEST(BucleLinux, RelojesFuturosDisparanEnOrdenDeFecha) {
  auto lineas = enBucle([] {
    double t = ahoraAbsoluto();
    relojEn(t + 0.06, 0, anotarNombre, "tercero");
    relojEn(t + 0.02, 0, anotarNombre, "primero");
    relojEn(t + 0.04, 0, anotarNombre, "segundo");
    relojEn(t + 0.08, 0, acabarDesdeReloj, nullptr);
  });
  EXPECT_THAT(lineas, ElementsAre("primero", "segundo", "tercero", "último", "fin"));
}

// Uno repetido que ya va tarde (su primera fecha, un segundo atrás) dispara una vez y sigue a un
// intervalo de ahora: nunca los diez que "debía".
constexpr double intervaloS = 0.2;
int disparos = 0;

void anotarRepetido(Reloj* r, void*) {
  char linea[128];
  std::snprintf(linea, sizeof linea, "%d %.9f %.9f", disparos, ahoraAbsoluto(), r->proximaFecha());
  anotar(linea);
  if (++disparos == 3) {
    r->invalidar();
    acabar();
  }
}

TEST(BucleLinux, UnRelojAtrasadoNoDisparaEnRafagaYSigueSuIntervalo) {
  auto lineas = enBucle([] { relojEn(ahoraAbsoluto() - 1, intervaloS, anotarRepetido, nullptr); });
  ASSERT_EQ(lineas.size(), 4u);
  double ahora[3], fecha[3];
  for (int i = 0; i < 3; ++i) {
    int n;
    ASSERT_EQ(std::sscanf(lineas[static_cast<std::size_t>(i)].c_str(), "%d %lf %lf", &n, &ahora[i],
                          &fecha[i]),
              3);
  }
  // Tras el disparo atrasado, la siguiente fecha queda después de él, no un intervalo después
  // de la fecha perdida; luego sigue la rejilla del intervalo, y ninguno dispara antes de hora.
  EXPECT_GT(fecha[1], ahora[0]);
  EXPECT_NEAR(fecha[2], fecha[1] + intervaloS, 1e-6);
  EXPECT_GE(ahora[1], fecha[1]);
  EXPECT_GE(ahora[2], fecha[2]);
}

// La fecha que la llamada pone a su propio reloj manda: sobre el intervalo de uno repetido (si
// no, el segundo disparo tardaría 1000 s y la prueba no acabaría), y sobre el fin de uno suelto,
// que sigue valiendo una vez más.
int vecesSuelto = 0;
int vecesRepetido = 0;
Reloj suelto;

void moverSuelto(Reloj* r, void*) {
  ++vecesSuelto;
  anotar("suelto " + std::to_string(vecesSuelto) + (r->valido() ? " válido" : " inválido"));
  if (vecesSuelto == 1) r->ponerProximaFecha(ahoraAbsoluto() + 0.01);
}

void moverRepetido(Reloj* r, void*) {
  ++vecesRepetido;
  anotar("repetido " + std::to_string(vecesRepetido));
  if (vecesRepetido == 1) {
    r->ponerProximaFecha(ahoraAbsoluto() + 0.1);
    return;
  }
  anotar(std::string("el suelto ") + (suelto.valido() ? "vale" : "ya no vale"));
  acabar();
}

TEST(BucleLinux, LaFechaPuestaEnSuPropiaLlamadaManda) {
  auto lineas = enBucle([] {
    suelto = relojEn(ahoraAbsoluto(), 0, moverSuelto, nullptr);
    relojEn(ahoraAbsoluto(), 1000, moverRepetido, nullptr);
  });
  EXPECT_THAT(lineas, ElementsAre("suelto 1 válido", "repetido 1", "suelto 2 válido", "repetido 2",
                                  "el suelto ya no vale", "fin"));
}

// Invalidar: el invalidado no dispara aunque ya hubiera vencido en la misma vuelta; uno
// repetido que se invalida en su llamada no vuelve; y uno cuya referencia se soltó sigue en el
// bucle hasta que se invalida.
Reloj victima;
int vecesPropio = 0;

void invalidarVictima(Reloj*, void*) {
  anotar("verdugo");
  victima.invalidar();
}

void repetirTres(Reloj* r, void*) {
  anotar("propio " + std::to_string(++vecesPropio));
  if (vecesPropio == 3) r->invalidar();
}

TEST(BucleLinux, UnRelojInvalidadoNoDisparaYUnoSinReferenciaSigue) {
  auto lineas = enBucle([] {
    double t = ahoraAbsoluto();
    relojEn(t - 2, 0, invalidarVictima, nullptr);
    victima = relojEn(t - 1, 0, anotarNombre, "víctima");
    relojEn(t, 0.01, repetirTres, nullptr);  // sin guardar la referencia
    relojEn(t + 0.3, 0, acabarDesdeReloj, nullptr);
  });
  EXPECT_THAT(lineas, ElementsAre("verdugo", "propio 1", "propio 2", "propio 3", "último", "fin"));
}

// Parado cuesta nada: dos relojes dormidos (uno con el intervalo de un tic suave) no despiertan
// al bucle; sólo el reloj que acaba y la señal de fin lo hacen.
void contarYAcabar(Reloj*, void*) {
  anotar("despertares antes " + std::to_string(plataforma::interno::despertaresDelBucle()));
  acabar();
}

TEST(BucleLinux, LosRelojesDormidosNoDespiertanAlBucle) {
  pruebas::Resultado r = pruebas::enHijo([](int fd) {
    salida = fd;
    double t = ahoraAbsoluto();
    relojEn(t + 1e9, 1e9, anotarNombre, "prueba");
    relojEn(t + 1e9, 1.0 / 60, anotarNombre, "suave");
    relojEn(t + 0.3, 0, contarYAcabar, nullptr);
    plataforma::correrBucle();
    anotar("despertares " + std::to_string(plataforma::interno::despertaresDelBucle()));
  });
  EXPECT_THAT(pruebas::lineas(r.salida), ElementsAre("despertares antes 1", "despertares 2"));
}

// Lo pedido en una llamada corre al acabar ella, en orden, también lo que pida lo pedido, y
// antes de la llamada siguiente de la misma vuelta; lo pedido antes de correr el bucle, en su
// primera vuelta.
void tarea(void* nombre) {
  std::string n = static_cast<const char*>(nombre);
  anotar(n);
  if (n == "t1") plataforma::interno::alAcabarLlamada(tarea, const_cast<char*>("t3"));
}

void pedirTareas(Reloj*, void* nombre) {
  anotar(static_cast<const char*>(nombre));
  plataforma::interno::alAcabarLlamada(tarea, const_cast<char*>("t1"));
  plataforma::interno::alAcabarLlamada(tarea, const_cast<char*>("t2"));
}

TEST(BucleLinux, LoPedidoCorreAlAcabarLaLlamadaEnOrden) {
  auto lineas = enBucle([] {
    plataforma::interno::alAcabarLlamada(tarea, const_cast<char*>("antes"));
    double t = ahoraAbsoluto();
    relojEn(t - 2, 0, pedirTareas, "r1");
    relojEn(t - 1, 0, anotarNombre, "r2");
    relojEn(t + 0.05, 0, acabarDesdeReloj, nullptr);
    anotar("sin correr aún");
  });
  EXPECT_THAT(lineas, ElementsAre("sin correr aún", "antes", "r1", "t1", "t2", "t3", "r2", "último",
                                  "fin"));
}

// Dos descriptores listos en la misma vuelta, cada uno deja de vigilar al otro: lo ya listo
// para el que se dejó no se entrega, sea cual sea el orden de epoll.
int tubos[2][2];

void alTubo(int fd, std::uint32_t eventos, void*) {
  anotar((eventos & EPOLLIN) != 0 ? "legible" : "otra cosa");
  for (auto& t : tubos) {
    plataforma::interno::dejarDeVigilar(t[0]);
  }
  (void)fd;
  acabar();
}

TEST(BucleLinux, LoListoParaUnDescriptorQueSeDejaDeVigilarNoSeEntrega) {
  auto lineas = enBucle([] {
    for (auto& t : tubos) {
      ASSERT_EQ(::pipe(t), 0);
      pruebas::escribir(t[1], "x");
      ASSERT_TRUE(plataforma::interno::vigilarDescriptor(t[0], EPOLLIN, alTubo, nullptr));
    }
  });
  EXPECT_THAT(lineas, ElementsAre("legible", "fin"));
}

// Una señal de fin corre lo de alTerminar al revés y una sola vez, y correrBucle vuelve (el
// main del agente acaba y el programa sale con 0).
class SenalDeFin : public ::testing::TestWithParam<int> {};

void alFin(void* nombre) {
  anotar(static_cast<const char*>(nombre));
}

void listo(void* fd) {
  pruebas::escribir(*static_cast<int*>(fd), "listo\n");
}

TEST_P(SenalDeFin, CorreLoDeAlTerminarAlRevesUnaVezYCorrerBucleVuelve) {
  const int senal = GetParam();
  int aviso[2];
  ASSERT_EQ(::pipe(aviso), 0);
  int tuboSalida[2];
  ASSERT_EQ(::pipe(tuboSalida), 0);
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::close(aviso[0]);
    ::close(tuboSalida[0]);
    salida = tuboSalida[1];
    static int fdAviso = aviso[1];
    plataforma::interno::alTerminar(alFin, const_cast<char*>("soltar ratones"));
    plataforma::interno::alTerminar(alFin, const_cast<char*>("soltar teclas"));
    plataforma::interno::alAcabarLlamada(listo, &fdAviso);
    relojEn(ahoraAbsoluto() + 1e9, 0, anotarNombre, "dormido");
    plataforma::correrBucle();
    anotar("vuelve");
    // Otra señal y otra vuelta: lo de alTerminar ya corrió.
    ::raise(SIGTERM);
    plataforma::correrBucle();
    anotar("vuelve otra vez");
    ::_exit(0);
  }
  ::close(aviso[1]);
  ::close(tuboSalida[1]);
  std::string leido;
  ASSERT_TRUE(pruebas::leerHasta(aviso[0], "listo\n", leido, pruebas::plazoDe()));
  ::kill(pid, senal);
  std::string texto;
  pruebas::leerHasta(tuboSalida[0], "", texto, pruebas::plazoDe());
  int estado = 0;
  ASSERT_TRUE(pruebas::esperarFin(pid, estado, pruebas::plazoDe()));
  EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0) << estado;
  EXPECT_THAT(pruebas::lineas(texto),
              ElementsAre("soltar teclas", "soltar ratones", "vuelve", "vuelve otra vez"));
  ::close(aviso[0]);
  ::close(tuboSalida[0]);
}

INSTANTIATE_TEST_SUITE_P(BucleLinux, SenalDeFin, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const auto& caso) { return std::string(sigabbrev_np(caso.param)); });

}  // namespace
