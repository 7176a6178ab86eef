// Los registros de lo que ocurre en el mundo simulado (líneas del registro, avisos, eventos
// entregados, tareas, señales...) y la configuración con que se crea: los guarda el interior del
// mundo y los leen sus mandos, así que ambos incluyen esta cabecera y ninguno la del otro.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "plataforma/eventos.h"
#include "plataforma/registro.h"

namespace sim {

using plataforma::BanderasEvento;
using plataforma::CampoEvento;
using plataforma::Punto;
using plataforma::TipoEvento;

// Los botones del ratón del mundo, numerados como los numera el sistema (0 izquierdo, 1 derecho,
// 2 central, 3 y 4 los laterales...): los que caben en su campo de botones pulsados.
inline constexpr int botonesDelRaton = 32;

enum class Sistema { tiger, leopard };  // 10.4 y 10.5

// Los píxeles que el sistema cuenta por línea de rueda: los de un evento de líneas para quien
// desplaza en píxeles, y las líneas de uno de píxeles para quien sólo las lee.
inline constexpr std::int64_t pixelesPorLinea = 10;

struct Opciones {
  Sistema sistema = Sistema::leopard;
  bool accesibilidad = true;
  std::string usuario = "ana";
  unsigned uid = 501;
  bool conservarRaiz = false;  // no borrar los archivos del mundo al destruirlo
  // Guardar lo ocurrido (registro, avisos, eventos entregados, diario...) para inspeccionarlo
  // después, como hacen las pruebas. Sin él nada crece con el tiempo: una sesión larga lo ve
  // pasar por alAnotar y lo olvida.
  bool historial = true;
  bool medirTaps = false;  // cronometrar las llamadas de los taps (para las medidas)
};

struct LineaRegistro {
  double tiempo;
  int pid;
  bool conPid;  // la identidad se abrió con la opción del pid
  std::string identidad;
  plataforma::Nivel nivel;
  int facilidad;
  std::string mensaje;
  // Como la mostraría el registro del sistema: "identidad[pid]: mensaje".
  std::string texto() const;
};

struct AvisoVisto {
  double tiempo;
  int pid;  // quien lo publicó
  std::string nombre;
  std::optional<std::string> objeto;
};

// Un evento tal como llegó a las aplicaciones.
struct EventoVisto {
  double tiempo;
  TipoEvento tipo;
  BanderasEvento banderas;
  Punto ubicacion;
  std::map<CampoEvento, std::int64_t> campos;  // sólo los distintos de cero
  std::int64_t campo(CampoEvento c) const;
};

// Un evento en el instante en que llega a las aplicaciones, para quien lo sigue en directo.
struct Entrega {
  double tiempo;
  TipoEvento tipo;
  BanderasEvento banderas;
  Punto ubicacion;
  const std::int64_t* campos;  // todos (plataforma::numeroDeCampos), por número de campo
  // Lo que movió el ratón, si el evento salió de él: antes de que lo tocara ningún tap.
  std::optional<std::pair<std::int64_t, std::int64_t>> movimientoDelRaton;
  std::int64_t campo(CampoEvento c) const { return c < plataforma::numeroDeCampos ? campos[c] : 0; }
};

// Texto breve de un evento: tipo, campos que importan a su tipo, banderas y posición.
std::string describir(const EventoVisto& e);
std::string nombreTipo(TipoEvento t);

// Todo lo observable, en orden: la base de la línea de tiempo de la sesión.
struct Anotacion {
  double tiempo;
  std::string clase;  // "registro", "aviso", "evento", "proceso", ...
  std::string texto;
};

struct AvisoDock {
  double tiempo;
  int pid;
  std::string nombre;
};

struct AplicacionAbierta {
  double tiempo;
  int pid;
  std::string ruta;
  int codigo;  // lo que respondió el sistema: 0 si se abrió
};

struct Salto {
  double tiempo;
  int pid;
  Punto destino;
};

struct AceleracionPuesta {
  double tiempo;
  int pid;
  std::string clave;
  double valor;
  int codigo;  // lo que respondió el sistema
};

struct Trabajo {
  std::string etiqueta;
  std::string plist;  // la ruta de la que se cargó
  int pid;            // 0 si no corre
  int arranques;      // cuántas veces lo ha arrancado launchd
};

struct SenalVista {
  double tiempo;
  int remitente;  // pid de quien la mandó (0: el mundo)
  int pid;
  int senal;
};

struct TareaVista {
  double tiempo;
  int pid;  // quien la lanzó
  std::string ruta;
  std::vector<std::string> argumentos;
  bool lanzada;  // false: no se pudo lanzar
};

struct PanelAbrirVisto {
  double tiempo;
  std::string directorio;
  std::vector<std::string> tipos;
  bool carpetas, multiple;
  std::optional<std::string> elegido;
};

struct InfoReloj {
  double proximaFecha;
  double intervalo;
};

struct InfoTap {
  int pid;
  bool habilitado;
  bool enBucle;
};

// Quien pregunta de verdad al usuario qué elige en el panel de abrir (una ventana): una ruta,
// o nada si cancela.
using PreguntaPanelAbrir = std::function<std::optional<std::string>(const PanelAbrirVisto&)>;

}  // namespace sim
