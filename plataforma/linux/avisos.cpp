// El centro de avisos distribuidos en Linux: el bus de sesión de D-Bus, con sd-bus, dentro del
// bucle de epoll (su descriptor con los eventos que pide, y un timerfd para su plazo).
//
// Un aviso es una señal de difusión:
//   ruta /org/vadrilo/Avisos, interfaz org.vadrilo.Avisos, miembro Aviso, firma "sbs":
//   el nombre, si lleva objeto, y el objeto ("" si no lleva).
// Observar un nombre pone una regla de coincidencia (con arg0 = el nombre) la primera vez que
// este proceso lo observa, y la quita cuando ya nadie lo observa; cada regla entrega sólo su
// nombre. El bus entrega cada señal a
// toda conexión con una regla que coincide, también a la de quien la publicó, y siempre por el
// socket: nunca dentro de la llamada que publica, y las de un mismo remitente en su orden. El bus
// de sesión sólo admite conexiones del propio usuario (dbus-daemon autentica con EXTERNAL, por
// el uid del socket): "cada proceso del mismo usuario" es cada conexión a él.
//
// Sin bus (ni DBUS_SESSION_BUS_ADDRESS ni $XDG_RUNTIME_DIR/bus, o no se puede conectar o se
// pierde) todo sigue dentro del proceso: sus observadores reciben sus propios avisos después de
// la llamada en curso, y una advertencia en el registro lo dice una vez.
//
// A mano, desde una terminal (una sola línea):
//   dbus-send --session --type=signal /org/vadrilo/Avisos org.vadrilo.Avisos.Aviso
//             string:org.vadrilo.Vadrilo.ping boolean:false string:
#include "plataforma/avisos.h"

#include <poll.h>
#include <sys/epoll.h>
#include <sys/timerfd.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bucle.h"
#include "plataforma/registro.h"

namespace plataforma {
namespace {

constexpr const char* rutaAvisos = "/org/vadrilo/Avisos";
constexpr const char* interfazAvisos = "org.vadrilo.Avisos";
constexpr const char* miembroAviso = "Aviso";
constexpr const char* firmaAviso = "sbs";

// Sin plazo que esperar (sd-bus lo dice así).
constexpr std::uint64_t sinPlazo = UINT64_MAX;

class CentroLinux final : public CentroAvisos {
 public:
  CentroLinux();

  void observarNombre(void* observador, AlAviso alAviso, std::string_view nombre);
  void quitar(void* observador, const std::string_view* nombre);
  void publicarAviso(std::string_view nombre, std::optional<std::string_view> objeto);
  void entregar(std::uint64_t id, std::string_view nombre, const std::string* objeto);
  void entregarATodos(std::string_view nombre, const std::string* objeto);

  sd_bus* bus() const { return bus_; }

 private:
  struct Observador {
    std::uint64_t id;
    void* observador;
    AlAviso alAviso;
    std::string nombre;
  };

  static void alBus(int fd, std::uint32_t eventos, void* datos);
  static void alPlazo(int fd, std::uint32_t eventos, void* datos);
  static void procesarDespues(void* datos);
  static int alMensaje(sd_bus_message* m, void* datos, sd_bus_error* error);

  void procesar();
  void actualizar();
  void perder(int error);
  void sinBus(const char* que, int error);
  void ponerRegla(const std::string& nombre);
  bool observado(std::string_view nombre) const;

  // La regla de un nombre: lo que su llamada necesita saber (el nombre vive en la clave).
  struct Regla {
    CentroLinux* centro;
    const std::string* nombre;
    sd_bus_slot* slot;
  };

