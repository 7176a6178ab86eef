// vadrilo-muestra AGENTE PREFERENCIA PAQUETE: el agente de verdad en un núcleo de verdad, para
// verlo. Corre dentro del invitado de linux/vm (scripts/linux.sh lo lanza): un ratón uinput hace
// de ratón de verdad, el agente lo agarra y lo que reescribe sale por su ratón y su teclado
// virtuales, que lee libinput como los leería el escritorio. Cada escena pone sus ajustes (con
// vadrilo-preferencia, como lo haría una persona) y enseña, paso a paso, lo que mandó el ratón y
// lo que dio libinput, con lo que tardó desde que se mandó.
//
// Sale con 0 si cada escena dio lo que debía, con 1 si alguna no (y dice qué esperaba).
#include <libevdev/libevdev.h>
#include <linux/input.h>
#include <poll.h>
#include <sys/utsname.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "invitado.h"
#include "oyente.h"

namespace {

using namespace invitado;
using muestra::OyenteLibinput;
using muestra::Visto;

// Lo que llega tras mandar algo se da por acabado tras este rato sin nada (el doble clic sale a
// 30 ms entre transición y transición, la rueda suave a 60 Hz).
constexpr std::int64_t calmaUs = 300000;
constexpr std::int64_t topeUs = 5000000;

struct Paso {
  std::string que;
  std::vector<Cambio> trama;
};

// Lo que dio un paso: lo de libinput y las tramas que escribió el agente en su ratón virtual.
struct Resultado {
  std::vector<Visto> vistos;
  std::vector<Trama> tramas;
};

struct Escena {
  const char* titulo;
  const char* explicacion;
  std::vector<Ajuste> ajustes;
  std::vector<Paso> pasos;
  bool verTramas;  // enseñar también las tramas del ratón virtual (evdev)
  // Vacío si los pasos dieron lo que debían; si no, lo que se esperaba.
  std::function<std::string(const std::vector<Resultado>&)> comprobar;
};

Cambio rel(std::uint16_t codigo, std::int32_t valor) {
  return {EV_REL, codigo, valor};
}
Cambio tecla(std::uint16_t codigo, std::int32_t valor) {
  return {EV_KEY, codigo, valor};
}

// Una muesca como la manda un ratón con rueda fina: el eje fino primero, y el clásico a la vez.
std::vector<Cambio> muesca(bool vertical, int signo) {
  return {rel(vertical ? REL_WHEEL_HI_RES : REL_HWHEEL_HI_RES, 120 * signo),
          rel(vertical ? REL_WHEEL : REL_HWHEEL, signo)};
}

std::string aTexto(const std::vector<Cambio>& trama) {
  std::string s;
  for (const Cambio& c : trama) {
    char b[64];
    const char* n = libevdev_event_code_get_name(c.tipo, c.codigo);
    std::snprintf(b, sizeof b, "%s%s %+d", s.empty() ? "" : ", ", n != nullptr ? n : "?", c.valor);
    s += b;
  }
  return s;
}

// Las tramas del ratón virtual en una línea: los valores de cada código, trama a trama.
std::string resumirTramas(const std::vector<Trama>& tramas) {
  std::vector<std::uint16_t> orden;
  std::map<std::uint16_t, std::vector<std::int32_t>> valores;
  for (const Trama& t : tramas) {
    for (std::size_t i = 0; i < t.n; ++i) {
      if (t.ev[i].type != EV_REL && t.ev[i].type != EV_KEY) continue;
      if (!valores.count(t.ev[i].code)) orden.push_back(t.ev[i].code);
      valores[t.ev[i].code].push_back(t.ev[i].value);
    }
  }
  std::string s = std::to_string(tramas.size()) + (tramas.size() == 1 ? " trama" : " tramas");
  for (std::uint16_t c : orden) {
    const std::uint16_t tipo = c >= BTN_MISC ? EV_KEY : EV_REL;
    const char* n = libevdev_event_code_get_name(tipo, c);
    s += std::string("; ") + (n != nullptr ? n : "?");
    long suma = 0;
    for (std::int32_t v : valores[c]) {
      char b[16];
      std::snprintf(b, sizeof b, " %+d", v);
      s += b;
      suma += v;
    }
    if (valores[c].size() > 1 && tipo == EV_REL) s += " (= " + std::to_string(suma) + ")";
  }
  return s;
}

// Manda la trama y junta lo que llegue hasta la calma.
Resultado dar(RatonUinput& raton, OyenteLibinput& oyente, LectorTramas& virtual_, const Paso& p,
              std::int64_t& enviado) {
  Resultado r;
  enviado = raton.escribir(p.trama.data(), p.trama.size());
  const std::int64_t tope = enviado + topeUs;
  std::int64_t ultimo = ahoraUs();
  while (ahoraUs() < tope && ahoraUs() - ultimo < calmaUs) {
    pollfd f[2] = {{oyente.fd(), POLLIN, 0}, {virtual_.fd(), POLLIN, 0}};
    const std::int64_t queda = calmaUs - (ahoraUs() - ultimo);
    if (::poll(f, 2, static_cast<int>(queda / 1000) + 1) <= 0) continue;
    const std::size_t antes = r.vistos.size() + r.tramas.size();
    oyente.leer(r.vistos);
    virtual_.leer([&](const Trama& t) { r.tramas.push_back(t); });
    if (r.vistos.size() + r.tramas.size() != antes) ultimo = ahoraUs();
  }
  return r;
}

double sumaV(const Resultado& r) {
  double s = 0;
  for (const Visto& v : r.vistos) s += v.que == Visto::Que::rueda ? v.v120V : 0;
  return s;
}
double sumaH(const Resultado& r) {
  double s = 0;
  for (const Visto& v : r.vistos) s += v.que == Visto::Que::rueda ? v.v120H : 0;
  return s;
}
// Los de una clase, como texto: "BTN_LEFT 1, BTN_LEFT 0"...
std::string deClase(const Resultado& r, Visto::Que que) {
  std::string s;
  for (const Visto& v : r.vistos) {
    if (v.que != que) continue;
    if (!s.empty()) s += ", ";
    if (que == Visto::Que::movimiento) {
      char b[48];
      std::snprintf(b, sizeof b, "%.0f,%.0f", v.dx, v.dy);
      s += b;
    } else {
      const char* n = libevdev_event_code_get_name(EV_KEY, v.codigo);
      s += std::string(n != nullptr ? n : "?") + (v.pulsado ? " 1" : " 0");
    }
  }
  return s;
}

std::vector<Escena> escenas() {
  std::vector<Escena> e;
  e.push_back(
      {"Muescas en modo líneas",
       "Cada muesca de la rueda sale como LineasPorPaso muescas, con su signo.",
       {{"ModoRueda", "1"}, {"LineasPorPaso", "3"}},
       {{"una muesca hacia arriba", muesca(true, 1)}, {"una muesca hacia abajo", muesca(true, -1)}},
       true,
       [](const std::vector<Resultado>& r) -> std::string {
         if (sumaV(r[0]) == -360 && sumaV(r[1]) == 360) return "";
         return "la rueda vertical a -360 y a +360";
       }});
  e.push_back({"Rueda suave",
               "La muesca (60 px) se paga en 13 eventos, uno por tic de 60 Hz, cada vez menores. "
               "libinput\n   junta los primeros hasta tener media muesca: eso es suyo, no del "
               "agente.",
               {{"ModoRueda", "2"}, {"PixelesPorPaso", "60"}, {"DuracionSuaveMs", "160"}},
               {{"una muesca hacia arriba", muesca(true, 1)}},
               true,
               [](const std::vector<Resultado>& r) -> std::string {
                 if (r[0].tramas.size() == 13 && sumaV(r[0]) == -120) return "";
                 return "13 tramas en el ratón virtual y -120 en total en libinput";
               }});
  e.push_back({"Inversión",
               "Con el modo del sistema, la rueda vertical invertida y la horizontal no.",
               {{"ModoRueda", "0"}, {"InvertirVertical", "si"}},
               {{"una muesca hacia arriba", muesca(true, 1)},
                {"una muesca a la derecha", muesca(false, 1)}},
               false,
               [](const std::vector<Resultado>& r) -> std::string {
                 if (sumaV(r[0]) == 120 && sumaH(r[1]) == 120) return "";
                 return "la rueda vertical a +120 (hacia abajo) y la horizontal a +120";
               }});
  e.push_back({"Botón lateral → atrás",
               "El cuarto botón hace ⌘← en el agente, que en Linux es la tecla KEY_BACK, por el "
               "teclado\n   virtual. El botón no llega al escritorio.",
               {{"Boton3Accion", "4"}},
               {{"botón lateral (BTN_SIDE) pulsado", {tecla(BTN_SIDE, 1)}},
                {"botón lateral (BTN_SIDE) soltado", {tecla(BTN_SIDE, 0)}}},
               false,
               [](const std::vector<Resultado>& r) -> std::string {
                 const std::string teclas = deClase(r[0], Visto::Que::tecla);
                 if (teclas.find("KEY_BACK 1") != std::string::npos &&
                     teclas.find("KEY_BACK 0") != std::string::npos &&
                     deClase(r[0], Visto::Que::boton).empty() && r[1].vistos.empty())
                   return "";
                 return "KEY_BACK pulsada y soltada, y ningún botón";
               }});
  e.push_back({"Curva propia",
               "La ganancia crece con la velocidad: 1 por debajo del umbral (2), hasta el tope "
               "(6). Con el\n   perfil plano en el ratón virtual, libinput da lo que escribió el "
               "agente.",
               {{"CurvaPropia", "si"}},
               {{"movimiento +1, +0", {rel(REL_X, 1)}},
                {"movimiento +3, +4", {rel(REL_X, 3), rel(REL_Y, 4)}},
                {"movimiento +20, +0", {rel(REL_X, 20)}},
                {"movimiento -20, +0", {rel(REL_X, -20)}}},
               false,
               [](const std::vector<Resultado>& r) -> std::string {
                 if (deClase(r[0], Visto::Que::movimiento) == "1,0" &&
                     deClase(r[1], Visto::Que::movimiento) == "9,12" &&
                     deClase(r[2], Visto::Que::movimiento) == "120,0" &&
                     deClase(r[3], Visto::Que::movimiento) == "-120,0")
                   return "";
                 return "los movimientos 1,0; 9,12; 120,0; -120,0";
               }});
  e.push_back({"Doble clic",
               "El botón central hace un doble clic: cuatro transiciones del izquierdo, a 30 ms "
               "una de otra\n   (el antirrebote de libinput se tragaría las más juntas).",
               {{"Boton2Accion", "12"}},
               {{"botón central (BTN_MIDDLE) pulsado", {tecla(BTN_MIDDLE, 1)}},
                {"botón central (BTN_MIDDLE) soltado", {tecla(BTN_MIDDLE, 0)}}},
               false,
               [](const std::vector<Resultado>& r) -> std::string {
                 if (deClase(r[0], Visto::Que::boton) ==
                         "BTN_LEFT 1, BTN_LEFT 0, BTN_LEFT 1, BTN_LEFT 0" &&
                     r[1].vistos.empty())
                   return "";
                 return "BTN_LEFT pulsado, soltado, pulsado y soltado, y nada al soltar el central";
               }});
  return e;
}

std::string listaDeAjustes(const std::vector<Ajuste>& ajustes) {
  std::string s;
  for (const Ajuste& a : ajustes) s += (s.empty() ? "" : ", ") + a.clave + " " + a.valor;
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "uso: vadrilo-muestra AGENTE PREFERENCIA PAQUETE\n");
    return 2;
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  utsname u{};
  ::uname(&u);
  std::printf(
      "Vadrilo en Linux %s (Debian, en QEMU). Un ratón uinput hace de ratón de verdad: el\n"
      "agente lo agarra y escribe lo que reescribe por su ratón y su teclado virtuales, que "
      "lee\nlibinput como los leería el escritorio. «enviado» es lo que mandó el ratón; "
      "«libinput», lo que\nllegó, con lo que tardó desde que se mandó.\n",
      u.release);
  const Rutas rutas{argv[1], argv[2], argv[3]};
  auto raton = RatonUinput::crear("Vadrilo: ratón de muestra");
  if (!raton) return 1;
  auto agente = Agente::arrancar(rutas, raton->nombre());
  if (!agente) return 1;
  auto oyente = OyenteLibinput::crear(agente->nodoRaton(), agente->nodoTeclado());
  auto tramas = LectorTramas::abrir(agente->nodoRaton());
  if (!oyente || !tramas) return 1;

