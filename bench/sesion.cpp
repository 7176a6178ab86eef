// Coste de la sesión entera por evento y su pico de memoria, con guiones generados de 10^4, 10^5
// y 10^6 eventos de cuatro clases: movimiento a 8 kHz sin la curva y con ella, muescas de rueda
// suave y muescas en modo líneas. La línea de tiempo va a /dev/null, como quien la tira por una
// tubería.
//
// No es un programa de Google Benchmark: cada vuelta de un caso corre entera en un proceso
// propio (este mismo programa, vuelto a ejecutar con --caso), para que el pico de memoria que da
// wait4 sea sólo el suyo y no el del caso más grande corrido antes en el mismo proceso; de las
// vueltas (tres si no se dice) queda la mediana.
//
//   bench_sesion [--hasta N] [--clase NOMBRE]... [--veces K] [--guiones CARPETA] [--tope-mib M]
//   bench_sesion --generar CARPETA [--hasta N] [--clase NOMBRE]...   sólo escribe los guiones
//                                                (para medir otra compilación desde fuera)
//   bench_sesion --caso GUION                    corre uno y escribe los segundos en los taps
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "sesion/guion.h"
#include "sesion/sesion.h"

namespace {

namespace fs = std::filesystem;

struct Clase {
  const char* nombre;
  const char* unidad;     // lo que cuenta como un evento en la tabla
  const char* preambulo;  // lo que va antes de los eventos: el agente ya corre al acabar
  const char* evento;     // las líneas de cada evento
};

// Tras abrir el panel, tres segundos para que arranque el agente y el panel lo encuentre. La
// curva se guarda con el botón: si no, la prueba de quince segundos la desharía a mitad.
constexpr Clase clases[] = {
    {"mover", "evento", "abrir-panel\nesperar 3\n", "mover 3 1\nesperar 0.000125\n"},
    {"curva", "evento",
     "abrir-panel\nesperar 3\ncasilla curva\nesperar 0.5\npulsar guardar\nesperar 0.5\n",
     "mover 3 1\nesperar 0.000125\n"},
    {"suave", "muesca", "abrir-panel\nesperar 3\n", "rueda 1\nesperar 0.3\n"},
    {"lineas", "muesca", "abrir-panel\nesperar 3\nmenu modo 1\nesperar 1\n",
     "rueda 1\nesperar 0.05\n"},
};

constexpr long tamanos[] = {10'000, 100'000, 1'000'000};

std::string rutaGuion(const fs::path& carpeta, const Clase& c, long n) {
  return (carpeta / (std::string(c.nombre) + "_" + std::to_string(n) + ".guion")).string();
}

// Con n = 0 sólo el preámbulo: el arranque que se resta de cada tamaño.
void generar(const fs::path& carpeta, const Clase& c, long n) {
  std::ofstream f(rutaGuion(carpeta, c, n), std::ios::binary | std::ios::trunc);
  f << "# " << c.nombre << ": " << n << " " << c.unidad << "s\n" << c.preambulo;
  const std::string evento = c.evento;
  for (long i = 0; i < n; ++i) f << evento;
  if (!f) {
    std::fprintf(stderr, "bench_sesion: no se pudo escribir %s\n",
                 rutaGuion(carpeta, c, n).c_str());
    std::exit(2);
  }
}

// El guion entero se comprueba y luego corre leyéndose otra vez, como en vadrilo-sesion.
double correrGuion(const std::string& ruta, std::FILE* salida) {
  std::ifstream in(ruta, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "bench_sesion: no se puede leer el guion %s\n", ruta.c_str());
    std::exit(2);
  }
  auto error = sesion::comprobar(in);
  in.clear();
  in.seekg(0);
  double taps = 0;
  if (!error)
    error = sesion::correr(in, salida, false, {}, std::numeric_limits<double>::infinity(), &taps);
  if (error) {
    std::fprintf(stderr, "bench_sesion: %s, línea %d: %s\n", ruta.c_str(), error->linea,
                 error->mensaje.c_str());
    std::exit(2);
  }
  return taps;
}