  std::vector<Observador> observadores_;
  std::uint64_t siguienteId_ = 1;
  sd_bus* bus_ = nullptr;
  int fdBus_ = -1;
  int fdPlazo_ = -1;
  std::uint32_t eventosVigilados_ = 0;
  std::uint64_t plazoArmado_ = sinPlazo;
  bool procesoPendiente_ = false;
  bool avisado_ = false;
  std::map<std::string, Regla, std::less<>> reglas_;  // una por nombre observado
};

CentroLinux* centroDelProceso = nullptr;

// Lo que aún espera en la cola de salida (un programa que publica y acaba) sale antes de irse.
void vaciarAlSalir() {
  if (centroDelProceso != nullptr && centroDelProceso->bus() != nullptr) {
    sd_bus_flush(centroDelProceso->bus());
  }
}

CentroLinux::CentroLinux() {
  sd_bus* b = nullptr;
  // Sin DBUS_SESSION_BUS_ADDRESS, sd-bus prueba $XDG_RUNTIME_DIR/bus, como todo cliente.
  int r = sd_bus_open_user(&b);
  if (r < 0) {
    sinBus("no se pudo conectar", r);
    return;
  }
  bus_ = b;
  fdBus_ = sd_bus_get_fd(bus_);
  fdPlazo_ = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  if (fdBus_ < 0 || fdPlazo_ < 0 || !interno::vigilarDescriptor(fdPlazo_, EPOLLIN, alPlazo, this)) {
    if (fdPlazo_ >= 0) ::close(fdPlazo_);
    fdPlazo_ = -1;
    perder(fdBus_ < 0 ? fdBus_ : -errno);
    return;
  }
  actualizar();
  std::atexit(vaciarAlSalir);
}

void CentroLinux::sinBus(const char* que, int error) {
  if (avisado_) return;
  avisado_ = true;
  registrar(Nivel::advertencia,
            "avisos: sin el bus de sesión de D-Bus (%s: %s); sólo llegan dentro de este proceso",
            que, std::strerror(-error));
}

void CentroLinux::perder(int error) {
  sinBus("se perdió la conexión", error);
  if (fdBus_ >= 0) interno::dejarDeVigilar(fdBus_);
  if (fdPlazo_ >= 0) {
    interno::dejarDeVigilar(fdPlazo_);
    ::close(fdPlazo_);
  }
  fdBus_ = fdPlazo_ = -1;
  for (auto& [nombre, regla] : reglas_) sd_bus_slot_unref(regla.slot);
  reglas_.clear();
  if (bus_ != nullptr) sd_bus_close_unref(bus_);
  bus_ = nullptr;
}

// Lo que el bus pide ahora: leer siempre, escribir si algo espera salir, y despertar a su plazo
// (la respuesta a una llamada en curso), o nunca si no espera nada.
void CentroLinux::actualizar() {
  if (bus_ == nullptr) return;
  int pide = sd_bus_get_events(bus_);
  if (pide < 0) {
    perder(pide);
    return;
  }
  std::uint32_t eventos =
      ((pide & POLLIN) != 0 ? EPOLLIN : 0u) | ((pide & POLLOUT) != 0 ? EPOLLOUT : 0u);
  if (eventos != eventosVigilados_ || eventosVigilados_ == 0) {
    if (!interno::vigilarDescriptor(fdBus_, eventos, alBus, this)) {
      perder(-errno);
      return;
    }
    eventosVigilados_ = eventos;
  }
  std::uint64_t plazo = sinPlazo;
  if (sd_bus_get_timeout(bus_, &plazo) < 0) plazo = sinPlazo;
  if (plazo == plazoArmado_) return;
  itimerspec v{};
  if (plazo != sinPlazo) {
    // 0 es "ya"; el timerfd lo tomaría por desarmar.
    std::uint64_t us = plazo == 0 ? 1 : plazo;
    v.it_value.tv_sec = static_cast<time_t>(us / 1000000);
    v.it_value.tv_nsec = static_cast<long>(us % 1000000) * 1000;
  }
  ::timerfd_settime(fdPlazo_, TFD_TIMER_ABSTIME, &v, nullptr);
  plazoArmado_ = plazo;
}

// Un mensaje por vez: lo que pida su llamada (alAcabarLlamada) corre antes del siguiente.
void CentroLinux::procesar() {
  if (bus_ == nullptr) return;
  int r = sd_bus_process(bus_, nullptr);
  if (r < 0) {
    perder(r);
    return;
  }
  if (r > 0) {
    if (!procesoPendiente_) {
      procesoPendiente_ = true;
      interno::alAcabarLlamada(procesarDespues, this);
    }
    return;
  }
  actualizar();
}

void CentroLinux::procesarDespues(void* datos) {
  auto* c = static_cast<CentroLinux*>(datos);
  c->procesoPendiente_ = false;
  c->procesar();
}

void CentroLinux::alBus(int, std::uint32_t, void* datos) {
  static_cast<CentroLinux*>(datos)->procesar();
}

void CentroLinux::alPlazo(int fd, std::uint32_t, void* datos) {
  auto* c = static_cast<CentroLinux*>(datos);
  std::uint64_t vencimientos;
  if (::read(fd, &vencimientos, sizeof vencimientos) < 0) return;
  c->plazoArmado_ = sinPlazo;  // el timerfd ya no está armado
  c->procesar();
}

int CentroLinux::alMensaje(sd_bus_message* m, void* datos, sd_bus_error*) {
  if (sd_bus_message_has_signature(m, firmaAviso) <= 0) return 0;
  const char* nombre = nullptr;
  int conObjeto = 0;
  const char* objeto = nullptr;
  if (sd_bus_message_read(m, firmaAviso, &nombre, &conObjeto, &objeto) < 0) return 0;
  const auto* regla = static_cast<const Regla*>(datos);
  if (*regla->nombre != nombre) return 0;
  std::optional<std::string> o;
  if (conObjeto) o = objeto;
  regla->centro->entregarATodos(nombre, o ? &*o : nullptr);
  return 0;
}

// dbus-daemon y sd-bus (que también analiza la regla, para repartir lo que llega) no escapan
// igual una comilla ni una barra invertida dentro de un valor: con alguna en el nombre, la regla
// va sin arg0 (todos los avisos) y la llamada de la regla mira el nombre.
std::string reglaDe(std::string_view nombre) {
  std::string r = std::string("type='signal',path='") + rutaAvisos + "',interface='" +
                  interfazAvisos + "',member='" + miembroAviso + "'";
  if (nombre.find_first_of("'\\") != std::string_view::npos) return r;
  return r + ",arg0='" + std::string(nombre) + "'";
}

void CentroLinux::ponerRegla(const std::string& nombre) {
  if (bus_ == nullptr || reglas_.contains(nombre)) return;
  auto it = reglas_.emplace(nombre, Regla{this, nullptr, nullptr}).first;
  Regla& regla = it->second;
  regla.nombre = &it->first;
  // Síncrona: al volver, el bus ya entrega a este proceso lo que se publique con ese nombre.
  if (sd_bus_add_match(bus_, &regla.slot, reglaDe(nombre).c_str(), alMensaje, &regla) < 0) {
    reglas_.erase(it);
  }
  // Lo que llegó mientras se esperaba la respuesta quedó en la cola de sd-bus.
  actualizar();
}

bool CentroLinux::observado(std::string_view nombre) const {
  for (const Observador& o : observadores_) {
    if (o.nombre == nombre) return true;
  }
  return false;
}

void CentroLinux::observarNombre(void* observador, AlAviso alAviso, std::string_view nombre) {
  observadores_.push_back(Observador{siguienteId_++, observador, alAviso, std::string(nombre)});
  ponerRegla(observadores_.back().nombre);
}

void CentroLinux::quitar(void* observador, const std::string_view* nombre) {
  std::erase_if(observadores_, [&](const Observador& o) {
    return o.observador == observador && (nombre == nullptr || o.nombre == *nombre);
  });
  for (auto it = reglas_.begin(); it != reglas_.end();) {
    if (observado(it->first)) {
      ++it;
      continue;
    }
    sd_bus_slot_unref(it->second.slot);  // quita la regla del bus
    it = reglas_.erase(it);
  }
  actualizar();
}

// A cada observador del nombre que lo sea aún cuando le toca: una llamada anterior pudo quitarlo.
void CentroLinux::entregarATodos(std::string_view nombre, const std::string* objeto) {
  std::vector<std::uint64_t> ids;
  for (const Observador& o : observadores_) {
    if (o.nombre == nombre) ids.push_back(o.id);
  }
  for (std::uint64_t id : ids) entregar(id, nombre, objeto);
}

void CentroLinux::entregar(std::uint64_t id, std::string_view nombre, const std::string* objeto) {
  for (const Observador& o : observadores_) {
    if (o.id != id) continue;
    Observador copia = o;  // la llamada puede cambiar la lista
    copia.alAviso(*this, copia.observador, nombre, objeto);
    return;
  }
}

// Sin bus: una entrega por observador, después de la llamada en curso, en el orden de
// publicación.
struct EntregaLocal {
  CentroLinux* centro;
  std::uint64_t id;
  std::string nombre;
  std::optional<std::string> objeto;
};

void entregarLocal(void* datos) {
  std::unique_ptr<EntregaLocal> e(static_cast<EntregaLocal*>(datos));
  e->centro->entregar(e->id, e->nombre, e->objeto ? &*e->objeto : nullptr);
}

void CentroLinux::publicarAviso(std::string_view nombre, std::optional<std::string_view> objeto) {
  const std::string n(nombre);
  if (bus_ != nullptr) {
    const std::string o = objeto ? std::string(*objeto) : std::string();
    int r = sd_bus_emit_signal(bus_, rutaAvisos, interfazAvisos, miembroAviso, firmaAviso,
                               n.c_str(), objeto ? 1 : 0, o.c_str());
    actualizar();
    if (r >= 0) return;
    // No salió (un texto que no es UTF-8, la conexión rota): llega al menos a este proceso.
  }
  for (const Observador& o : observadores_) {
    if (o.nombre != nombre) continue;
    std::optional<std::string> obj;
    if (objeto) obj = std::string(*objeto);
    interno::alAcabarLlamada(entregarLocal, new EntregaLocal{this, o.id, n, std::move(obj)});
  }
}

CentroLinux& centro(CentroAvisos& c) {
  return static_cast<CentroLinux&>(c);
}

}  // namespace

void CentroAvisos::observar(void* observador, AlAviso alAviso, std::string_view nombre) {
  centro(*this).observarNombre(observador, alAviso, nombre);
}

void CentroAvisos::dejarDeObservar(void* observador, std::string_view nombre) {
  centro(*this).quitar(observador, &nombre);
}

void CentroAvisos::dejarDeObservar(void* observador) {
  centro(*this).quitar(observador, nullptr);
}

void CentroAvisos::publicar(std::string_view nombre, std::optional<std::string_view> objeto) {
  centro(*this).publicarAviso(nombre, objeto);
}

CentroAvisos& centroDistribuido() {
  // Nunca se destruye: sus observadores y su conexión duran lo que el proceso.
  static CentroLinux* c = [] {
    centroDelProceso = new CentroLinux;
    return centroDelProceso;
  }();
  return *c;
}

}  // namespace plataforma
