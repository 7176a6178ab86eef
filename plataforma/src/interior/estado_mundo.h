// El estado entero del mundo simulado: sus procesos, su agenda, el servidor de ventanas, lo que
// hay alrededor y lo que se anota. Cada servicio lo alcanza por mundo().
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "alrededor.h"
#include "mundo/registros.h"
#include "planificador.h"
#include "procesos.h"
#include "servidor_ventanas.h"

namespace plataforma::interno {

// Quien observa un aviso del centro distribuido.
struct Observador {
  Proceso* proceso;
  void* observador;
  AlAviso alAviso;
  std::string nombre;
  std::uint64_t id;
};

struct EstadoLaunchd;  // launchd.cpp

struct EstadoMundo {
  sim::Opciones opciones;
  Planificador agenda;
  std::vector<std::unique_ptr<Proceso>> procesos;
  int siguientePid = 200;
  ServidorVentanas ventanas;
  SistemaAlrededor alrededor;
  std::vector<Observador> observadores;
  std::uint64_t siguienteObservador = 1;
  std::vector<sim::LineaRegistro> registro;
  std::vector<sim::AvisoVisto> avisos;
  std::vector<sim::EventoVisto> entregados;
  std::vector<sim::Anotacion> diario;
  std::filesystem::path raiz, home, carpetaPrefs;
  std::string idHost = "0017f2a1b2c3";
  // Programas por ruta (una entrada nula en /bin/launchctl es el launchctl propio), paquetes,
  // tareas, señales y el espacio de trabajo: paquetes.cpp, servicios/archivos.cpp, senales.cpp
  // y launchd.cpp.
  std::map<std::string, int (*)(int, char**)> programas{{"/bin/launchctl", nullptr}};
  std::map<std::string, void*> modulos;  // los cargados del disco, por ruta (modulos.cpp)
  std::string rutaPanel;
  bool fallaListaProcesos = false;
  // Archivos de preferencias escritos, borrados o apartados por los almacenes de los procesos.
  std::uint64_t cambiosEnPreferencias = 0;
  bool fallaLaunchctl = false, fallanLanzamientos = false, fallaPapelera = false;
  std::vector<sim::TareaVista> tareas;
  std::vector<sim::SenalVista> senales;
  std::vector<std::string> lanzadas;
  std::shared_ptr<EstadoLaunchd> launchd;

  // Quien sigue el diario en directo (la sesión); vacío si nadie.
  std::function<void(const sim::Anotacion&)> alAnotar;
  std::function<void(const sim::Entrega&)> alEntregar;

  Proceso* buscar(int pid) const;
  // Si alguien leerá el diario: si no, no hace falta ni componer sus textos.
  bool diarioLeido() const { return opciones.historial || static_cast<bool>(alAnotar); }
  void anotar(std::string clase, std::string texto);
  // Guarda lo observado sólo con historial: sin él, nada crece con la sesión.
  template <class T>
  void guardar(std::vector<T>& donde, T cosa) {
    if (opciones.historial) donde.push_back(std::move(cosa));
  }
  void terminar(Proceso& p, std::optional<int> senal);
};

// El mundo que existe ahora; los servicios abortan con un mensaje claro si no hay ninguno.
EstadoMundo& mundo();
EstadoMundo* mundoSiHay();
void fijarMundo(EstadoMundo* m);

// Lo llama terminar al final: launchd vuelve a arrancar un trabajo que debe seguir vivo.
void alTerminarProceso(EstadoMundo& m, Proceso& p);

}  // namespace plataforma::interno
