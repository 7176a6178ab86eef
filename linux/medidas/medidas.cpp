// vadrilo-medidas AGENTE PREFERENCIA PAQUETE REENVIADOR CUENTA: lo que cuesta el agente en un
// núcleo de verdad, al lado de un reenviador que sólo agarra el ratón y reescribe cada evento
// tal cual (vadrilo-reenviador), medidos igual en el mismo invitado. Corre dentro del invitado de
// linux/vm (medir.sh lo lanza); los dos, con libvadrilo-cuenta-reservas.so (CUENTA) delante.
//
// Cada uno agarra su ratón uinput y los dos corren a la vez (el reenviador sale con la marca de
// los dispositivos propios del agente, que así no lo agarra), en la CPU 1 del invitado; quien
// mide, en la 0. Las medidas van por rondas, una de cada uno por turno: lo que el emulador y la
// máquina de debajo estorben a ratos les toca a los dos por igual.
//
// - Latencia añadida: la hora de justo antes de escribir la trama en el ratón uinput (el agarre
//   no deja leer el ratón a nadie más, ni su fecha del núcleo) contra la fecha del núcleo de la
//   trama que sale por el dispositivo del otro. En reposo, una trama cada vez y esperando a su
//   salida; a 8 kHz, cada trama reconocida a la salida por sus valores.
// - CPU: utime+stime de /proc/PID/stat (todos los hilos) de 80000 tramas de REL_X/REL_Y al ritmo
//   de 8 kHz (10 s), la mediana de las rondas, y el tiempo en CPU de schedstat al lado.
// - Reservas por trama en el camino leer → traducir → escribir, camino por camino, tras calentar.
// - Cambios de contexto del agente parado durante 5 s: cada despertar es uno.
//
// Bajo TCG todo va decenas de veces más lento que en la máquina: valen las razones, y las cifras
// absolutas sólo a su lado.
#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/utsname.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "cuenta_reservas.h"
#include "invitado.h"

