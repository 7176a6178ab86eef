#include "mundo_aparte.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "agent/nombres.h"
#include "graficas.h"
#include "mundo/listas.h"
#include "plataforma/preferencias.h"

namespace sesion {

namespace {

// El agente del paquete instalado, como lo arranca la sesión.
std::string rutaAgente(const sim::Mundo& m) {
  return m.rutaPanel() + "/Contents/Resources/VadriloAgent.app/Contents/MacOS/VadriloAgent";
}

bool esDelPuntero(std::string_view clave) {
  for (const char* c : vadrilo::clavesPuntero) {
    if (clave == c) return true;
  }
  return false;
}

}  // namespace

AjustesPuntero ajustesPuntero(const sim::Mundo& mundo) {
  AjustesPuntero r;
  const auto lista =
      sim::leerLista(mundo.carpetaPreferencias() / (std::string(vadrilo::dominioApp) + ".plist"));
  for (const auto& [clave, valor] : lista.valores) {
    if (esDelPuntero(clave)) r.emplace(clave, valor);
  }
  return r;
}

MundoAparte::MundoAparte(sim::Sistema sistema)
    : mundo_(std::make_unique<sim::Mundo>(
          sim::Opciones{.sistema = sistema, .accesibilidad = true, .historial = false})) {
  mundo_->instalarPanelDesde(VADRILO_PAQUETE);
  editor_ = mundo_->crearProceso("defaults");
}

MundoAparte::~MundoAparte() = default;

Curva MundoAparte::medir(const AjustesPuntero& ajustes) {
  sim::Mundo& m = *mundo_;
  // Las claves del puntero, todas: las que no vienen, quitadas (el agente las toma por defecto).
  m.en(editor_, [&] {
    for (const char* clave : vadrilo::clavesPuntero) {
      const auto it = ajustes.find(clave);
      plataforma::ponerValorApp(
          clave, it == ajustes.end() ? std::nullopt : std::optional<plataforma::Valor>(it->second),
          vadrilo::dominioApp);
    }
    plataforma::sincronizarApp(vadrilo::dominioApp);
  });
  // Un agente recién arrancado confirma lo que lee: nada queda a prueba ni se deshace luego.
  if (agente_ != 0 && m.vivo(agente_)) {
    m.senal(agente_, 15);
    m.asentar();
  }
  agente_ = m.arrancar(rutaAgente(m));
  m.asentar();
  // Sin agente lo que llegara sería la diagonal, no la curva: mejor ninguna.
  if (agente_ == 0) return {};
  ++arranques_;
  Graficas g;
  m.alEntregar([&g](const sim::Entrega& e) { g.entregado(e); });
  for (int cuentas = 1; cuentas <= cuentasMaximas; ++cuentas) {
    for (int i = 0; i < repeticiones; ++i) {
      // Las repeticiones de un tamaño, hacia el mismo lado: las fracciones que arrastra el agente
      // se compensan entre ellas.
      m.inyectarMovimiento(m.ahora(), cuentas % 2 == 0 ? cuentas : -cuentas, 0);
      m.asentar();
    }
  }
  m.avanzar(0.1);
  m.alEntregar(nullptr);
  return g.curvaMedia();
}

std::string pedidoCurva(const AjustesPuntero& ajustes) {
  nlohmann::json j = nlohmann::json::object();
  for (const auto& [clave, v] : ajustes) {
    if (auto b = v.tipo() == plataforma::Valor::Tipo::booleano ? v.comoBooleano() : std::nullopt) {
      j[clave] = *b;
    } else if (v.tipo() == plataforma::Valor::Tipo::entero) {
      j[clave] = *v.comoEntero();
    } else if (v.tipo() == plataforma::Valor::Tipo::real) {
      j[clave] = *v.comoReal();
    } else if (const std::string* s = v.comoCadena()) {
      j[clave] = *s;
    }
    // Una fecha, unos datos, una lista: el agente no los toma por ajuste; como si faltara.
  }
  return j.dump() + "\n";
}

std::optional<AjustesPuntero> leerPedidoCurva(std::string_view linea) {
  const auto j = nlohmann::json::parse(linea, nullptr, false);
  if (!j.is_object()) return std::nullopt;
  AjustesPuntero r;
  for (const auto& [clave, v] : j.items()) {
    if (v.is_boolean()) {
      r.emplace(clave, plataforma::Valor::booleano(v.get<bool>()));
    } else if (v.is_number_integer()) {
      r.emplace(clave, plataforma::Valor::entero(v.get<std::int64_t>()));
    } else if (v.is_number()) {
      r.emplace(clave, plataforma::Valor::real(v.get<double>()));
    } else if (v.is_string()) {
      r.emplace(clave, plataforma::Valor::cadena(v.get<std::string>()));
    } else {
      return std::nullopt;
    }
  }
  return r;
}

std::string respuestaCurva(const Curva& curva) {
  nlohmann::json j = nlohmann::json::array();
  for (const auto& [e, s] : curva) j.push_back({e, s});
  return j.dump() + "\n";
}

std::optional<Curva> leerRespuestaCurva(std::string_view linea) {
  const auto j = nlohmann::json::parse(linea, nullptr, false);
  if (!j.is_array()) return std::nullopt;
  Curva r;
  for (const auto& p : j) {
    if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number()) {
      return std::nullopt;
    }
    const double e = p[0].get<double>(), s = p[1].get<double>();
    if (!std::isfinite(e) || !std::isfinite(s)) return std::nullopt;
    r.emplace_back(e, s);
  }
  return r;
}

int servirCurvas(std::istream& entrada, std::ostream& salida, sim::Sistema sistema) {
  std::unique_ptr<MundoAparte> aparte;
  for (std::string linea; std::getline(entrada, linea);) {
    const auto ajustes = leerPedidoCurva(linea);
    if (!ajustes) {
      salida << "[]\n" << std::flush;
      continue;
    }
    if (!aparte) aparte = std::make_unique<MundoAparte>(sistema);
    salida << respuestaCurva(aparte->medir(*ajustes)) << std::flush;
  }
  return 0;
}

}  // namespace sesion
