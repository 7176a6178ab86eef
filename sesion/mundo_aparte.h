// La curva del puntero tal como está configurada, medida por el agente de verdad en un mundo
// aparte: el mismo sistema, el paquete instalado como lo instala la sesión y los mismos valores
// de los ajustes del puntero; un barrido de movimientos de varios tamaños entra por su ratón y lo
// que llega a las aplicaciones es la curva. Nada de una segunda copia de la fórmula del agente.
//
// En un proceso sólo cabe un mundo (los servicios lo alcanzan por uno global), y donde hay una
// sesión ya está el suyo: quien la tiene mide en otro proceso, vadrilo-curva, que sirve
// servirCurvas por su entrada y su salida. Así el mundo de la sesión ni se entera.
#pragma once

#include <istream>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "mundo/mundo.h"
#include "plataforma/valores.h"

namespace sesion {

// Los ajustes del puntero por clave, como están en las preferencias de Vadrilo; la que falta,
// el agente la toma por defecto.
using AjustesPuntero = std::map<std::string, plataforma::Valor>;
// Salida por entrada (cuentas del ratón por evento), por entrada creciente.
using Curva = std::vector<std::pair<double, double>>;

// Los ajustes del puntero del archivo de preferencias de Vadrilo de ese mundo, leídos del disco:
// ni corre nada en el mundo ni escribe en su línea de tiempo.
AjustesPuntero ajustesPuntero(const sim::Mundo& mundo);

class MundoAparte {
 public:
  // El barrido: cada tamaño de 1 a cuentasMaximas, repeticiones veces hacia un lado y el
  // siguiente hacia el otro; lo que sale se promedia. El agente redondea cada evento y arrastra
  // las fracciones, así que la media se aparta de la curva menos de 1/repeticiones de píxel.
  static constexpr int cuentasMaximas = 64;
  static constexpr int repeticiones = 8;

  // Sin otro mundo en el proceso. Sin carpeta temporal, lanza std::runtime_error.
  explicit MundoAparte(sim::Sistema sistema);
  ~MundoAparte();
  MundoAparte(const MundoAparte&) = delete;
  MundoAparte& operator=(const MundoAparte&) = delete;

  // Pone esos ajustes (los que falten, quitados), arranca el agente de nuevo para que los tome
  // como los confirmados y pasa el barrido.
  Curva medir(const AjustesPuntero& ajustes);
  // Cuántas veces se ha arrancado el agente: el mundo es uno y se reutiliza.
  int arranques() const { return arranques_; }

 private:
  std::unique_ptr<sim::Mundo> mundo_;
  int editor_ = 0;
  int agente_ = 0;
  int arranques_ = 0;
};

// Un pedido y su respuesta, cada uno en una línea de JSON: los ajustes como objeto (clave →
// booleano, número o texto) y la curva como lista de pares [entrada, salida].
std::string pedidoCurva(const AjustesPuntero& ajustes);
std::optional<AjustesPuntero> leerPedidoCurva(std::string_view linea);
std::string respuestaCurva(const Curva& curva);
std::optional<Curva> leerRespuestaCurva(std::string_view linea);

// Lo que hace vadrilo-curva: un mundo aparte que se crea al primer pedido y se reutiliza; por
// cada línea de pedido, una de respuesta (una lista vacía si la línea no se entiende), hasta que
// se acaba la entrada. Devuelve el código de salida.
int servirCurvas(std::istream& entrada, std::ostream& salida, sim::Sistema sistema);

}  // namespace sesion