namespace {

using namespace invitado;

constexpr int rondasEnReposo = 4;
constexpr int muestrasEnReposo = 500;  // por ronda
constexpr int rondasDeCarga = 3;
constexpr int tramasDeCarga = 80000;
constexpr double hzDeCarga = 8000;
// Lo más que se escribe de una vez si la escritura va con retraso: 1 ms de un ratón de 8 kHz.
constexpr int loteMaximo = 8;
constexpr std::int64_t reposoUs = 5000000;

// El archivo de cuentas que comparten el proceso medido y éste.
class Cuentas {
 public:
  explicit Cuentas(const std::string& ruta) : ruta_(ruta) {
    const int fd = ::open(ruta.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0 && ::ftruncate(fd, sizeof(CuentaReservas)) == 0) {
      void* p = ::mmap(nullptr, sizeof(CuentaReservas), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
      if (p != MAP_FAILED) cuenta_ = static_cast<CuentaReservas*>(p);
    }
    if (fd >= 0) ::close(fd);
  }
  bool valida() const { return cuenta_ != nullptr; }
  const std::string& ruta() const { return ruta_; }
  // Que el medido deje la pila de cada reserva en su salida de errores (lo que dijo, al final).
  void trazar(bool si) const { __atomic_store_n(&cuenta_->trazar, si ? 1u : 0u, __ATOMIC_RELAXED); }
  CuentaReservas leer() const {
    CuentaReservas c;
    c.nuevos = __atomic_load_n(&cuenta_->nuevos, __ATOMIC_RELAXED);
    c.mallocs = __atomic_load_n(&cuenta_->mallocs, __ATOMIC_RELAXED);
    return c;
  }

 private:
  std::string ruta_;
  CuentaReservas* cuenta_ = nullptr;
};

CuentaReservas menos(const CuentaReservas& a, const CuentaReservas& b) {
  CuentaReservas r;
  r.nuevos = a.nuevos - b.nuevos;
  r.mallocs = a.mallocs - b.mallocs;
  return r;
}

double percentil(std::vector<double> v, double p) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  const auto i = static_cast<std::size_t>(std::ceil(p * static_cast<double>(v.size()))) - 1;
  return v[std::min(i, v.size() - 1)];
}

// Lo que el invitado entero pasó sin hacer nada (idle + iowait de /proc/stat) y el total.
struct TiemposInvitado {
  double libre = 0, total = 0;
};
TiemposInvitado tiemposInvitado() {
  std::ifstream f("/proc/stat");
  std::string cpu;
  f >> cpu;
  TiemposInvitado t;
  for (int i = 0; i < 8; ++i) {
    double x = 0;
    f >> x;
    t.total += x;
    if (i == 3 || i == 4) t.libre += x;
  }
  return t;
}

// Lee (y tira) lo que llegue hasta que pase `calmaUs` sin nada, como mucho `topeUs`.
int hastaLaCalma(LectorTramas& s, std::int64_t calmaUs, std::int64_t topeUs = 10000000) {
  int n = 0;
  const std::int64_t tope = ahoraUs() + topeUs;
  while (ahoraUs() < tope && s.esperar(calmaUs)) s.leer([&](const Trama&) { ++n; });
  return n;
}

// Deja pasar `us` leyendo (y tirando) lo que salga.
void pausa(LectorTramas& s, std::int64_t us) {
  const std::int64_t fin = ahoraUs() + us;
  for (std::int64_t queda; (queda = fin - ahoraUs()) > 0;) {
    if (s.esperar(queda)) s.leer([](const Trama&) {});
  }
}

// Una trama cada vez, esperando a que salga, con 1 ms entre una y la siguiente. La latencia es la
// fecha que el núcleo puso a la trama de salida: cuándo despierta quien mide no cuenta.
struct EnReposo {
  std::vector<double> us;
  int perdidas = 0;
};
EnReposo enReposo(RatonUinput& raton, LectorTramas& salida, int n) {
  EnReposo r;
  r.us.reserve(static_cast<std::size_t>(n));
  int seguidas = 0;
  // Diez seguidas sin salir: la salida está muerta, y esperar más no mide nada.
  for (int i = 0; i < n && seguidas < 10; ++i) {
    const std::int64_t t = raton.escribir({{EV_REL, REL_X, i % 2 != 0 ? -1 : 1}});
    bool llego = false;
    const std::int64_t tope = ahoraUs() + 2000000;
    while (!llego && ahoraUs() < tope && salida.esperar(tope - ahoraUs())) {
      salida.leer([&](const Trama& tr) {
        if (!llego) r.us.push_back(static_cast<double>(tr.us - t));
        llego = true;
      });
    }
    if (!llego) ++r.perdidas;
    seguidas = llego ? 0 : seguidas + 1;
    pausa(salida, 1000);
  }
  return r;
}

// Con dos CPU, quien escribe la carga no duerme entre trama y trama: da vueltas. En TCG cada reloj
// que se arma pasa por el cerrojo global de QEMU, y a 8 kHz eso retrasaba al medido (que con
// idle=poll en el núcleo tampoco duerme su CPU al quedarse sin nada).
bool dosCpu() {
  return ::sysconf(_SC_NPROCESSORS_ONLN) >= 2;
}

struct Carga {
  int escritas = 0, recibidas = 0;
  double segundos = 0;
  Cpu cpu;
  double invitadoLibre = 0;       // fracción
  std::vector<double> latencias;  // de las reconocidas por sus valores
  int sinReconocer = 0;
  std::uint64_t vaciados = 0;
  CuentaReservas reservas;
  Llamadas llamadas;          // las del medido durante la carga
  std::uint64_t cambios = 0;  // sus cambios de contexto: cada vez que durmió (o lo quitaron)
};

// Las tramas de la carga se reconocen a la salida por sus valores: REL_X ±(1 + (k/2) mod 100) y
// REL_Y ±(1 + (k/200) mod 100), con el signo alterno (el cursor no se va lejos). Dos tramas con
// los mismos valores están a 20000 de distancia (2,5 s a 8 kHz): nada se retrasa ni se pierde
// tanto de una vez. Con la curva propia los valores no salen tal cual: ±3, ±2, sin reconocer.
constexpr int periodo = 20000;
int signo(int k) {
  return k % 2 != 0 ? -1 : 1;
}
std::int32_t marcaX(int k) {
  return signo(k) * (1 + (k / 2) % 100);
}
std::int32_t marcaY(int k) {
  return signo(k) * (1 + (k / 200) % 100);
}
// El resto módulo periodo de la trama con esos valores; -1 si no es de ninguna.
int restoDe(std::int32_t x, std::int32_t y) {
  const int a = std::abs(x) - 1, b = std::abs(y) - 1;
  if (a < 0 || a >= 100 || b < 0 || b >= 100 || (x > 0) != (y > 0)) return -1;
  return 2 * (b * 100 + a) + (x < 0 ? 1 : 0);
}

// Las tramas al ritmo de 8 kHz, con la hora de cada una; lo que sale se lee a la vez.
Carga cargar(RatonUinput& raton, LectorTramas& salida, pid_t pid, const Cuentas& cuentas,
             bool reconocer = true) {
  Carga c;
  std::vector<std::int64_t> escrito(tramasDeCarga);
  std::vector<double> latencias;
  latencias.reserve(tramasDeCarga);
  hastaLaCalma(salida, 200000);
  const std::uint64_t vaciadosAntes = salida.vaciados();
  const bool girar = dosCpu();
  // La que sale es la primera escrita después de la última reconocida con su resto.
  int ultima = -1;
  auto recibir = [&](const Trama& t) {
    ++c.recibidas;
    if (!reconocer) return;
    const int r = restoDe(t.valor(EV_REL, REL_X), t.valor(EV_REL, REL_Y));
    if (r < 0) {
      ++c.sinReconocer;
      return;
    }
    int k = ultima + 1 + ((r - (ultima + 1)) % periodo + periodo) % periodo;
    if (k >= c.escritas) {
      ++c.sinReconocer;
      return;
    }
    latencias.push_back(static_cast<double>(t.us - escrito[static_cast<std::size_t>(k)]));
    ultima = k;
  };
  const CuentaReservas reservasAntes = cuentas.leer();
  cuentas.trazar(true);
  const TiemposInvitado invitadoAntes = tiemposInvitado();
  const Cpu antes = cpuDe(pid);
  const Llamadas llamadasAntes = llamadasDe(pid);
  const std::uint64_t cambiosAntes = cambiosDeContexto(pid);
  const std::int64_t inicio = ahoraUs() + 10000;
  while (c.escritas < tramasDeCarga) {
    const std::int64_t ahora = ahoraUs();
    const std::int64_t debidas =
        ahora < inicio ? 0
                       : std::min<std::int64_t>(
                             tramasDeCarga,
                             (ahora - inicio) * static_cast<std::int64_t>(hzDeCarga) / 1000000 + 1);
    for (int lote = 0; c.escritas < debidas && lote < loteMaximo; ++lote) {
      const int k = c.escritas;
      escrito[static_cast<std::size_t>(k)] =
          reconocer
              ? raton.escribir({{EV_REL, REL_X, marcaX(k)}, {EV_REL, REL_Y, marcaY(k)}})
              : raton.escribir({{EV_REL, REL_X, 3 * signo(k)}, {EV_REL, REL_Y, 2 * signo(k)}});
      ++c.escritas;
    }
    salida.leer(recibir);
    if (girar) continue;
    const std::int64_t proxima = inicio + static_cast<std::int64_t>(c.escritas) * 1000000 /
                                              static_cast<std::int64_t>(hzDeCarga);
    if (proxima > ahoraUs() && salida.esperar(proxima - ahoraUs())) salida.leer(recibir);
  }
  c.segundos = static_cast<double>(ahoraUs() - inicio) / 1e6;
  // Lo que falte por salir: hasta tenerlo todo, o medio segundo sin nada.
  while (c.recibidas < c.escritas && salida.esperar(500000)) salida.leer(recibir);
  const Cpu despues = cpuDe(pid);
  const Llamadas llamadasDespues = llamadasDe(pid);
  c.cambios = cambiosDeContexto(pid) - cambiosAntes;
  c.llamadas.lecturas = llamadasDespues.lecturas - llamadasAntes.lecturas;
  c.llamadas.escrituras = llamadasDespues.escrituras - llamadasAntes.escrituras;
  const TiemposInvitado invitadoDespues = tiemposInvitado();
  c.cpu.utimeMasStimeMs = despues.utimeMasStimeMs - antes.utimeMasStimeMs;
  c.cpu.enCpuMs = despues.enCpuMs - antes.enCpuMs;
  const double total = invitadoDespues.total - invitadoAntes.total;
  c.invitadoLibre = total > 0 ? (invitadoDespues.libre - invitadoAntes.libre) / total : NAN;
  c.vaciados = salida.vaciados() - vaciadosAntes;
  cuentas.trazar(false);
  c.reservas = menos(cuentas.leer(), reservasAntes);
  c.latencias = std::move(latencias);
  return c;
}

// Un camino del agente: sus ajustes y una vez de su gesto (una o dos tramas, con sus pausas).
struct Camino {
  const char* nombre;
  std::vector<Ajuste> ajustes;
  int calentar, medir;
  std::function<int(RatonUinput&, LectorTramas&, int)> unaVez;  // devuelve las tramas escritas
};

struct Reservas {
  const char* nombre = "";
  int tramas = 0;
  CuentaReservas cuenta;
};

int clic(RatonUinput& r, LectorTramas& s, std::uint16_t boton, std::int64_t despuesUs) {
  r.escribir({{EV_KEY, boton, 1}});
  // Más que el antirrebote de libinput (25 ms): como lo pulsaría una persona.
  pausa(s, 40000);
  r.escribir({{EV_KEY, boton, 0}});
  pausa(s, despuesUs);
  return 2;
}

std::vector<Camino> caminos() {
  auto mover = [](RatonUinput& r, LectorTramas& s, int i) {
    const int signo = i % 2 != 0 ? -1 : 1;
    r.escribir({{EV_REL, REL_X, 3 * signo}, {EV_REL, REL_Y, 2 * signo}});
    pausa(s, 1000);
    return 1;
  };
  auto muesca = [](std::int64_t despuesUs) {
    return [despuesUs](RatonUinput& r, LectorTramas& s, int i) {
      const int signo = i % 2 != 0 ? -1 : 1;
      r.escribir({{EV_REL, REL_WHEEL_HI_RES, 120 * signo}, {EV_REL, REL_WHEEL, signo}});
      pausa(s, despuesUs);
      return 1;
    };
  };
  auto boton = [](std::uint16_t b, std::int64_t despuesUs) {
    return
        [b, despuesUs](RatonUinput& r, LectorTramas& s, int) { return clic(r, s, b, despuesUs); };
  };
  return {
      {"movimiento con la curva propia", {{"CurvaPropia", "si"}}, 200, 1000, mover},
      {"movimiento", {{"CurvaPropia", "no"}}, 200, 1000, mover},
      {"rueda, modo líneas", {{"ModoRueda", "1"}}, 20, 100, muesca(20000)},
      // Cada muesca, unos 13 tics del animador (a 60 Hz) con su evento publicado.
      {"rueda suave (y su animador)", {{"ModoRueda", "2"}}, 3, 10, muesca(400000)},
      {"clic izquierdo", {}, 3, 10, boton(BTN_LEFT, 60000)},
      {"botón lateral → tecla atrás", {{"Boton3Accion", "4"}}, 3, 10, boton(BTN_SIDE, 60000)},
      // El doble clic sale a su ritmo: cuatro transiciones a 30 ms.
      {"botón central → doble clic", {{"Boton2Accion", "12"}}, 3, 10, boton(BTN_MIDDLE, 150000)},
  };
}

std::vector<Reservas> medirCaminos(Agente& agente, RatonUinput& raton, LectorTramas& salida,
                                   const Cuentas& cuentas) {
  std::vector<Reservas> r;
  for (const Camino& c : caminos()) {
    if (!c.ajustes.empty() && !agente.ajustar(c.ajustes)) return {};
    for (int i = 0; i < c.calentar; ++i) c.unaVez(raton, salida, i);
    hastaLaCalma(salida, 400000);
    const CuentaReservas antes = cuentas.leer();
    cuentas.trazar(true);
    Reservas m;
    m.nombre = c.nombre;
    for (int i = 0; i < c.medir; ++i) m.tramas += c.unaVez(raton, salida, i);
    hastaLaCalma(salida, 400000);
    cuentas.trazar(false);
    m.cuenta = menos(cuentas.leer(), antes);
    r.push_back(m);
  }
  return r;
}

// Los cambios de contexto en reposo: antes, un segundo sin nada; después, 5 s.
struct Reposo {
  std::uint64_t cambios = 0;
  int tramas = 0;  // lo que saliera mientras: nada
};
Reposo reposo(pid_t pid, LectorTramas& salida) {
  hastaLaCalma(salida, 1000000);
  Reposo r;
  const std::uint64_t antes = cambiosDeContexto(pid);
  const std::int64_t fin = ahoraUs() + reposoUs;
  for (std::int64_t queda; (queda = fin - ahoraUs()) > 0;) {
    if (salida.esperar(queda)) salida.leer([&](const Trama&) { ++r.tramas; });
  }
  r.cambios = cambiosDeContexto(pid) - antes;
  return r;
}

// Uno de los dos programas medidos, ya en marcha con su ratón y su salida.
struct Medido {
  const char* nombre;
  RatonUinput* raton;
  LectorTramas* salida;
  pid_t pid;
  const Cuentas* cuentas;
  EnReposo enReposo;
  std::vector<Carga> cargas, conCurva;
};

// La salida de un programa ya en marcha: su nodo, y una trama que pasa de punta a punta.
std::unique_ptr<LectorTramas> probarSalida(RatonUinput& raton, const std::string& nodo) {
  auto salida = LectorTramas::abrir(nodo);
  if (!salida) return nullptr;
  for (int i = 0; i < 20; ++i) {
    raton.escribir({{EV_REL, REL_X, 1}});
    if (salida->esperar(500000)) {
      hastaLaCalma(*salida, 100000);
      return salida;
    }
  }
  std::fprintf(stderr, "no sale nada por %s\n", nodo.c_str());
  return nullptr;
}

bool medirEnReposo(Medido& m) {
  EnReposo r = enReposo(*m.raton, *m.salida, muestrasEnReposo);
  m.enReposo.us.insert(m.enReposo.us.end(), r.us.begin(), r.us.end());
  m.enReposo.perdidas += r.perdidas;
  if (r.us.size() < static_cast<std::size_t>(muestrasEnReposo) / 2) {
    std::fprintf(stderr, "del %s no sale casi nada: %zu de %d\n", m.nombre, r.us.size(),
                 muestrasEnReposo);
    return false;
  }
  return true;
}

Carga cargarA(Medido& m, bool reconocer = true) {
  return cargar(*m.raton, *m.salida, m.pid, *m.cuentas, reconocer);
}

std::string cifra(double x, const char* unidad) {
  if (std::isnan(x)) return "—";
  char b[48];
  std::snprintf(b, sizeof b, x >= 100 ? "%.0f %s" : "%.1f %s", x, unidad);
  return b;
}

std::string razon(double agente, double reenviador) {
  if (std::isnan(agente) || std::isnan(reenviador) || reenviador <= 0) return "—";
  char b[32];
  std::snprintf(b, sizeof b, "%.2f×", agente / reenviador);
  return b;
}

// printf cuenta bytes, y µ, × o — son dos: se rellena por caracteres.
std::string aLaDerecha(const std::string& s, std::size_t ancho) {
  std::size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80 ? 1 : 0;
  return n >= ancho ? s : std::string(ancho - n, ' ') + s;
}
std::string aLaIzquierda(const std::string& s, std::size_t ancho) {
  std::size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80 ? 1 : 0;
  return n >= ancho ? s : s + std::string(ancho - n, ' ');
}

void fila(const std::string& que, const std::string& reenviador, const std::string& agente,
          const std::string& r, const std::string& objetivo) {
  std::printf("  %s %s %s %s   %s\n", aLaIzquierda(que, 34).c_str(),
              aLaDerecha(reenviador, 12).c_str(), aLaDerecha(agente, 12).c_str(),
              aLaDerecha(r, 7).c_str(), objetivo.c_str());
}

std::string cuantas(std::uint64_t n, int de) {
  return std::to_string(n) + " en " + std::to_string(de);
}

// La mediana de lo que da f de cada carga.
template <class F>
double mediana(const std::vector<Carga>& cargas, F&& f) {
  std::vector<double> v;
  for (const Carga& c : cargas) v.push_back(f(c));
  return percentil(v, 0.5);
}

std::vector<double> juntas(const std::vector<Carga>& cargas) {
  std::vector<double> v;
  for (const Carga& c : cargas) v.insert(v.end(), c.latencias.begin(), c.latencias.end());
  return v;
}

std::uint64_t reservasDe(const std::vector<Carga>& cargas, int& tramas) {
  std::uint64_t n = 0;
  for (const Carga& c : cargas) {
    n += c.reservas.nuevos + c.reservas.mallocs;
    tramas += c.escritas;
  }
  return n;
}

void tabla(const Medido& reenviador, const Medido& agente, const std::vector<Reservas>& caminos,
           const Reposo& reposoAgente) {
  utsname u{};
  ::uname(&u);
  std::printf(
      "\nMedidas en el invitado: Linux %s, %ld CPU emuladas por TCG (los medidos en una, "
      "quien mide en otra),\n%d rondas de %d tramas una a una y %d de %d tramas a 8 kHz, "
      "por turnos. Las cifras absolutas son\nde un procesador emulado: valen las razones, "
      "agente / reenviador.\n\n",
      u.release, ::sysconf(_SC_NPROCESSORS_ONLN), rondasEnReposo, muestrasEnReposo, rondasDeCarga,
      tramasDeCarga);
  fila("", "reenviador", "agente", "razón", "objetivo");
  auto latencias = [&](const char* que, const std::vector<double>& r,
                       const std::vector<double>& a) {
    for (double q : {0.5, 0.99}) {
      const double x = percentil(r, q), y = percentil(a, q);
      fila(std::string(que) + (q == 0.5 ? ", p50" : ", p99"), cifra(x, "µs"), cifra(y, "µs"),
           razon(y, x), "≤ 2×");
    }
  };
  latencias("latencia añadida en reposo", reenviador.enReposo.us, agente.enReposo.us);
  latencias("latencia añadida a 8 kHz", juntas(reenviador.cargas), juntas(agente.cargas));
  auto cpu = [](const Carga& c) { return c.cpu.utimeMasStimeMs; };
  auto enCpu = [](const Carga& c) { return c.cpu.enCpuMs; };
  const double rc = mediana(reenviador.cargas, cpu), ac = mediana(agente.cargas, cpu);
  fila("CPU (utime+stime), 10 s a 8 kHz", cifra(rc, "ms"), cifra(ac, "ms"), razon(ac, rc), "≤ 2×");
  const double rs = mediana(reenviador.cargas, enCpu), as = mediana(agente.cargas, enCpu);
  fila("  en CPU según schedstat", cifra(rs, "ms"), cifra(as, "ms"), razon(as, rs), "");
  const double cc = mediana(agente.conCurva, cpu);
  fila("  el agente con la curva propia", "", cifra(cc, "ms"), razon(cc, rc), "");
  int tramasR = 0, tramasA = 0, tramasCaminos = 0;
  const std::uint64_t reservasR = reservasDe(reenviador.cargas, tramasR);
  std::uint64_t reservasA = reservasDe(agente.cargas, tramasA);
  reservasA += reservasDe(agente.conCurva, tramasA);
  std::uint64_t reservasCaminos = 0;
  for (const Reservas& r : caminos) {
    reservasCaminos += r.cuenta.nuevos + r.cuenta.mallocs;
    tramasCaminos += r.tramas;
  }
  fila("reservas en las cargas", cuantas(reservasR, tramasR), cuantas(reservasA, tramasA), "", "0");
  fila("reservas en los caminos (abajo)", "", cuantas(reservasCaminos, tramasCaminos), "", "0");
  fila("despertares en reposo (5 s)", "", std::to_string(reposoAgente.cambios), "", "0");

  std::printf(
      "\n  Cada carga: CPU (utime+stime); por trama que salió, lecturas, escrituras y "
      "despertares del medido;\n  tramas que no salieron; vaciados del búfer de quien mide; "
      "reservas; el invitado sin hacer nada.\n");
  auto carga = [](const char* quien, const std::vector<Carga>& cargas) {
    for (const Carga& k : cargas) {
      const double n = k.recibidas > 0 ? k.recibidas : 1;
      std::printf(
          "    %s %5.0f ms; %.2f / %.2f / %.2f; perdidas %5d; vaciados %llu; reservas "
          "%llu; libre %.0f %%\n",
          aLaIzquierda(quien, 20).c_str(), k.cpu.utimeMasStimeMs,
          static_cast<double>(k.llamadas.lecturas) / n,
          static_cast<double>(k.llamadas.escrituras) / n, static_cast<double>(k.cambios) / n,
          k.escritas - k.recibidas, static_cast<unsigned long long>(k.vaciados),
          static_cast<unsigned long long>(k.reservas.nuevos + k.reservas.mallocs),
          100 * k.invitadoLibre);
    }
  };
  carga("reenviador", reenviador.cargas);
  carga("agente", agente.cargas);
  carga("agente con la curva", agente.conCurva);
  int perdidas = 0;
  for (const auto* v : {&reenviador.cargas, &agente.cargas, &agente.conCurva}) {
    for (const Carga& k : *v) perdidas += k.escritas - k.recibidas;
  }
  if (perdidas > 0) {
    std::printf(
        "  Aviso: en alguna carga se perdieron tramas. El búfer de cada lector del núcleo "
        "guarda unos 10 ms a\n  8 kHz, y el invitado se paró a ratos más que eso (el "
        "emulador, o la máquina de debajo ocupada):\n  quien se queda atrás lee muchas "
        "tramas de una vez, y esas cargas miden otra cosa. Mejor repetir.\n");
  }
  std::printf("  En reposo no salieron: reenviador %d, agente %d (de %d cada uno).\n",
              reenviador.enReposo.perdidas, agente.enReposo.perdidas,
              rondasEnReposo * muestrasEnReposo);
  std::printf("  Hilos del agente: %zu.\n", cuantosHilos(agente.pid));
  std::printf("\n  Reservas del agente por camino, tras calentar (operator new / malloc):\n");
  for (const Reservas& r : caminos) {
    std::printf("    %s %5d tramas %6llu / %llu\n", aLaIzquierda(r.nombre, 34).c_str(), r.tramas,
                static_cast<unsigned long long>(r.cuenta.nuevos),
                static_cast<unsigned long long>(r.cuenta.mallocs));
  }
  if (reposoAgente.tramas != 0) {
    std::printf("  En reposo salieron %d tramas: alguien escribió.\n", reposoAgente.tramas);
  }
}

// Lo que dijo el agente, sin las líneas de cada recarga de los ajustes.
void loQueDijo(Hijo& agente) {
  agente.leer();
  std::printf("\n  Lo que dijo el agente (sin las líneas de cada recarga):\n");
  for (const std::string& l : agente.lineas()) {
    bool recarga = false;
    for (const char* t : {"ajustes:", "aceleración", "IOHIDSystem", "confirmados"})
      recarga = recarga || l.find(t) != std::string::npos;
    if (!recarga) std::printf("    %s\n", l.c_str());
  }
}

// Con dos CPU o más, quien mide en la 0 y los medidos en la 1 (al lanzarlos heredan la máscara):
// no se quitan la CPU, y la carga de 8 kHz cabe en el invitado.
void ponerEnCpu(int cpu) {
  cpu_set_t s;
  CPU_ZERO(&s);
  CPU_SET(cpu, &s);
  ::sched_setaffinity(0, sizeof s, &s);
}
template <class F>
auto enLaOtraCpu(F&& lanzar) {
  if (dosCpu()) ponerEnCpu(1);
  auto r = lanzar();
  if (dosCpu()) ponerEnCpu(0);
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr,
                 "uso: vadrilo-medidas AGENTE PREFERENCIA PAQUETE REENVIADOR CUENTA_RESERVAS.so\n");
    return 2;
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const Rutas rutas{argv[1], argv[2], argv[3]};
  const std::string precarga = std::string("LD_PRELOAD=") + argv[5];
  if (dosCpu()) ponerEnCpu(0);

