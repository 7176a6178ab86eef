// El análisis de los guiones: cada orden se comprueba entera (palabra, número de argumentos,
// números, nombres de campo) y se convierte en lo que hará la sesión.
#include "guion.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <map>
#include <set>
#include <sstream>

#include "agent/nombres.h"
#include "mundo/usuario.h"
#include "pane/controles.h"
#include "plataforma/eventos.h"
#include "plataforma/preferencias.h"
#include "plataforma/texto.h"
#include "sesion.h"

namespace sesion {

using plataforma::Valor;
namespace ui = plataforma::ui;

namespace {

struct Fallo {
  std::string mensaje;
};

using Palabras = std::vector<std::string>;
using Hacer = std::function<void(Sesion&)>;

// Los límites de lo que se puede escribir en un guion.
//
// El tiempo virtual no pasa de 30 días: da para cualquier sesión que se quiera contar, y queda
// muy lejos de los 1e9 s a los que el agente aparca sus relojes dormidos (pasado eso vencerían
// sin cesar y el guion no acabaría nunca).
constexpr double tiempoMaximoS = 30 * 24 * 3600;
// Las pantallas y los movimientos del ratón, en píxeles. El cursor del mundo es de coma flotante
// (24 bits de mantisa, píxeles enteros exactos hasta 2^24): con pantallas dentro de ±1e5 y
// movimientos de hasta 1e6, cualquier suma sigue siendo exacta. Un movimiento mayor que todas
// las pantallas juntas sólo deja el cursor en el borde.
constexpr double coordenadaMaxima = 1e5;
constexpr std::int64_t movimientoMaximo = 1'000'000;
// Lo que cabe en los campos de los eventos.
constexpr std::int64_t botonMaximo = 31;           // número de botón: 32 botones
constexpr std::int64_t codigoTeclaMaximo = 65535;  // código de tecla de 16 bits
constexpr std::int64_t minimo64 = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t maximo64 = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t minimoInt = std::numeric_limits<int>::min();
constexpr std::int64_t maximoInt = std::numeric_limits<int>::max();

std::string citado(const std::string& s) {
  return "«" + s + "»";
}

// Un número del guion: siempre finito (NaN o infinito no son ninguna cantidad).
double numero(const std::string& s, const char* que) {
  double x = 0;
  auto [fin, ec] = std::from_chars(s.data(), s.data() + s.size(), x);
  if (fin != s.data() + s.size() || (ec != std::errc() && ec != std::errc::result_out_of_range)) {
    throw Fallo{"se esperaba un número para " + std::string(que) + ", no " + citado(s)};
  }
  if (ec == std::errc::result_out_of_range) {
    throw Fallo{"se esperaba un número representable para " + std::string(que) + ", no " +
                citado(s)};
  }
  if (!std::isfinite(x)) {
    throw Fallo{"se esperaba un número finito para " + std::string(que) + ", no " + citado(s)};
  }
  return x;
}

[[noreturn]] void fueraDeRango(const std::string& s, const char* que, std::int64_t minimo,
                               std::int64_t maximo) {
  throw Fallo{std::string(que) + " va de " + std::to_string(minimo) + " a " +
              std::to_string(maximo) + ", no " + citado(s)};
}

// Un entero entre mínimo y máximo. Vale también escrito como real si es entero ("1e3", "2.0");
// escrito en cifras se lee exacto, sin pasar por un double que no guarda todos los de 64 bits.
std::int64_t entero(const std::string& s, const char* que, std::int64_t minimo,
                    std::int64_t maximo) {
  const char* fin = s.data() + s.size();
  std::int64_t n = 0;
  auto [usado, ec] = std::from_chars(s.data(), fin, n);
  if (usado == fin && ec == std::errc::result_out_of_range) fueraDeRango(s, que, minimo, maximo);
  if (usado != fin || ec != std::errc()) {
    double x = numero(s, que);
    if (x != std::trunc(x)) {
      throw Fallo{"se esperaba un entero para " + std::string(que) + ", no " + citado(s)};
    }
    // 2^63 es exacto en double; fuera de [-2^63, 2^63) la conversión sería indefinida.
    if (!(x >= -0x1p63 && x < 0x1p63)) fueraDeRango(s, que, minimo, maximo);
    n = static_cast<std::int64_t>(x);
  }
  if (n < minimo || n > maximo) fueraDeRango(s, que, minimo, maximo);
  return n;
}

int enteroInt(const std::string& s, const char* que, int minimo, int maximo) {
  return static_cast<int>(entero(s, que, minimo, maximo));
}

int movimiento(const std::string& s, const char* que) {
  return static_cast<int>(entero(s, que, -movimientoMaximo, movimientoMaximo));
}

void argumentos(const Palabras& p, std::size_t minimo, std::size_t maximo, const char* forma) {
  std::size_t n = p.size() - 1;
  if (n < minimo || n > maximo) throw Fallo{"se esperaba «" + std::string(forma) + "»"};
}

plataforma::BanderasEvento modificador(const std::string& m) {
  static const std::map<std::string, plataforma::BanderasEvento> nombres = {
      {"mayus", vadrilo::modMayusculas},
      {"control", vadrilo::modControl},
      {"opcion", vadrilo::modOpcion},
      {"comando", vadrilo::modComando},
      {"bloqmayus", vadrilo::modBloqMayus}};
  auto it = nombres.find(m);
  if (it == nombres.end()) {
    throw Fallo{"modificador desconocido «" + m + "» (mayus, control, opcion, comando, bloqmayus)"};
  }
  return it->second;
}

// Los controles del panel por su identificador, el nombre de su campo: se comprueban contra
// los que el panel dice tener, sin enlazar con él.
std::string control(const std::string& nombre, vadrilo::TipoControl tipo, const char* clase) {
  const vadrilo::TipoControl* t = vadrilo::tipoDeControl(nombre);
  if (t != nullptr && *t == tipo) return nombre;
  std::set<std::string> nombres;
  for (const auto& c : vadrilo::controlesConNombre) {
    if (c.tipo == tipo) nombres.insert(c.identificador);
  }
  std::string lista;
  for (const auto& n : nombres) lista += (lista.empty() ? "" : ", ") + n;
  throw Fallo{std::string(clase) + " desconocido «" + nombre + "» (" + lista + ")"};
}

template <class M>
auto buscar(const M& mapa, const std::string& nombre, const char* clase) {
  auto it = mapa.find(nombre);
  if (it == mapa.end()) {
    std::string nombres;
    for (const auto& [k, v] : mapa) nombres += (nombres.empty() ? "" : ", ") + k;
    throw Fallo{std::string(clase) + " desconocido «" + nombre + "» (" + nombres + ")"};
  }
  return it->second;
}

int filaBoton(const std::string& s) {
  return enteroInt(s, "la fila de botón", 1, 4);
}

int numeroBoton(const std::string& s) {
  return enteroInt(s, "el botón", 0, botonMaximo);
}

// El tiempo del mundo y el ratón.
Hacer ordenRueda(const Palabras& p) {
  argumentos(p, 1, 8, "rueda DV [DH] [mayus|control|opcion|comando|bloqmayus...] [continua]");
  // Las muescas van tal cual a los campos de 64 bits del evento (el mundo satura los derivados).
  std::int64_t dv = entero(p[1], "la rueda vertical", minimo64, maximo64), dh = 0;
  std::size_t i = 2;
  if (p.size() > 2 && p[2].find_first_not_of("-0123456789") == std::string::npos) {
    dh = entero(p[2], "la rueda horizontal", minimo64, maximo64);
    i = 3;
  }
  plataforma::BanderasEvento b = 0;
  bool continua = false;
  for (; i < p.size(); ++i) {
    if (p[i] == "continua") {
      continua = true;
    } else {
      b |= modificador(p[i]);
    }
  }
  return [=](Sesion& s) { s.mundo().inyectarRueda(s.mundo().ahora(), dv, dh, b, continua); };
}

Hacer ordenMover(const Palabras& p) {
  argumentos(p, 2, 2, "mover DX DY");
  int dx = movimiento(p[1], "DX"), dy = movimiento(p[2], "DY");
  return [=](Sesion& s) { s.mundo().inyectarMovimiento(s.mundo().ahora(), dx, dy); };
}

struct TiposBoton {
  plataforma::TipoEvento bajar, arrastrar, soltar;
};
TiposBoton tiposDe(int n) {
  using namespace plataforma;
  if (n == 0) return {tipoIzquierdoAbajo, tipoIzquierdoArrastrado, tipoIzquierdoArriba};
  if (n == 1) return {tipoDerechoAbajo, tipoDerechoArrastrado, tipoDerechoArriba};
  return {tipoOtroAbajo, tipoOtroArrastrado, tipoOtroArriba};
}

Hacer ordenBoton(const Palabras& p) {
  argumentos(p, 2, 2, "boton N bajar|soltar|clic (N: 0 izquierdo, 1 derecho, 2 central, 3, 4...)");
  int n = numeroBoton(p[1]);
  std::string que = p[2];
  if (que != "bajar" && que != "soltar" && que != "clic") {
    throw Fallo{"se esperaba bajar, soltar o clic, no «" + que + "»"};
  }
  return [=](Sesion& s) {
    TiposBoton t = tiposDe(n);
    double ahora = s.mundo().ahora();
    if (que != "soltar") s.mundo().inyectar(ahora, t.bajar, {{plataforma::campoNumeroBoton, n}});
    if (que != "bajar") s.mundo().inyectar(ahora, t.soltar, {{plataforma::campoNumeroBoton, n}});
  };
}

Hacer ordenArrastrar(const Palabras& p) {
  argumentos(p, 3, 3, "arrastrar N DX DY");
  int n = numeroBoton(p[1]), dx = movimiento(p[2], "DX"), dy = movimiento(p[3], "DY");
  return [=](Sesion& s) {
    s.mundo().inyectarMovimiento(s.mundo().ahora(), dx, dy, tiposDe(n).arrastrar, n);
  };
}

Hacer ordenModificadores(const Palabras& p) {
  plataforma::BanderasEvento b = 0;
  for (std::size_t i = 1; i < p.size(); ++i) b |= modificador(p[i]);
  return [=](Sesion& s) {
    s.mundo().inyectar(s.mundo().ahora(), plataforma::tipoBanderasCambiadas, {}, b);
  };
}

// El panel.
Hacer ordenCasilla(const Palabras& p) {
  argumentos(p, 1, 1, "casilla CAMPO");
  std::string id = control(p[1], vadrilo::TipoControl::casilla, "casilla");
  return [=](Sesion& s) { s.enControl<ui::Boton>(id, [](ui::Boton& b) { sim::clic(b); }); };
}

Hacer ordenDeslizador(const Palabras& p) {
  argumentos(p, 2, 50, "deslizador CAMPO VALOR [VALOR...]");
  std::string id = control(p[1], vadrilo::TipoControl::deslizador, "deslizador");
  std::vector<double> valores;
  for (std::size_t i = 2; i < p.size(); ++i) valores.push_back(numero(p[i], "el deslizador"));
  return [=](Sesion& s) {
    s.enControl<ui::Deslizador>(id, [&](ui::Deslizador& d) { sim::arrastrar(d, valores); });
  };
}

Hacer ordenMenu(const Palabras& p) {
  argumentos(p, 2, 2, "menu modo INDICE | menu accionN CODIGO");
  if (p[1] == "modo") {
    int i = enteroInt(p[2], "el modo", minimoInt, maximoInt);
    return [=](Sesion& s) {
      s.enControl<ui::Emergente>("modo", [&](ui::Emergente& e) { sim::elegir(e, i); });
    };
  }
  if (p[1].rfind("accion", 0) != 0)
    throw Fallo{"menú desconocido «" + p[1] + "» (modo, accion1..accion4)"};
  int n = filaBoton(p[1].substr(6));
  constexpr const vadrilo::Ajuste& a = vadrilo::ajusteBoton(vadrilo::sufijoAccion);
  int codigo = enteroInt(p[2], "el código de acción", static_cast<int>(a.minimo),
                         static_cast<int>(a.maximo));
  return [=](Sesion& s) {
    s.enControl<ui::Emergente>("accion" + std::to_string(n),
                               [&](ui::Emergente& e) { sim::elegirEtiqueta(e, codigo); });
  };
}

Hacer ordenPulsar(const Palabras& p) {
  argumentos(p, 1, 1, "pulsar guardar|restablecer|desinstalar");
  static const std::map<std::string, std::string> botones = {{"guardar", "guardarBtn"},
                                                             {"restablecer", "restablecerBtn"},
                                                             {"desinstalar", "desinstalarBtn"}};
  std::string id = buscar(botones, p[1], "botón del panel");
  return [=](Sesion& s) { s.enControl<ui::Boton>(id, [](ui::Boton& b) { sim::clic(b); }); };
}

Hacer ordenAtajo(const Palabras& p) {
  argumentos(p, 3, 7, "atajo N TECLA CODIGO [mayus|control|opcion|comando...]");
  int n = filaBoton(p[1]);
  std::u16string tecla = p[2] == "espacio" ? u" " : plataforma::aUtf16(p[2]);
  int codigo = enteroInt(p[3], "el código de tecla", 0, codigoTeclaMaximo);
  plataforma::BanderasEvento b = 0;
  for (std::size_t i = 4; i < p.size(); ++i) b |= modificador(p[i]);
  return [=](Sesion& s) {
    s.enControl<ui::Boton>("grabador" + std::to_string(n), [&](ui::Boton& g) {
      sim::clic(g);
      sim::teclear(*g.ventana(),
                   ui::EventoTecla{ui::teclaAbajo, tecla, b, static_cast<std::uint16_t>(codigo)});
    });
  };
}

// Un nombre sin barras se vuelve la carpeta NOMBRE.app: ha de valer como nombre de archivo.
void nombreDeAplicacion(const std::string& nombre) {
  if (nombre == "." || nombre == "..") {
    throw Fallo{citado(nombre) +
                " no es un nombre de aplicación (para una ruta, escríbela entera)"};
  }
  constexpr std::size_t maximo = 255;  // bytes de un nombre de archivo
  if (nombre.size() + std::string_view(".app").size() > maximo) {
    throw Fallo{"el nombre de la aplicación, con «.app», no cabe en los " + std::to_string(maximo) +
                " bytes de un nombre de archivo"};
  }
}

// Un nombre sin barras es una aplicación de las Aplicaciones del mundo (se crea si no está);
// una ruta, tal cual.
Hacer ordenElegirApp(const Palabras& p) {
  argumentos(p, 2, 2, "elegir-app N NOMBRE|RUTA|cancelar");
  int n = filaBoton(p[1]);
  std::string que = p[2];
  if (que.find('/') == std::string::npos) nombreDeAplicacion(que);
  return [=](Sesion& s) {
    std::optional<std::string> ruta;
    if (que != "cancelar") ruta = que;
    if (ruta && ruta->find('/') == std::string::npos) {
      auto app = s.mundo().raiz() / "Applications" / (que + ".app");
      std::filesystem::create_directories(app / "Contents" / "MacOS");
      ruta = app.string();
    }
    s.mundo().prepararPanelAbrir(ruta);
    s.enControl<ui::Boton>("elegirApp" + std::to_string(n), [](ui::Boton& b) { sim::clic(b); });
  };
}

Hacer ordenHoja(const Palabras& p) {
  argumentos(p, 1, 1, "hoja N|retorno");
  int boton = p[1] == "retorno" ? 0 : enteroInt(p[1], "el botón de la hoja", minimoInt, maximoInt);
  return [=](Sesion& s) {
    s.enPanel([&](ui::PanelPreferencias& v) {
      if (!sim::responderHoja(*v.ventana(), boton)) s.nota("sesión", "no hay hoja que responder");
    });
  };
}

// Los tipos que se escriben a mano, por su nombre en el guion.
const std::map<std::string, vadrilo::Tipo> tiposPreferencia = {{"bool", vadrilo::Tipo::booleano},
                                                               {"entero", vadrilo::Tipo::entero},
                                                               {"real", vadrilo::Tipo::real},
                                                               {"texto", vadrilo::Tipo::cadena}};

Valor valorPreferencia(vadrilo::Tipo tipo, const std::string& s) {
  switch (tipo) {
    case vadrilo::Tipo::booleano:
      if (s != "si" && s != "no") throw Fallo{"un bool es si o no"};
      return Valor::booleano(s == "si");
    case vadrilo::Tipo::entero:
      return Valor::entero(entero(s, "el entero", minimo64, maximo64));
    case vadrilo::Tipo::real:
      return Valor::real(numero(s, "el real"));
    case vadrilo::Tipo::cadena:
      break;
  }
  return Valor::cadena(s);
}

// Con el tipo escrito vale cualquier clave y cualquier tipo (para probar lo que el panel nunca
// guarda); sin él, la clave ha de ser un ajuste y se guarda con su tipo, como el panel. El
// valor sin tipo no puede ser «borrar» ni el nombre de un tipo: para eso, con el tipo.
Hacer ordenPreferencia(const Palabras& p) {
  argumentos(p, 2, 3,
             "preferencia CLAVE [bool|entero|real|texto] VALOR | preferencia CLAVE borrar");
  std::string clave = p[1], tipo = p[2];
  std::optional<Valor> v;
  if (tipo == "borrar") {
    if (p.size() != 3) throw Fallo{"«borrar» no lleva valor"};
  } else if (auto t = tiposPreferencia.find(tipo); t != tiposPreferencia.end()) {
    if (p.size() != 4) throw Fallo{"falta el valor de la preferencia"};
    v = valorPreferencia(t->second, p[3]);
  } else if (p.size() == 3) {
    const vadrilo::Ajuste* f = vadrilo::filaDeClave(clave);
    if (f == nullptr) {
      throw Fallo{"«" + clave +
                  "» no es ningún ajuste: escribe su tipo (bool, entero, real, texto)"};
    }
    v = valorPreferencia(f->tipo, p[2]);
  } else {
    throw Fallo{"tipo desconocido «" + tipo + "» (bool, entero, real, texto, borrar)"};
  }
  return [=](Sesion& s) {
    s.aMano([&] {
      plataforma::sincronizarApp(vadrilo::dominioApp);
      plataforma::ponerValorApp(clave, v, vadrilo::dominioApp);
      plataforma::sincronizarApp(vadrilo::dominioApp);
    });
  };
}

Hacer ordenAgente(const Palabras& p) {
  argumentos(p, 1, 1, "agente parar|arrancar");
  if (p[1] == "parar") {
    return [](Sesion& s) {
      for (int pid : s.mundo().pids("VadriloAgent")) s.mundo().senal(pid, 15);
    };
  }
  if (p[1] == "arrancar") {
    return [](Sesion& s) { s.arrancarAgente(); };
  }
  throw Fallo{"se esperaba parar o arrancar"};
}

Hacer ordenSesion(const Palabras& p) {
  argumentos(p, 1, 1, "sesion cerrar|abrir");
  if (p[1] == "cerrar") return [](Sesion& s) { s.mundo().cerrarSesion(); };
  if (p[1] == "abrir") return [](Sesion& s) { s.mundo().iniciarSesion(); };
  throw Fallo{"se esperaba cerrar o abrir"};
}

Hacer ordenDibujar(const Palabras& p) {
  argumentos(p, 1, 1, "dibujar RUTA.svg");
  std::string ruta = p[1];
  return [=](Sesion& s) { s.dibujar(ruta); };
}

std::string segundos(double t) {
  char texto[64];
  std::snprintf(texto, sizeof texto, "%.3f", t);
  std::string r = texto;
  r.erase(r.find_last_not_of('0') + 1);
  if (r.back() == '.') r.pop_back();
  return r + " s";
}

// El guion sabe de antemano a qué hora acaba cada orden: sólo esperar y hasta mueven el reloj.
// reloj es la hora a la que se llega hasta esta línea.
Hacer ordenTiempo(const Palabras& p, double& reloj) {
  bool esperar = p[0] == "esperar";
  argumentos(p, 1, 1, esperar ? "esperar SEGUNDOS" : "hasta SEGUNDOS");
  double t = numero(p[1], "los segundos");
  if (t < 0) throw Fallo{"los segundos no pueden ser negativos"};
  // Lo que la línea de tiempo escribe igual (al milisegundo) no es el pasado: "esperar 0.1",
  // "esperar 0.2" y "hasta 0.3" no han de fallar por el redondeo de la suma.
  if (!esperar && t < reloj - 0.0005) {
    throw Fallo{"el guion ya va por " + segundos(reloj) + ", no puede volver a " + segundos(t)};
  }
  double fin = esperar ? reloj + t : std::max(t, reloj);
  if (fin > tiempoMaximoS) {
    throw Fallo{"el guion no puede pasar de " + segundos(tiempoMaximoS) + " (" +
                std::to_string(static_cast<int>(tiempoMaximoS / 86400)) +
                " días) de tiempo virtual"};
  }
  reloj = fin;
  if (esperar) return [=](Sesion& s) { s.mundo().avanzar(t); };
  return [=](Sesion& s) { s.mundo().avanzarHasta(fin); };
}

Hacer ordenAcceso(const Palabras& p) {
  argumentos(p, 1, 1, "acceso si|no");
  if (p[1] != "si" && p[1] != "no") throw Fallo{"se esperaba si o no"};
  bool si = p[1] == "si";
  return [=](Sesion& s) { s.mundo().ponerAccesibilidad(si); };
}

using Analizador = Hacer (*)(const Palabras&);
const std::map<std::string, Analizador>& ordenes() {
  static const std::map<std::string, Analizador> o = {
      {"acceso", ordenAcceso},
      {"abrir-panel",
       [](const Palabras& p) -> Hacer {
         argumentos(p, 0, 0, "abrir-panel");
         return [](Sesion& s) { s.abrirPanel(); };
       }},
      {"dejar-panel",
       [](const Palabras& p) -> Hacer {
         argumentos(p, 0, 0, "dejar-panel");
         return [](Sesion& s) { s.dejarPanel(); };
       }},
      {"rueda", ordenRueda},
      {"mover", ordenMover},
      {"boton", ordenBoton},
      {"arrastrar", ordenArrastrar},
      {"modificadores", ordenModificadores},
      {"casilla", ordenCasilla},
      {"deslizador", ordenDeslizador},
      {"menu", ordenMenu},
      {"pulsar", ordenPulsar},
      {"atajo", ordenAtajo},
      {"elegir-app", ordenElegirApp},
      {"hoja", ordenHoja},
      {"preferencia", ordenPreferencia},
      {"agente", ordenAgente},
      {"sesion", ordenSesion},
      {"dibujar", ordenDibujar},
  };
  return o;
}

Palabras partir(const std::string& linea) {
  Palabras p;
  std::istringstream in(linea);
  std::string w;
  while (in >> w) p.push_back(w);
  return p;
}

std::string cifra(double x) {
  char texto[32];
  std::snprintf(texto, sizeof texto, "%g", x);
  return texto;
}

double coordenada(const std::string& s, const char* que) {
  double x = numero(s, que);
  if (std::abs(x) > coordenadaMaxima) {
    throw Fallo{std::string(que) + " va de -" + cifra(coordenadaMaxima) + " a " +
                cifra(coordenadaMaxima) + ", no " + citado(s)};
  }
  return x;
}

double lado(const std::string& s, const char* que) {
  double x = numero(s, que);
  if (!(x > 0 && x <= coordenadaMaxima)) {
    throw Fallo{std::string(que) + " ha de ser mayor que 0 y como mucho " +
                cifra(coordenadaMaxima) + ", no " + citado(s)};
  }
  return x;
}

// Las líneas de configuración van antes que cualquier orden: deciden cómo es el sistema.
bool configuracion(const Palabras& p, Guion::Config& c) {
  if (p[0] == "sistema") {
    argumentos(p, 1, 1, "sistema 10.4|10.5");
    if (p[1] != "10.4" && p[1] != "10.5") throw Fallo{"se esperaba 10.4 o 10.5"};
    c.tiger = p[1] == "10.4";
    return true;
  }
  if (p[0] == "acceso-inicial") {
    argumentos(p, 1, 1, "acceso-inicial si|no");
    if (p[1] != "si" && p[1] != "no") throw Fallo{"se esperaba si o no"};
    c.acceso = p[1] == "si";
    return true;
  }
  if (p[0] == "pantalla") {
    argumentos(p, 4, 4, "pantalla X Y ANCHO ALTO");
    c.pantallas.push_back({coordenada(p[1], "X"), coordenada(p[2], "Y"), lado(p[3], "el ancho"),
                           lado(p[4], "el alto")});
    return true;
  }
  return false;
}

Hacer analizarOrden(const Palabras& p, double& reloj) {
  if (p[0] == "esperar" || p[0] == "hasta") return ordenTiempo(p, reloj);
  return ordenes().at(p[0])(p);
}

bool esOrden(const std::string& palabra) {
  return palabra == "esperar" || palabra == "hasta" || ordenes().contains(palabra);
}

}  // namespace

std::variant<Guion, ErrorGuion> analizar(std::string_view guion) {
  Guion g;
  std::vector<Orden>& r = g.ordenes;
  double reloj = 0;
  std::istringstream in{std::string(guion)};
  std::string linea;
  for (int n = 1; std::getline(in, linea); ++n) {
    std::string sinComentario = linea.substr(0, linea.find('#'));
    // Ningún nombre, ruta ni texto lleva un byte nulo: la línea no es lo que parece (y ni
    // siquiera la orden se podría escribir entera en el error).
    if (sinComentario.find('\0') != std::string::npos) {
      return ErrorGuion{n, "la línea lleva un byte nulo"};
    }
    Palabras p = partir(sinComentario);
    if (p.empty()) continue;
    try {
      if (configuracion(p, g.config)) {
        if (!r.empty()) return ErrorGuion{n, p[0] + ": va antes que cualquier orden"};
        continue;
      }
    } catch (const Fallo& f) {
      return ErrorGuion{n, p[0] + ": " + f.mensaje};
    }
    if (!esOrden(p[0])) return ErrorGuion{n, "orden desconocida «" + p[0] + "»"};
    try {
      Hacer hacer = analizarOrden(p, reloj);
      r.push_back(
          Orden{n, sinComentario.substr(sinComentario.find_first_not_of(" \t")), reloj, hacer});
    } catch (const Fallo& f) {
      return ErrorGuion{n, p[0] + ": " + f.mensaje};
    }
  }
  return g;
}

const char* ayudaOrdenes() {
  return "configuración: sistema 10.4|10.5, acceso-inicial si|no, pantalla X Y ANCHO ALTO; "
         "órdenes: esperar S, hasta S, acceso si|no, abrir-panel, dejar-panel, "
         "rueda DV [DH] [mods] [continua], mover DX DY, boton N bajar|soltar|clic, "
         "arrastrar N DX DY, modificadores [mods], casilla CAMPO, deslizador CAMPO V..., "
         "menu modo I | menu accionN C, pulsar guardar|restablecer|desinstalar, "
         "atajo N TECLA CODIGO [mods], elegir-app N NOMBRE|RUTA|cancelar, hoja N|retorno, "
         "preferencia CLAVE [TIPO] VALOR | CLAVE borrar (sin TIPO, el del ajuste), "
         "agente parar|arrancar, sesion cerrar|abrir, "
         "dibujar RUTA.svg";
}

}  // namespace sesion
