// Las órdenes de las preferencias y de los archivos: lo que se escribe a mano, la aplicación que
// se elige y el dibujo del panel.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string_view>

#include "agent/nombres.h"
#include "mundo/mundo.h"
#include "mundo/usuario.h"
#include "ordenes.h"
#include "plataforma/preferencias.h"
#include "sesion.h"

namespace sesion::lectura {

using plataforma::Valor;
namespace ui = plataforma::ui;

namespace {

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

// El valor de «preferencia»; ninguno para borrar la clave.
std::optional<Valor> valorDeLaOrden(const Palabras& p) {
  const std::string &clave = p[1], &tipo = p[2];
  if (tipo == "borrar") {
    if (p.size() != 3) throw Fallo{"«borrar» no lleva valor"};
    return std::nullopt;
  }
  if (auto t = tiposPreferencia.find(tipo); t != tiposPreferencia.end()) {
    if (p.size() != 4) throw Fallo{"falta el valor de la preferencia"};
    return valorPreferencia(t->second, p[3]);
  }
  if (p.size() != 3)
    throw Fallo{"tipo desconocido «" + tipo + "» (bool, entero, real, texto, borrar)"};
  const vadrilo::Ajuste* f = vadrilo::filaDeClave(clave);
  if (f == nullptr) {
    throw Fallo{"«" + clave + "» no es ningún ajuste: escribe su tipo (bool, entero, real, texto)"};
  }
  return valorPreferencia(f->tipo, p[2]);
}

}  // namespace

// Un nombre sin barras es una aplicación de las Aplicaciones del mundo (se crea si no está);
// una ruta, tal cual. Con «tras SEGUNDOS», el usuario tiene el panel de abrir abierto ese rato
// antes de responder: Preferencias del Sistema se queda parado en él y el mundo sigue.
Hacer ordenElegirApp(const Palabras& p, Contexto& c) {
  int n = filaBoton(p[1]);
  std::string que = p[2];
  if (que.find('/') == std::string::npos) nombreDeAplicacion(que);
  double esperaS = 0;
  if (p.size() > 3) {
    if (p[3] != "tras" || p.size() != 5) throw Fallo{"tras la aplicación va «tras SEGUNDOS»"};
    c.reloj = horaTrasEsperar(p[4], c.reloj);
    esperaS = numero(p[4], "los segundos");
  }
  return [=](Sesion& s) {
    std::optional<std::string> ruta;
    if (que != "cancelar") ruta = que;
    if (ruta && ruta->find('/') == std::string::npos) {
      auto app = s.mundo().raiz() / "Applications" / (que + ".app");
      std::filesystem::create_directories(app / "Contents" / "MacOS");
      ruta = app.string();
    }
    s.mundo().prepararPanelAbrir(ruta, esperaS);
    s.enControl<ui::Boton>("elegirApp" + std::to_string(n), [](ui::Boton& b) { sim::clic(b); });
  };
}

// Con el tipo escrito vale cualquier clave y cualquier tipo (para probar lo que el panel nunca
// guarda); sin él, la clave ha de ser un ajuste y se guarda con su tipo, como el panel. El
// valor sin tipo no puede ser «borrar» ni el nombre de un tipo: para eso, con el tipo.
Hacer ordenPreferencia(const Palabras& p, Contexto&) {
  std::string clave = p[1];
  std::optional<Valor> v = valorDeLaOrden(p);
  return [=](Sesion& s) {
    s.aMano([&] {
      plataforma::sincronizarApp(vadrilo::dominioApp);
      plataforma::ponerValorApp(clave, v, vadrilo::dominioApp);
      plataforma::sincronizarApp(vadrilo::dominioApp);
    });
  };
}

Hacer ordenDibujar(const Palabras& p, Contexto&) {
  std::string ruta = p[1];
  return [=](Sesion& s) { s.dibujar(ruta); };
}

Hacer ordenGrafica(const Palabras& p, Contexto&) {
  if (p[1] != "desplazamiento" && p[1] != "curva") {
    throw Fallo{"se esperaba desplazamiento o curva, no " + citado(p[1])};
  }
  bool curva = p[1] == "curva";
  std::string ruta = p[2];
  return [=](Sesion& s) { s.dibujarGrafica(curva, ruta); };
}

namespace {

// Los dominios con nombre corto; cualquier otro se escribe entero ("com.ejemplo.algo").
std::string dominioDe(const std::string& d) {
  static const std::map<std::string, std::string> cortos = {
      {"vadrilo", vadrilo::dominioApp},
      {"global", std::string(plataforma::cualquierAplicacion)},
      {"atajos", "com.apple.symbolichotkeys"},
      {"inicio", "com.apple.loginwindow"}};
  if (auto it = cortos.find(d); it != cortos.end()) return it->second;
  // El dominio es el nombre de su archivo: nada de carpetas ni de nombres especiales.
  if (d.empty() || d.front() == '.' || d.find('/') != std::string::npos || d.size() > 200) {
    throw Fallo{"dominio no válido " + citado(d) +
                " (vadrilo, global, atajos, inicio o un nombre "
                "como com.ejemplo.algo)"};
  }
  return d;
}

// Un valor en JSON: true/false, números (enteros sin punto), textos, listas y diccionarios.
Valor desdeJson(const nlohmann::json& j, int hondura) {
  if (hondura > 64) throw Fallo{"el valor anida demasiado"};
  switch (j.type()) {
    case nlohmann::json::value_t::boolean:
      return Valor::booleano(j.get<bool>());
    case nlohmann::json::value_t::number_integer:
      return Valor::entero(j.get<std::int64_t>());
    case nlohmann::json::value_t::number_unsigned:
      if (j.get<std::uint64_t>() > static_cast<std::uint64_t>(maximo64)) {
        throw Fallo{"un entero no cabe en 64 bits"};
      }
      return Valor::entero(static_cast<std::int64_t>(j.get<std::uint64_t>()));
    case nlohmann::json::value_t::number_float:
      return Valor::real(j.get<double>());
    case nlohmann::json::value_t::string:
      return Valor::cadena(j.get<std::string>());
    case nlohmann::json::value_t::array: {
      plataforma::Arreglo a;
      for (const auto& e : j) a.push_back(desdeJson(e, hondura + 1));
      return Valor::arreglo(std::move(a));
    }
    case nlohmann::json::value_t::object: {
      plataforma::Diccionario d;
      for (const auto& [k, v] : j.items()) d.insert_or_assign(k, desdeJson(v, hondura + 1));
      return Valor::diccionario(std::move(d));
    }
    default:
      throw Fallo{"el valor JSON no puede ser null"};
  }
}

// Lo que queda de la línea desde la palabra i, con un blanco entre palabras.
std::string resto(const Palabras& p, std::size_t i) {
  std::string r;
  for (; i < p.size(); ++i) r += (r.empty() ? "" : " ") + p[i];
  return r;
}

// Una ruta del usuario: "~/..." dentro de su carpeta, nombre a nombre. Cada archivo se escribe
// de una sola forma (ni nombres vacíos ni «.»), nada la saca de la carpeta y cabe en lo que
// admite el sistema de archivos; los enlaces se miran al usarla (archivos_guion.h).
std::string rutaDeUsuario(const std::string& r) {
  if (!r.starts_with("~/") || r.size() < 3) {
    throw Fallo{"la ruta va en la carpeta del usuario, como ~/Library/Preferences/algo.plist"};
  }
  if (r.find('\0') != std::string::npos) throw Fallo{"la ruta lleva un byte nulo"};
  const std::string ruta = r.substr(2);
  for (std::size_t i = 0; i <= ruta.size();) {
    const std::size_t fin = std::min(ruta.find('/', i), ruta.size());
    const std::string_view parte(ruta.data() + i, fin - i);
    if (parte.empty()) {
      throw Fallo{"la ruta no puede llevar nombres vacíos (ni «//» ni una «/» al final)"};
    }
    if (parte == "..") throw Fallo{"la ruta no puede salir de la carpeta del usuario con «..»"};
    if (parte == ".") {
      throw Fallo{"la ruta no puede llevar «.»: escribe cada carpeta por su nombre"};
    }
    if (parte.size() > NAME_MAX) {
      throw Fallo{"un nombre de la ruta pasa de los " + std::to_string(NAME_MAX) +
                  " bytes de un nombre de archivo (NAME_MAX)"};
    }
    i = fin + 1;
  }
  // Con la carpeta del usuario delante, como la ve el sistema simulado (/Users/ana/...); el nulo
  // del final cuenta en PATH_MAX.
  const std::string home = "/Users/" + sim::Opciones{}.usuario + "/";
  if (home.size() + ruta.size() >= PATH_MAX) {
    throw Fallo{"la ruta, con la carpeta del usuario delante, pasa de los " +
                std::to_string(PATH_MAX - 1) + " bytes de una ruta (PATH_MAX)"};
  }
  return ruta;
}

// Bytes escritos como pares hexadecimales ("62706c697374").
std::string bytesHex(const std::string& h) {
  if (h.size() % 2 != 0 || h.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
    throw Fallo{"se esperaban bytes en hexadecimal, por pares, no " + citado(h)};
  }
  std::string r;
  for (std::size_t i = 0; i < h.size(); i += 2) {
    r += static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16));
  }
  return r;
}

}  // namespace

