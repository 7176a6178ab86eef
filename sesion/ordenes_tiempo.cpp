// Las órdenes del tiempo virtual y de la configuración del sistema.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ordenes.h"
#include "sesion.h"

namespace sesion::lectura {

namespace {

// El tiempo virtual no pasa de 30 días: da para cualquier sesión que se quiera contar, y queda
// muy lejos de los 1e9 s a los que el agente aparca sus relojes dormidos (pasado eso vencerían
// sin cesar y el guion no acabaría nunca).
constexpr double tiempoMaximoS = 30 * 24 * 3600;
// Las pantallas. El cursor del mundo es de coma flotante (24 bits de mantisa, píxeles enteros
// exactos hasta 2^24): con pantallas dentro de ±1e5 y movimientos de hasta 1e6 (las órdenes del
// ratón), cualquier suma sigue siendo exacta.
constexpr double coordenadaMaximaPx = 1e5;

std::string cifra(double x) {
  char texto[32];
  std::snprintf(texto, sizeof texto, "%g", x);
  return texto;
}

double coordenada(const std::string& s, const char* que) {
  double x = numero(s, que);
  if (std::abs(x) > coordenadaMaximaPx) {
    throw Fallo{std::string(que) + " va de -" + cifra(coordenadaMaximaPx) + " a " +
                cifra(coordenadaMaximaPx) + ", no " + citado(s)};
  }
  return x;
}

double lado(const std::string& s, const char* que) {
  double x = numero(s, que);
  if (!(x > 0 && x <= coordenadaMaximaPx)) {
    throw Fallo{std::string(que) + " ha de ser mayor que 0 y como mucho " +
                cifra(coordenadaMaximaPx) + ", no " + citado(s)};
  }
  return x;
}

bool siONo(const std::string& s) {
  if (s != "si" && s != "no") throw Fallo{"se esperaba si o no"};
  return s == "si";
}

std::string segundos(double t) {
  char texto[64];
  std::snprintf(texto, sizeof texto, "%.3f", t);
  std::string r = texto;
  r.erase(r.find_last_not_of('0') + 1);
  if (r.back() == '.') r.pop_back();
  return r + " s";
}

// La hora a la que llega el guion tras esperar t o llegar hasta t desde reloj.
double fin(bool esperar, double t, double reloj) {
  if (t < 0) throw Fallo{"los segundos no pueden ser negativos"};
  // Lo que la línea de tiempo escribe igual (al milisegundo) no es el pasado: "esperar 0.1",
  // "esperar 0.2" y "hasta 0.3" no han de fallar por el redondeo de la suma.
  if (!esperar && t < reloj - 0.0005) {
    throw Fallo{"el guion ya va por " + segundos(reloj) + ", no puede volver a " + segundos(t)};
  }
  double f = esperar ? reloj + t : std::max(t, reloj);
  if (f > tiempoMaximoS) {
    throw Fallo{"el guion no puede pasar de " + segundos(tiempoMaximoS) + " (" +
                std::to_string(static_cast<int>(tiempoMaximoS / 86400)) +
                " días) de tiempo virtual"};
  }
  return f;
}

}  // namespace

double horaTrasEsperar(const std::string& segundos, double reloj) {
  return fin(true, numero(segundos, "los segundos"), reloj);
}

Hacer configurarSistema(const Palabras& p, Contexto& c) {
  if (p[1] != "10.4" && p[1] != "10.5") throw Fallo{"se esperaba 10.4 o 10.5"};
  c.config.tiger = p[1] == "10.4";
  return {};
}

Hacer configurarAccesoInicial(const Palabras& p, Contexto& c) {
  c.config.acceso = siONo(p[1]);
  return {};
}

Hacer configurarPantalla(const Palabras& p, Contexto& c) {
  c.config.pantallas.push_back({coordenada(p[1], "X"), coordenada(p[2], "Y"),
                                lado(p[3], "el ancho"), lado(p[4], "el alto")});
  return {};
}

// El guion sabe de antemano a qué hora acaba cada orden: sólo esperar y hasta mueven el reloj.
Hacer ordenEsperar(const Palabras& p, Contexto& c) {
  double t = numero(p[1], "los segundos");
  c.reloj = fin(true, t, c.reloj);
  return [=](Sesion& s) { s.mundo().avanzar(t); };
}

Hacer ordenHasta(const Palabras& p, Contexto& c) {
  double t = numero(p[1], "los segundos");
  double f = fin(false, t, c.reloj);
  c.reloj = f;
  return [=](Sesion& s) { s.mundo().avanzarHasta(f); };
}

Hacer ordenAcceso(const Palabras& p, Contexto&) {
  bool si = siONo(p[1]);
  return [=](Sesion& s) { s.mundo().ponerAccesibilidad(si); };
}

}  // namespace sesion::lectura