int correrCaso(const std::string& ruta) {
  std::FILE* nulo = std::fopen("/dev/null", "w");
  if (nulo == nullptr) {
    std::perror("bench_sesion: /dev/null");
    return 2;
  }
  double taps = correrGuion(ruta, nulo);
  std::fclose(nulo);
  std::printf("%.9f\n", taps);
  return 0;
}

struct Resultado {
  double pared;  // segundos de reloj de verdad, del fork al final del hijo
  double taps;   // segundos dentro de los taps, medidos por el hijo
  long picoKb;   // ru_maxrss del hijo
};

// Vuelve a ejecutar este programa con --caso: un proceso limpio, sin lo que haya reservado el
// padre, cuyo pico de memoria es sólo el de ese guion. Con un tope de memoria virtual, para que
// un caso que no cabe falle solo en vez de llevarse la máquina (que otros comparten): nulo.
std::optional<Resultado> medirEnHijo(const std::string& ruta, long topeMib) {
  int tubo[2];
  if (pipe(tubo) != 0) {
    std::perror("bench_sesion: pipe");
    std::exit(2);
  }
  const auto antes = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid < 0) {
    std::perror("bench_sesion: fork");
    std::exit(2);
  }
  if (pid == 0) {
    const rlim_t tope = rlim_t(topeMib) << 20;
    const rlimit limite{tope, tope};
    if (topeMib > 0) setrlimit(RLIMIT_AS, &limite);
    dup2(tubo[1], STDOUT_FILENO);
    close(tubo[0]);
    close(tubo[1]);
    execl("/proc/self/exe", "bench_sesion", "--caso", ruta.c_str(), static_cast<char*>(nullptr));
    std::perror("bench_sesion: exec");
    _exit(127);
  }
  close(tubo[1]);
  std::string salida;
  char buf[256];
  for (ssize_t n; (n = read(tubo[0], buf, sizeof buf)) > 0;) salida.append(buf, std::size_t(n));
  close(tubo[0]);
  int estado = 0;
  rusage uso{};
  wait4(pid, &estado, 0, &uso);
  const double pared =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - antes).count();
  if (!WIFEXITED(estado) || WEXITSTATUS(estado) != 0 || salida.empty()) return std::nullopt;
  return Resultado{pared, std::strtod(salida.c_str(), nullptr), uso.ru_maxrss};
}

// Cada caso, veces procesos: la mediana de los tiempos (el reloj de verdad de una máquina
// compartida varía de una vuelta a otra) y el mayor de los picos.
std::optional<Resultado> medirVarias(const std::string& ruta, long topeMib, int veces) {
  std::vector<Resultado> rs;
  for (int i = 0; i < veces; ++i) {
    std::optional<Resultado> r = medirEnHijo(ruta, topeMib);
    if (!r) return std::nullopt;
    rs.push_back(*r);
  }
  auto mediana = [&](double Resultado::*campo) {
    std::vector<double> v;
    for (const auto& r : rs) v.push_back(r.*campo);
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
    return v[v.size() / 2];
  };
  long pico = 0;
  for (const auto& r : rs) pico = std::max(pico, r.picoKb);
  return Resultado{mediana(&Resultado::pared), mediana(&Resultado::taps), pico};
}

struct Argumentos {
  long hasta = tamanos[std::size(tamanos) - 1];
  long topeMib = 4096;  // 0: sin tope
  int veces = 3;
  std::vector<std::string> clases;
  std::string guiones, generar, caso;
};

bool leerArgumentos(int argc, char** argv, Argumentos& a) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (i + 1 >= argc) return false;
    std::string valor = argv[++i];
    if (arg == "--hasta") {
      a.hasta = std::strtol(valor.c_str(), nullptr, 10);
    } else if (arg == "--tope-mib") {
      a.topeMib = std::strtol(valor.c_str(), nullptr, 10);
    } else if (arg == "--veces") {
      a.veces = std::max(1, std::atoi(valor.c_str()));
    } else if (arg == "--clase") {
      a.clases.push_back(valor);
    } else if (arg == "--guiones") {
      a.guiones = valor;
    } else if (arg == "--generar") {
      a.generar = valor;
    } else if (arg == "--caso") {
      a.caso = valor;
    } else {
      return false;
    }
  }
  return true;
}

