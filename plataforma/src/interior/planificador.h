// La agenda del mundo: todo lo que ha de ocurrir, por fecha y, a igual fecha, por orden de
// llegada. Un montículo con índices dentro de cada elemento: reprogramar no reserva memoria.
// Lo que es de un dueño bloqueado (un proceso dentro de una ejecución modal) no se dispara: al
// vencer se aparta, y vuelve, en su orden y ya vencido, cuando el dueño se desbloquea.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

namespace plataforma::interno {

class Agendable {
 public:
  virtual ~Agendable();
  virtual void disparar() = 0;

  bool agendado() const { return indice_ != sinIndice || aparcado_; }
  double fecha() const { return fecha_; }
  // De quién es, si lo es de alguien que puede bloquearse (su proceso).
  virtual const void* dueno() const { return nullptr; }

 private:
  friend class Planificador;
  static constexpr std::size_t sinIndice = std::numeric_limits<std::size_t>::max();
  double fecha_ = 0;
  std::uint64_t orden_ = 0;
  std::size_t indice_ = sinIndice;
  bool aparcado_ = false;  // vencido con su dueño bloqueado: espera fuera del montículo
};

class Planificador {
 public:
  Planificador();

  // Pone (o vuelve a poner) el elemento en la agenda; una fecha pasada vence ya.
  void agendar(Agendable& a, double fecha);
  void quitar(Agendable& a);

  // Dispara el primero que vence hasta el límite, moviendo el reloj a su fecha.
  bool correrUno(double limite);
  void correrHasta(double limite);

  // Un dueño bloqueado (se puede bloquear varias veces, anidado) no recibe nada hasta que se
  // desbloquea del todo; lo que le venció mientras tanto vuelve entonces a la agenda, vencido.
  void bloquear(const void* dueno);
  void desbloquear(const void* dueno);
  void desbloquearTodos();
  bool bloqueado(const void* dueno) const;

  double ahora() const { return ahora_; }
  std::uint64_t disparos() const { return disparos_; }
  // Lo que hay que mirar después de cada disparo (la sesión vigila así lo que cambia).
  void ponerTrasDisparo(std::function<void()> f) { trasDisparo_ = std::move(f); }
  std::size_t pendientes() const { return monton_.size() + aparcados_.size(); }
  // La fecha de lo primero que vence; nada si la agenda está vacía.
  std::optional<double> proximaFecha() const {
    if (monton_.empty()) return std::nullopt;
    return monton_.front()->fecha_;
  }

 private:
  bool antes(std::size_t i, std::size_t j) const;
  void subir(std::size_t i);
  void bajar(std::size_t i);
  void intercambiar(std::size_t i, std::size_t j);
  void meter(Agendable& a);
  void aparcar(Agendable& a);

  std::vector<Agendable*> monton_;
  std::vector<const void*> bloqueados_;  // casi siempre vacío: mirarlo no cuesta
  std::vector<Agendable*> aparcados_;    // en el orden en que vencieron
  std::function<void()> trasDisparo_;
  std::uint64_t siguienteOrden_ = 0;
  std::uint64_t disparos_ = 0;
  double ahora_ = 0;
};

}  // namespace plataforma::interno