// "valor DOMINIO CLAVE JSON": cualquier dominio, cualquier forma (los atajos con su anidado).
Hacer ordenValor(const Palabras& p, Contexto&) {
  std::string dominio = dominioDe(p[1]), clave = p[2];
  std::optional<Valor> v;
  if (!(p.size() == 4 && p[3] == "borrar")) {
    nlohmann::json j = nlohmann::json::parse(resto(p, 3), nullptr, false);
    if (j.is_discarded()) throw Fallo{"el valor no es JSON: " + citado(resto(p, 3))};
    v = desdeJson(j, 0);
  }
  return [=](Sesion& s) {
    s.aMano([&] {
      plataforma::sincronizarApp(dominio);
      plataforma::ponerValorApp(clave, v, dominio);
      plataforma::sincronizarApp(dominio);
    });
  };
}

// "archivo texto|hex|borrar RUTA [...]": los bytes de un archivo del usuario, tal cual.
Hacer ordenArchivo(const Palabras& p, Contexto&) {
  const std::string& que = p[1];
  std::string ruta = rutaDeUsuario(p[2]);
  if (que == "borrar") {
    if (p.size() != 3) throw Fallo{"«borrar» no lleva más"};
    return [=](Sesion& s) { s.borrarArchivo(ruta); };
  }
  std::string bytes;
  if (que == "texto") {
    bytes = resto(p, 3) + "\n";
  } else if (que == "hex") {
    if (p.size() != 4) throw Fallo{"«hex» lleva los bytes en una sola palabra"};
    bytes = bytesHex(p[3]);
  } else {
    throw Fallo{"se esperaba texto, hex o borrar"};
  }
  return [=](Sesion& s) { s.escribirArchivo(ruta, bytes); };
}

// "carpeta ~/RUTA solo-lectura|escribible": quita o devuelve el permiso de escritura del usuario.
Hacer ordenCarpeta(const Palabras& p, Contexto&) {
  std::string ruta = rutaDeUsuario(p[1]);
  if (p[2] != "solo-lectura" && p[2] != "escribible") {
    throw Fallo{"se esperaba solo-lectura o escribible"};
  }
  bool soloLectura = p[2] == "solo-lectura";
  return [=](Sesion& s) { s.permisosDeCarpeta(ruta, soloLectura); };
}

// "ver-archivo RUTA": lo que hay en un archivo del usuario, leído como lista de propiedades.
Hacer ordenVerArchivo(const Palabras& p, Contexto&) {
  std::string ruta = rutaDeUsuario(p[1]);
  return [=](Sesion& s) { s.verArchivo(ruta); };
}

}  // namespace sesion::lectura
