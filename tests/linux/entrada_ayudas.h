// Lo que comparten las pruebas de la entrada: eventos de evdev escritos a mano, marcos de salida
// en texto ("REL_X 3 REL_Y -2"), y un escritor, un sumidero y un entorno que apuntan lo que les
// llega con la hora de un reloj falso.
#pragma once

#include <libevdev/libevdev.h>
#include <linux/input.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "entrada/a_marcos.h"
#include "entrada/motor.h"
#include "entrada/ritmo.h"

namespace pruebas_entrada {

using namespace plataforma;
using namespace plataforma::entrada;

inline input_event ev(std::uint16_t tipo, std::uint16_t codigo, std::int32_t valor) {
  input_event e{};
  e.type = tipo;
  e.code = codigo;
  e.value = valor;
  return e;
}
inline input_event syn() {
  return ev(EV_SYN, SYN_REPORT, 0);
}

// "teclado: KEY_LEFTMETA 1"; el SYN_REPORT del final no se escribe (un marco siempre lo lleva,
// y se comprueba aparte).
inline std::string describir(const Marco& m) {
  std::string s = m.destino == Destino::raton ? "raton:" : "teclado:";
  for (std::size_t i = 0; i + 1 < m.n; ++i) {
    const char* nombre = libevdev_event_code_get_name(m.ev[i].type, m.ev[i].code);
    s += ' ';
    s += nombre != nullptr ? nombre : "?";
    s += ' ';
    s += std::to_string(m.ev[i].value);
  }
  return s;
}

inline bool terminaEnSyn(const Marco& m) {
  return m.n > 0 && m.ev[m.n - 1].type == EV_SYN && m.ev[m.n - 1].code == SYN_REPORT;
}

class SumideroQueApunta final : public Sumidero {
 public:
  void meter(const Marco& m) override {
    marcos.push_back(describir(m));
    transiciones.push_back(m.transicion);
    todosConSyn = todosConSyn && terminaEnSyn(m);
  }
  std::vector<std::string> marcos;
  std::vector<bool> transiciones;
  bool todosConSyn = true;
};

class EntornoFalso final : public Entorno {
 public:
  double ahora() override { return hora; }
  void armarRitmo(std::optional<double> fecha) override { armado = fecha; }
  void alAcabarLlamada(void (*f)(void*), void* datos) override {
    pendientes.emplace_back(f, datos);
  }
  // Lo que el bucle correría al acabar la llamada en curso.
  void correrPendientes() {
    auto p = std::move(pendientes);
    pendientes.clear();
    for (auto [f, d] : p) f(d);
  }
  double hora = 100;
  std::optional<double> armado;
  std::vector<std::pair<void (*)(void*), void*>> pendientes;
};

class EscritorQueApunta final : public Escritor {
 public:
  explicit EscritorQueApunta(const EntornoFalso& reloj) : reloj_(reloj) {}
  void escribir(const Marco& m) override {
    marcos.push_back(describir(m));
    horas.push_back(reloj_.hora);
    todosConSyn = todosConSyn && terminaEnSyn(m);
  }
  std::vector<std::string> marcos;
  std::vector<double> horas;
  bool todosConSyn = true;

 private:
  const EntornoFalso& reloj_;
};

}  // namespace pruebas_entrada

namespace pruebas_entrada {

// "22 11=1 93=65536 96=10 @960,540": el tipo, los campos no nulos por número, la posición y, si
// hay, las banderas ("^0x100000").
inline std::string describir(const Evento& e) {
  std::string s = std::to_string(e.tipo);
  for (std::size_t c = 0; c < e.campos.size(); ++c) {
    if (e.campos[c] != 0) s += " " + std::to_string(c) + "=" + std::to_string(e.campos[c]);
  }
  char donde[64];
  std::snprintf(donde, sizeof donde, " @%g,%g", static_cast<double>(e.ubicacion.x),
                static_cast<double>(e.ubicacion.y));
  s += donde;
  if (e.banderas != 0) {
    char b[32];
    std::snprintf(b, sizeof b, " ^0x%llx", static_cast<unsigned long long>(e.banderas));
    s += b;
  }
  return s;
}

}  // namespace pruebas_entrada
