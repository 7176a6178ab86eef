// vadrilo-preferencia: los ajustes de Vadrilo desde una terminal, mientras no haya panel en
// Linux. Sin argumentos lista cada ajuste con su valor; con CLAVE VALOR guarda ese ajuste con el
// tipo que le da la tabla de ajustes (como la orden «preferencia» de la sesión, sin tipo),
// sincroniza y publica ".recargar" para que el agente en marcha lo lea.
#include <signal.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "agent/nombres.h"
#include "plataforma/avisos.h"
#include "plataforma/preferencias.h"
#include "plataforma/registro.h"

namespace {

using plataforma::Valor;

[[noreturn]] void fallar(const std::string& motivo) {
  std::fprintf(stderr, "vadrilo-preferencia: %s\n", motivo.c_str());
  std::exit(1);
}

std::string numero(double x) {
  char buf[32];
  auto [fin, error] = std::to_chars(buf, buf + sizeof buf, x);
  return error == std::errc() ? std::string(buf, fin) : std::string("?");
}

// Un valor como se escribiría en la orden.
std::string texto(const Valor& v) {
  switch (v.tipo()) {
    case Valor::Tipo::booleano:
      return *v.comoBooleano() ? "si" : "no";
    case Valor::Tipo::entero:
      return std::to_string(*v.comoEntero());
    case Valor::Tipo::real:
      return numero(*v.comoReal());
    case Valor::Tipo::cadena:
      return *v.comoCadena();
    default:
      return "(otro tipo)";
  }
}

bool delTipo(const Valor& v, vadrilo::Tipo tipo) {
  switch (tipo) {
    case vadrilo::Tipo::booleano:
      return v.tipo() == Valor::Tipo::booleano;
    case vadrilo::Tipo::entero:
      return v.tipo() == Valor::Tipo::entero;
    case vadrilo::Tipo::real:
      return v.tipo() == Valor::Tipo::real || v.tipo() == Valor::Tipo::entero;
    case vadrilo::Tipo::cadena:
      return v.tipo() == Valor::Tipo::cadena;
  }
  return false;
}

std::string porDefecto(const vadrilo::Ajuste& f) {
  switch (f.tipo) {
    case vadrilo::Tipo::booleano:
      return f.porDefecto != 0 ? "si" : "no";
    case vadrilo::Tipo::entero:
      return std::to_string(static_cast<long long>(f.porDefecto));
    case vadrilo::Tipo::real:
      return numero(f.porDefecto);
    case vadrilo::Tipo::cadena:
      break;
  }
  return "";
}

void listarUno(const char* clave, const vadrilo::Ajuste& f) {
  std::optional<Valor> v = plataforma::copiarValorApp(clave, vadrilo::dominioApp);
  if (!v) {
    std::string d = porDefecto(f);
    std::printf("%s %s\n", clave, d.empty() ? "(nada)" : (d + " (por defecto)").c_str());
    return;
  }
  std::printf("%s %s%s\n", clave, texto(*v).c_str(),
              delTipo(*v, f.tipo) ? "" : " (guardado con otro tipo)");
}

void listar() {
  for (const vadrilo::Ajuste& f : vadrilo::ajustes) listarUno(f.clave, f);
  for (int n = 1; n <= 4; ++n) {
    for (const vadrilo::Ajuste& f : vadrilo::ajustesBoton) {
      char buf[64];
      listarUno(vadrilo::claveBoton(buf, n, f.clave), f);
    }
  }
}

std::string rango(const vadrilo::Ajuste& f) {
  return numero(f.minimo) + " a " + numero(f.maximo);
}

// El valor con el tipo de su fila, dentro de su intervalo; vacío y el motivo si no vale.
std::optional<Valor> leerValor(const vadrilo::Ajuste& f, const std::string& s, std::string& por) {
  switch (f.tipo) {
    case vadrilo::Tipo::booleano:
      if (s == "si" || s == "sí" || s == "no") return Valor::booleano(s != "no");
      por = "si o no";
      return std::nullopt;
    case vadrilo::Tipo::entero: {
      std::int64_t n = 0;
      auto [fin, error] = std::from_chars(s.data(), s.data() + s.size(), n);
      double x = static_cast<double>(n);
      if (error == std::errc() && fin == s.data() + s.size() && x >= f.minimo && x <= f.maximo) {
        return Valor::entero(n);
      }
      por = "un entero de " + rango(f);
      return std::nullopt;
    }
    case vadrilo::Tipo::real: {
      char* fin = nullptr;
      double x = s.empty() ? NAN : std::strtod(s.c_str(), &fin);
      if (fin == s.c_str() + s.size() && std::isfinite(x) && x >= f.minimo && x <= f.maximo) {
        return Valor::real(x);
      }
      por = "un número de " + rango(f);
      return std::nullopt;
    }
    case vadrilo::Tipo::cadena:
      break;
  }
  return Valor::cadena(s);
}

void guardar(const std::string& clave, const std::string& valor) {
  const vadrilo::Ajuste* f = vadrilo::filaDeClave(clave);
  if (f == nullptr) fallar("«" + clave + "» no es ningún ajuste (la lista: vadrilo-preferencia)");
  std::string por;
  std::optional<Valor> v = leerValor(*f, valor, por);
  if (!v) fallar("«" + valor + "» no vale para " + clave + ": " + por);
  // Antes, lo que otros hayan escrito; después, sólo esta clave encima.
  plataforma::sincronizarApp(vadrilo::dominioApp);
  plataforma::ponerValorApp(clave, std::move(v), vadrilo::dominioApp);
  if (!plataforma::sincronizarApp(vadrilo::dominioApp)) fallar("no se pudo guardar " + clave);
  plataforma::centroDistribuido().publicar(vadrilo::nombreAviso(vadrilo::sufijoRecargar));
}

}  // namespace

int main(int argc, char** argv) {
  // No corre el bucle, que es quien lee las señales de fin que la plataforma bloquea al cargarse:
  // que Control-C lo pare, como a cualquier orden.
  sigset_t senales;
  sigemptyset(&senales);
  for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&senales, s);
  sigprocmask(SIG_UNBLOCK, &senales, nullptr);
  plataforma::abrirRegistro("vadrilo-preferencia", 0, plataforma::facilidadUsuario);
  if (argc == 1) {
    listar();
  } else if (argc == 3) {
    guardar(argv[1], argv[2]);
  } else {
    fallar("uso: vadrilo-preferencia [CLAVE VALOR]");
  }
  return 0;
}