  int malas = 0, n = 0;
  for (const Escena& e : escenas()) {
    std::printf("\n%d. %s\n   %s\n", ++n, e.titulo, e.explicacion);
    if (!agente->ajustar(e.ajustes)) return 1;
    std::printf("   ajustes: %s\n", listaDeAjustes(e.ajustes).c_str());
    std::string dijo = agente->ultimosAjustes();
    std::printf("   agente:  %s\n", dijo.substr(dijo.find(':') + 2).c_str());
    std::vector<Resultado> resultados;
    for (const Paso& p : e.pasos) {
      std::int64_t enviado = 0;
      Resultado r = dar(*raton, *oyente, *tramas, p, enviado);
      std::printf("   enviado:  %s (%s)\n", p.que.c_str(), aTexto(p.trama).c_str());
      if (e.verTramas && !r.tramas.empty()) {
        std::printf("   virtual:  %s\n", resumirTramas(r.tramas).c_str());
      }
      if (r.vistos.empty()) std::printf("   libinput:            (nada)\n");
      for (const Visto& v : r.vistos) {
        std::printf("   libinput: %+7.1f ms  %s\n", static_cast<double>(v.us - enviado) / 1000,
                    muestra::describir(v).c_str());
      }
      resultados.push_back(std::move(r));
    }
    const std::string falta = e.comprobar(resultados);
    if (!falta.empty()) {
      ++malas;
      std::printf("   ✗ se esperaba: %s\n", falta.c_str());
    }
  }
  std::printf("\n%s\n", malas == 0 ? "Todo salió como se esperaba."
                                   : "Alguna escena no dio lo que se esperaba (arriba, con ✗).");
  return malas == 0 ? 0 : 1;
}
