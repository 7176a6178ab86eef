// Ayudas de las pruebas: un mundo con un proceso que hace de panel, para escribir preferencias
// y publicar avisos con los mismos servicios que usa el panel de verdad.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "agent/arranque.h"
#include "agent/nombres.h"
#include "mundo/mundo.h"
#include "plataforma/avisos.h"
#include "plataforma/preferencias.h"

namespace plataforma {
inline void PrintTo(const Punto& p, std::ostream* os) {
  *os << "(" << p.x << ", " << p.y << ")";
}
}  // namespace plataforma

namespace pruebas {

// La semilla de una prueba con azar: VADRILO_SEMILLA la repite; si no, una nueva, que se
// escribe para poder repetirla.
inline unsigned semilla() {
  unsigned s = std::random_device{}();
  if (const char* e = std::getenv("VADRILO_SEMILLA")) s = static_cast<unsigned>(std::atoll(e));
  std::cout << "semilla: VADRILO_SEMILLA=" << s << "\n";
  ::testing::Test::RecordProperty("semilla", std::to_string(s));
  return s;
}

using plataforma::Valor;

#ifdef VADRILO_PAQUETE
// El paquete que deja la compilación, instalado en el mundo como lo instalaría el usuario. Con una
// entrada, su agente corre ésa (código enlazado en la prueba) en vez del módulo del paquete.
inline std::string instalarPaquete(sim::Mundo& m, sim::Mundo::Entrada agente = nullptr) {
  std::string ruta = m.instalarPanelDesde(VADRILO_PAQUETE);
  if (agente != nullptr) {
    m.registrarPrograma(ruta + "/Contents/Resources/VadriloAgent.app/Contents/MacOS/VadriloAgent",
                        agente);
  }
  return ruta;
}
#endif

struct Clave {
  std::string clave;
  std::optional<Valor> valor;  // vacío: quitar la clave
};

class ConMundo {
 public:
  explicit ConMundo(sim::Opciones o = {}) : mundo(o), panel(mundo.crearProceso("Panel")) {}

  // Escribe y sincroniza las claves en el dominio de la aplicación, como el panel.
  void guardar(const std::vector<Clave>& claves) {
    mundo.en(panel, [&] {
      for (const auto& c : claves) plataforma::ponerValorApp(c.clave, c.valor, vadrilo::dominioApp);
      plataforma::sincronizarApp(vadrilo::dominioApp);
    });
  }

  void publicar(const char* sufijo) {
    mundo.en(panel, [&] { plataforma::centroDistribuido().publicar(agente::nombreAviso(sufijo)); });
  }

  struct Recibido {
    double tiempo;
    std::string nombre;
    std::optional<std::string> objeto;
  };

  // El proceso panel observa un aviso; lo que le llega queda en recibidos.
  void escuchar(const char* sufijo) {
    mundo.en(panel, [&] {
      plataforma::centroDistribuido().observar(this, &ConMundo::alRecibir,
                                               agente::nombreAviso(sufijo));
    });
  }

  // Lo guardado ahora en disco bajo una clave de la aplicación, leído por el proceso panel.
  std::optional<Valor> enDisco(const char* clave) {
    std::optional<Valor> v;
    mundo.en(panel, [&] {
      plataforma::sincronizarApp(vadrilo::dominioApp);
      v = plataforma::copiarValor(clave, vadrilo::dominioApp, plataforma::Host::cualquiera);
    });
    return v;
  }

  int iniciarAgente() { return mundo.iniciar("VadriloAgent", agente::main); }

  // Los mensajes del registro de un proceso, sin identidad.
  std::vector<std::string> mensajes(int pid) const {
    std::vector<std::string> r;
    for (const auto& l : mundo.registro(pid)) r.push_back(l.mensaje);
    return r;
  }

  sim::Mundo mundo;
  int panel;
  std::vector<Recibido> recibidos;

 private:
  static void alRecibir(plataforma::CentroAvisos&, void* yo, std::string_view nombre,
                        const std::string* objeto) {
    auto* self = static_cast<ConMundo*>(yo);
    self->recibidos.push_back(Recibido{self->mundo.ahora(), std::string(nombre),
                                       objeto ? std::optional(*objeto) : std::nullopt});
  }
};

}  // namespace pruebas
