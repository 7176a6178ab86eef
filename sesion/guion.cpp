// El análisis de los guiones: cada orden se comprueba entera (palabra, número de argumentos,
// números, nombres de campo) y se convierte en lo que hará la sesión.
#include "guion.h"

#include <charconv>
#include <filesystem>
#include <map>
#include <sstream>

#include "agent/arranque.h"
#include "agent/nombres.h"
#include "mundo/usuario.h"
#include "plataforma/eventos.h"
#include "plataforma/preferencias.h"
#include "plataforma/texto.h"
#include "sesion.h"

namespace sesion {

using panel::VadriloPane;
using plataforma::Valor;
namespace ui = plataforma::ui;

namespace {

struct Fallo {
  std::string mensaje;
};

using Palabras = std::vector<std::string>;
using Hacer = std::function<void(Sesion&)>;

double numero(const std::string& s, const char* que) {
  double x = 0;
  auto [fin, ec] = std::from_chars(s.data(), s.data() + s.size(), x);
  if (ec != std::errc() || fin != s.data() + s.size()) {
    throw Fallo{"se esperaba un número para " + std::string(que) + ", no «" + s + "»"};
  }
  return x;
}

int entero(const std::string& s, const char* que) {
  double x = numero(s, que);
  if (x != static_cast<int>(x)) throw Fallo{std::string(que) + " debe ser entero, no «" + s + "»"};
  return static_cast<int>(x);
}

void argumentos(const Palabras& p, std::size_t minimo, std::size_t maximo, const char* forma) {
  std::size_t n = p.size() - 1;
  if (n < minimo || n > maximo) throw Fallo{"se esperaba «" + std::string(forma) + "»"};
}

plataforma::BanderasEvento modificador(const std::string& m) {
  static const std::map<std::string, plataforma::BanderasEvento> nombres = {{"mayus", 0x20000},
                                                                            {"control", 0x40000},
                                                                            {"opcion", 0x80000},
                                                                            {"comando", 0x100000},
                                                                            {"bloqmayus", 0x10000}};
  auto it = nombres.find(m);
  if (it == nombres.end()) {
    throw Fallo{"modificador desconocido «" + m + "» (mayus, control, opcion, comando, bloqmayus)"};
  }
  return it->second;
}

// Los controles del panel por el nombre de su campo.
template <class T>
using Campo = T* VadriloPane::*;

const std::map<std::string, Campo<ui::Boton>> casillas = {
    {"invertirV", &VadriloPane::invertirV},
    {"invertirH", &VadriloPane::invertirH},
    {"controlarPuntero", &VadriloPane::controlarPuntero},
    {"sinAceleracion", &VadriloPane::sinAceleracion},
    {"curva", &VadriloPane::curva}};
const std::map<std::string, Campo<ui::Deslizador>> deslizadores = {
    {"lineas", &VadriloPane::lineas},     {"pixeles", &VadriloPane::pixeles},
    {"duracion", &VadriloPane::duracion}, {"velocidad", &VadriloPane::velocidad},
    {"cSens", &VadriloPane::cSens},       {"cAcel", &VadriloPane::cAcel},
    {"cUmbral", &VadriloPane::cUmbral},   {"cExp", &VadriloPane::cExp},
    {"cTope", &VadriloPane::cTope}};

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
  int n = entero(s, "el botón");
  if (n < 1 || n > 4) throw Fallo{"la fila de botón va de 1 a 4, no " + s};
  return n;
}

// El tiempo del mundo y el ratón.
Hacer ordenRueda(const Palabras& p) {
  argumentos(p, 1, 8, "rueda DV [DH] [mayus|control|opcion|comando|bloqmayus...] [continua]");
  std::int64_t dv = entero(p[1], "la rueda vertical"), dh = 0;
  std::size_t i = 2;
  if (p.size() > 2 && p[2].find_first_not_of("-0123456789") == std::string::npos) {
    dh = entero(p[2], "la rueda horizontal");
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
  int dx = entero(p[1], "DX"), dy = entero(p[2], "DY");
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
  int n = entero(p[1], "el botón");
  if (n < 0 || n > 31) throw Fallo{"el botón va de 0 a 31"};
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
  int n = entero(p[1], "el botón"), dx = entero(p[2], "DX"), dy = entero(p[3], "DY");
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
  auto campo = buscar(casillas, p[1], "casilla");
  return [=](Sesion& s) { s.enPanel([&](VadriloPane& v) { sim::clic(*(v.*campo)); }); };
}

Hacer ordenDeslizador(const Palabras& p) {
  argumentos(p, 2, 50, "deslizador CAMPO VALOR [VALOR...]");
  auto campo = buscar(deslizadores, p[1], "deslizador");
  std::vector<double> valores;
  for (std::size_t i = 2; i < p.size(); ++i) valores.push_back(numero(p[i], "el deslizador"));
  return
      [=](Sesion& s) { s.enPanel([&](VadriloPane& v) { sim::arrastrar(*(v.*campo), valores); }); };
}

Hacer ordenMenu(const Palabras& p) {
  argumentos(p, 2, 2, "menu modo INDICE | menu accionN CODIGO");
  if (p[1] == "modo") {
    int i = entero(p[2], "el modo");
    return [=](Sesion& s) { s.enPanel([&](VadriloPane& v) { sim::elegir(*v.modo, i); }); };
  }
  if (p[1].rfind("accion", 0) != 0)
    throw Fallo{"menú desconocido «" + p[1] + "» (modo, accion1..accion4)"};
  int n = filaBoton(p[1].substr(6));
  int codigo = entero(p[2], "el código de acción");
  if (codigo < 0 || codigo > 12) throw Fallo{"el código de acción va de 0 a 12"};
  return [=](Sesion& s) {
    s.enPanel([&](VadriloPane& v) { sim::elegirEtiqueta(*v.accion[n], codigo); });
  };
}

Hacer ordenPulsar(const Palabras& p) {
  argumentos(p, 1, 1, "pulsar guardar|restablecer|desinstalar");
  static const std::map<std::string, int> botones = {
      {"guardar", 0}, {"restablecer", 1}, {"desinstalar", 2}};
  int cual = buscar(botones, p[1], "botón del panel");
  return [=](Sesion& s) {
    s.enPanel([&](VadriloPane& v) {
      ui::Boton* b = cual == 0   ? v.guardarBtn
                     : cual == 1 ? v.restablecerBtn
                                 : static_cast<ui::Boton*>(v.mainView()->subvistas().back().get());
      sim::clic(*b);
    });
  };
}

Hacer ordenAtajo(const Palabras& p) {
  argumentos(p, 3, 7, "atajo N TECLA CODIGO [mayus|control|opcion|comando...]");
  int n = filaBoton(p[1]);
  std::u16string tecla = p[2] == "espacio" ? u" " : plataforma::aUtf16(p[2]);
  int codigo = entero(p[3], "el código de tecla");
  plataforma::BanderasEvento b = 0;
  for (std::size_t i = 4; i < p.size(); ++i) b |= modificador(p[i]);
  return [=](Sesion& s) {
    s.enPanel([&](VadriloPane& v) {
      sim::clic(*v.grabador[n]);
      sim::teclear(*v.ventana(),
                   ui::EventoTecla{ui::teclaAbajo, tecla, b, static_cast<std::uint16_t>(codigo)});
    });
  };
}

// Un nombre sin barras es una aplicación de las Aplicaciones del mundo (se crea si no está);
// una ruta, tal cual.
Hacer ordenElegirApp(const Palabras& p) {
  argumentos(p, 2, 2, "elegir-app N NOMBRE|RUTA|cancelar");
  int n = filaBoton(p[1]);
  std::string que = p[2];
  return [=](Sesion& s) {
    std::optional<std::string> ruta;
    if (que != "cancelar") ruta = que;
    if (ruta && ruta->find('/') == std::string::npos) {
      auto app = s.mundo().raiz() / "Applications" / (que + ".app");
      std::filesystem::create_directories(app / "Contents" / "MacOS");
      ruta = app.string();
    }
    s.mundo().prepararPanelAbrir(ruta);
    s.enPanel([&](VadriloPane& v) { sim::clic(*v.elegirApp[n]); });
  };
}

Hacer ordenHoja(const Palabras& p) {
  argumentos(p, 1, 1, "hoja N|retorno");
  int boton = p[1] == "retorno" ? 0 : entero(p[1], "el botón de la hoja");
  return [=](Sesion& s) {
    s.enPanel([&](VadriloPane& v) {
      if (!sim::responderHoja(*v.ventana(), boton)) s.nota("sesión", "no hay hoja que responder");
    });
  };
}

Hacer ordenPreferencia(const Palabras& p) {
  argumentos(p, 2, 3, "preferencia CLAVE bool|entero|real|texto VALOR | preferencia CLAVE borrar");
  std::string clave = p[1], tipo = p[2];
  std::optional<Valor> v;
  if (tipo == "borrar") {
    if (p.size() != 3) throw Fallo{"«borrar» no lleva valor"};
  } else {
    if (p.size() != 4) throw Fallo{"falta el valor de la preferencia"};
    if (tipo == "bool") {
      if (p[3] != "si" && p[3] != "no") throw Fallo{"un bool es si o no"};
      v = Valor::booleano(p[3] == "si");
    } else if (tipo == "entero") {
      v = Valor::entero(entero(p[3], "el entero"));
    } else if (tipo == "real") {
      v = Valor::real(numero(p[3], "el real"));
    } else if (tipo == "texto") {
      v = Valor::cadena(p[3]);
    } else {
      throw Fallo{"tipo desconocido «" + tipo + "» (bool, entero, real, texto, borrar)"};
    }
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
    return [](Sesion& s) { s.mundo().iniciar("VadriloAgent", agente::main); };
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

Hacer ordenTiempo(const Palabras& p) {
  argumentos(p, 1, 1, p[0] == "esperar" ? "esperar SEGUNDOS" : "hasta SEGUNDOS");
  double t = numero(p[1], "los segundos");
  if (t < 0) throw Fallo{"los segundos no pueden ser negativos"};
  if (p[0] == "esperar") return [=](Sesion& s) { s.mundo().avanzar(t); };
  return [=](Sesion& s) { s.mundo().avanzarHasta(t); };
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
      {"esperar", ordenTiempo},
      {"hasta", ordenTiempo},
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

}  // namespace

namespace {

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
    c.pantallas.push_back(
        {numero(p[1], "X"), numero(p[2], "Y"), numero(p[3], "el ancho"), numero(p[4], "el alto")});
    return true;
  }
  return false;
}

}  // namespace

std::variant<Guion, ErrorGuion> analizar(std::string_view guion) {
  Guion g;
  std::vector<Orden>& r = g.ordenes;
  std::istringstream in{std::string(guion)};
  std::string linea;
  for (int n = 1; std::getline(in, linea); ++n) {
    std::string sinComentario = linea.substr(0, linea.find('#'));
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
    auto it = ordenes().find(p[0]);
    if (it == ordenes().end()) {
      return ErrorGuion{n, "orden desconocida «" + p[0] + "»"};
    }
    try {
      r.push_back(
          Orden{n, sinComentario.substr(sinComentario.find_first_not_of(" \t")), it->second(p)});
    } catch (const Fallo& f) {
      return ErrorGuion{n, p[0] + ": " + f.mensaje};
    }
  }
  return g;
}

const char* ayudaOrdenes() {
  return "configuración: sistema 10.4|10.5, acceso-inicial si|no, pantalla X Y ANCHO ALTO; "
         "órdenes: esperar S, hasta S, acceso si|no, abrir-panel, dejar-panel, rueda DV [DH] "
         "[mods] [continua], mover DX DY, boton N bajar|soltar|clic, arrastrar N DX DY, "
         "modificadores [mods], casilla CAMPO, deslizador CAMPO V..., menu modo I | menu accionN "
         "C, "
         "pulsar guardar|restablecer|desinstalar, atajo N TECLA CODIGO [mods], elegir-app N "
         "RUTA|cancelar, hoja N|retorno, preferencia CLAVE TIPO [VALOR], agente parar|arrancar, "
         "sesion cerrar|abrir, dibujar RUTA.svg";
}

}  // namespace sesion
