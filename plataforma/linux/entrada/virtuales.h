// Los dispositivos virtuales por los que sale todo: un ratón (REL_X/Y, las dos ruedas con su alta
// resolución, los otros ejes REL, BTN_LEFT…BTN_TASK) y un teclado (las teclas), de uinput. Se
// crean una vez, se espera (con plazo) a que udev los haya visto antes de escribir nada (lo que
// se escribe antes se pierde para quien los busca por udev) y se guardan la vida del proceso. Un
// vendedor y producto fijos y una marca en su "phys" los distinguen: nunca se agarran.
#pragma once

#include <linux/input.h>

#include <array>
#include <bitset>
#include <memory>
#include <string>

#include "entrada/ritmo.h"

namespace plataforma::entrada {

inline constexpr std::uint16_t vendedorPropio = 0x5644;  // "VD"
inline constexpr std::uint16_t productoRaton = 0x5237;
inline constexpr std::uint16_t productoTeclado = 0x5238;
inline constexpr const char* fisicoPropio = "vadrilo/virtual";

bool esPropio(const char* fisico, unsigned vendedor, unsigned producto);

class Virtuales final : public Escritor {
 public:
  // Nulo si uinput no deja crearlos.
  static std::unique_ptr<Virtuales> crear();
  ~Virtuales();
  Virtuales(const Virtuales&) = delete;
  Virtuales& operator=(const Virtuales&) = delete;

  void escribir(const Marco& m) override;
  void empezarLote() override { ++lote_; }
  void acabarLote() override;
  // Suelta lo que tengan pulsado, ya, sin ritmo (al terminar).
  void soltarTodo();

 private:
  Virtuales(int raton, int teclado) : raton_(raton), teclado_(teclado) {}
  void escribirEn(int fd, const input_event* ev, std::size_t n);
  void vaciar();

  int raton_, teclado_;
  // Lo juntado en un lote, todo para un mismo dispositivo: si cambia, lo de antes sale primero
  // (el orden entre los dos se guarda).
  int lote_ = 0;
  int fdJuntado_ = -1;
  std::array<input_event, 256> juntados_{};
  std::size_t nJuntados_ = 0;
  std::bitset<KEY_CNT> pulsadasRaton_, pulsadasTeclado_;
};

}  // namespace plataforma::entrada