  // El reenviador primero: agarra su ratón antes de que el agente lo vea (el agente deja en paz
  // un ratón que otro ya agarró).
  auto ratonR = RatonUinput::crear("Vadrilo: ratón del reenviador");
  if (!ratonR) return 1;
  Cuentas cuentasR("/dev/shm/vadrilo-reservas-reenviador");
  auto reenviador = enLaOtraCpu([&] {
    return Hijo::lanzar({argv[4], ratonR->nodo()},
                        {precarga, "VADRILO_CUENTA_RESERVAS=" + cuentasR.ruta()});
  });
  if (!reenviador || !cuentasR.valida() || !reenviador->esperarLineas("reenviador: listo", 1)) {
    std::fprintf(stderr, "el reenviador no arrancó\n");
    return 1;
  }
  auto nodoR = esperarDispositivo("Vadrilo: reenviador");
  auto salidaR = nodoR ? probarSalida(*ratonR, *nodoR) : nullptr;
  if (!salidaR) return 1;

  auto ratonA = RatonUinput::crear("Vadrilo: ratón del agente");
  if (!ratonA) return 1;
  Cuentas cuentasA("/dev/shm/vadrilo-reservas-agente");
  auto agente = enLaOtraCpu([&] {
    return Agente::arrancar(rutas, ratonA->nombre(),
                            {precarga, "VADRILO_CUENTA_RESERVAS=" + cuentasA.ruta()});
  });
  if (!agente || !cuentasA.valida()) return 1;
  auto salidaA = probarSalida(*ratonA, agente->nodoRaton());
  if (!salidaA) return 1;

