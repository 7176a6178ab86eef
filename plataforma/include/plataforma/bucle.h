// El bucle de ejecución del proceso: relojes con fecha absoluta de disparo y fuentes.
// Todo corre en el único hilo del proceso; una llamada de vuelta nunca interrumpe a otra.
#pragma once

#include <memory>

namespace plataforma {

// Segundos absolutos del reloj del sistema.
using Tiempo = double;

Tiempo ahoraAbsoluto();

class Reloj;
class Tap;
// Llamada de vuelta de un reloj: el reloj que dispara y el puntero de usuario dado al crearlo.
using AlDisparar = void (*)(Reloj* reloj, void* info);

namespace interno {
class RelojImpl;
class FuenteImpl;
}  // namespace interno

// Referencia a un reloj del bucle. Soltar la referencia no lo invalida: un reloj añadido al
// bucle sigue disparando hasta que alguien lo invalida, como en Mac OS X.
class Reloj {
 public:
  // intervalo 0: dispara una vez y queda invalidado; > 0: se repite cada intervalo segundos.
  static Reloj crear(Tiempo primeraFecha, Tiempo intervaloS, AlDisparar alDisparar, void* info);

  Reloj() = default;
  explicit operator bool() const { return impl_ != nullptr; }

  void ponerProximaFecha(Tiempo fecha) const;
  Tiempo proximaFecha() const;
  Tiempo intervalo() const;
  void invalidar() const;
  bool valido() const;

  friend bool operator==(const Reloj&, const Reloj&) = default;

 private:
  friend class interno::RelojImpl;
  friend void agregarAlBucle(const Reloj& reloj);
  explicit Reloj(std::shared_ptr<interno::RelojImpl> impl) : impl_(std::move(impl)) {}
  std::shared_ptr<interno::RelojImpl> impl_;
};

// Una fuente del bucle (la del tap de eventos).
class FuenteBucle {
 public:
  FuenteBucle() = default;
  explicit operator bool() const { return impl_ != nullptr; }

 private:
  friend class interno::FuenteImpl;
  friend class Tap;
  friend void agregarAlBucle(const FuenteBucle& fuente);
  explicit FuenteBucle(std::shared_ptr<interno::FuenteImpl> impl) : impl_(std::move(impl)) {}
  std::shared_ptr<interno::FuenteImpl> impl_;
};

// Añade al bucle del proceso actual, en los modos comunes.
void agregarAlBucle(const Reloj& reloj);
void agregarAlBucle(const FuenteBucle& fuente);

// Corre el bucle del proceso para siempre: no vuelve mientras el proceso viva.
void correrBucle();

}  // namespace plataforma
