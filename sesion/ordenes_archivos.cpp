// Las órdenes de las preferencias y de los archivos: lo que se escribe a mano, la aplicación que
// se elige y el dibujo del panel.
#include <filesystem>
#include <map>
#include <optional>
#include <string_view>

#include "agent/nombres.h"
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
// una ruta, tal cual.
Hacer ordenElegirApp(const Palabras& p, Contexto&) {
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

}  // namespace sesion::lectura