bool elegida(const Argumentos& a, const Clase& c) {
  if (a.clases.empty()) return true;
  for (const auto& n : a.clases) {
    if (n == c.nombre) return true;
  }
  return false;
}

void generarTodo(const fs::path& carpeta, const Argumentos& a) {
  fs::create_directories(carpeta);
  for (const Clase& c : clases) {
    if (!elegida(a, c)) continue;
    generar(carpeta, c, 0);
    for (long n : tamanos) {
      if (n <= a.hasta) generar(carpeta, c, n);
    }
  }
}

void fila(const Clase& c, long n, const Resultado& r, const Resultado& base) {
  const double porEvento = (r.pared - base.pared) / double(n) * 1e6;
  std::printf("%-7s %8ld  %9.3f  %12.3f  %12.3f  %10.1f\n", c.nombre, n, r.pared, porEvento,
              r.taps / double(n) * 1e6, double(r.picoKb) / 1024.0);
  std::fflush(stdout);
}

int medirTodo(const fs::path& carpeta, const Argumentos& a) {
  std::printf("clase     eventos   pared s   µs/evento(*)  taps µs/ev.   pico MiB\n");
  std::vector<std::string> razones;
  int fallos = 0;
  for (const Clase& c : clases) {
    if (!elegida(a, c)) continue;
    const std::optional<Resultado> base = medirVarias(rutaGuion(carpeta, c, 0), a.topeMib, a.veces);
    if (!base) {
      std::fprintf(stderr, "bench_sesion: el preámbulo de %s no acabó\n", c.nombre);
      return 2;
    }
    std::printf("%-7s %8d  %9.3f  %12s  %12s  %10.1f\n", c.nombre, 0, base->pared, "-", "-",
                double(base->picoKb) / 1024.0);
    std::optional<Resultado> primero, ultimo;
    long nPrimero = 0, nUltimo = 0;
    for (long n : tamanos) {
      if (n > a.hasta) continue;
      std::optional<Resultado> r = medirVarias(rutaGuion(carpeta, c, n), a.topeMib, a.veces);
      if (!r) {
        // Uno mayor tampoco cabría.
        std::printf("%-7s %8ld  no acabó (¿más de %ld MiB? --tope-mib)\n", c.nombre, n, a.topeMib);
        ++fallos;
        break;
      }
      fila(c, n, *r, *base);
      if (!primero) {
        primero = r;
        nPrimero = n;
      }
      ultimo = r;
      nUltimo = n;
    }
    if (nUltimo > nPrimero) {
      char texto[160];
      std::snprintf(texto, sizeof texto, "%-7s pico a %ld / pico a %ld = %.2f", c.nombre, nUltimo,
                    nPrimero, double(ultimo->picoKb) / double(primero->picoKb));
      razones.push_back(texto);
    }
  }
  std::printf(
      "(*) restado el arranque (la fila de 0, sólo el preámbulo); en suave y lineas, "
      "por muesca\n");
  for (const auto& r : razones) std::printf("%s\n", r.c_str());
  return fallos == 0 ? 0 : 1;
}

int uso() {
  std::fprintf(stderr,
               "uso: bench_sesion [--hasta N] [--clase mover|curva|suave|lineas]... "
               "[--veces K] [--guiones CARPETA] [--tope-mib M]\n"
               "     bench_sesion --generar CARPETA [--hasta N] [--clase ...]\n"
               "     bench_sesion --caso GUION\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Argumentos a;
  if (!leerArgumentos(argc, argv, a)) return uso();
  if (!a.caso.empty()) return correrCaso(a.caso);
  if (!a.generar.empty()) {
    generarTodo(a.generar, a);
    return 0;
  }
  // Sin carpeta dada, los guiones van a una temporal que se borra al acabar.
  fs::path carpeta = a.guiones;
  bool temporal = carpeta.empty();
  if (temporal) {
    std::string plantilla = (fs::temp_directory_path() / "vadrilo-bench-XXXXXX").string();
    if (mkdtemp(plantilla.data()) == nullptr) {
      std::perror("bench_sesion: mkdtemp");
      return 2;
    }
    carpeta = plantilla;
  }
  generarTodo(carpeta, a);
  int r = medirTodo(carpeta, a);
  if (temporal) fs::remove_all(carpeta);
  return r;
}