  Medido r{"reenviador", ratonR.get(), salidaR.get(), reenviador->pid(), &cuentasR, {}, {}, {}};
  Medido a{"agente", ratonA.get(), salidaA.get(), agente->proceso().pid(), &cuentasA, {}, {}, {}};
  std::printf("En reposo: %d rondas de %d tramas...\n", rondasEnReposo, muestrasEnReposo);
  for (int i = 0; i < rondasEnReposo; ++i) {
    if (!medirEnReposo(r) || !medirEnReposo(a)) return 1;
  }
  // La curva propia reserva lo suyo la primera vez que corre (su estado, una vez por proceso):
  // se calienta antes de contar, como cada camino de abajo.
  if (!agente->ajustar({{"CurvaPropia", "si"}})) return 1;
  enReposo(*a.raton, *a.salida, 50);
  if (!agente->ajustar({{"CurvaPropia", "no"}})) return 1;
  for (int i = 0; i < rondasDeCarga; ++i) {
    std::printf("Carga de 8 kHz, ronda %d de %d...\n", i + 1, rondasDeCarga);
    r.cargas.push_back(cargarA(r));
    a.cargas.push_back(cargarA(a));
    if (!agente->ajustar({{"CurvaPropia", "si"}})) return 1;
    a.conCurva.push_back(cargarA(a, false));
    if (!agente->ajustar({{"CurvaPropia", "no"}})) return 1;
  }
  std::printf("Reservas del agente camino por camino, y el reposo...\n");
  const std::vector<Reservas> porCamino = medirCaminos(*agente, *ratonA, *salidaA, cuentasA);
  if (porCamino.empty()) return 1;
  const Reposo enReposo = reposo(a.pid, *salidaA);
  tabla(r, a, porCamino, enReposo);
  loQueDijo(agente->proceso());
  return 0;
}
