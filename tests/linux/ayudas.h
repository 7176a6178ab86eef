// Lo que comparten las pruebas de la plataforma de Linux en esta máquina: procesos hijos con lo
// que escriben, esperas con plazo (nunca dormir), carpetas temporales y un bus de sesión privado.
// Todo lo que usa el bucle, el almacén o el bus del proceso corre en un hijo: son de todo el
// proceso, y cada caso los quiere nuevos.
#pragma once

#include <sys/types.h>
#include <systemd/sd-bus.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pruebas {

using Plazo = std::chrono::steady_clock::time_point;
// Lo más que espera una prueba a que algo pase: holgado, sólo corta un cuelgue.
Plazo plazoDe(double segundos = 20);

void escribir(int fd, std::string_view texto);

// Lo que dejó un hijo: lo que escribió en el descriptor que se le dio, y cómo acabó.
struct Resultado {
  std::string salida;
  bool salio = false;  // acabó por sí solo dentro del plazo
  int codigo = -1;     // su código de salida, si salió con exit
  int senal = 0;       // la señal que lo mató, si fue así
};

// Corre cuerpo en un proceso hijo, que sale con 0 al acabarlo; lo mata si pasa el plazo.
Resultado enHijo(const std::function<void(int salida)>& cuerpo, double plazoS = 20);

// Espera a que pid acabe, como mucho hasta el plazo; false si no acabó (y entonces lo mata).
bool esperarFin(pid_t pid, int& estado, Plazo plazo);

// Lee de fd y lo suma a `leido`, con el plazo, hasta que `leido` contenga `buscado` (true) o no
// haya más que leer (el otro lado cerró) o pase el plazo (false). Con `buscado` vacío, lee hasta
// el final.
bool leerHasta(int fd, std::string_view buscado, std::string& leido, Plazo plazo);

// Quita en el proceso (o en un hijo antes de exec) el bloqueo de las señales de fin que pone la
// plataforma al cargarse.
void desbloquearSenales();

// Espera a que aparezca un archivo de una carpeta (inotify); true si está antes del plazo.
bool esperarArchivo(const std::filesystem::path& ruta, Plazo plazo);

std::string leerArchivo(const std::filesystem::path& ruta);
void escribirArchivo(const std::filesystem::path& ruta, std::string_view texto, int modo = 0644);

// Una carpeta temporal nueva, que se borra con todo lo que tenga.
class CarpetaTemporal {
 public:
  CarpetaTemporal();
  ~CarpetaTemporal();
  CarpetaTemporal(const CarpetaTemporal&) = delete;
  CarpetaTemporal& operator=(const CarpetaTemporal&) = delete;
  const std::filesystem::path& ruta() const { return ruta_; }
  std::filesystem::path operator/(std::string_view nombre) const { return ruta_ / nombre; }

 private:
  std::filesystem::path ruta_;
};

// Un dbus-daemon de sesión sólo para la prueba; se para al destruirse.
class BusPrivado {
 public:
  BusPrivado();
  ~BusPrivado();
  BusPrivado(const BusPrivado&) = delete;
  BusPrivado& operator=(const BusPrivado&) = delete;
  const std::string& direccion() const { return direccion_; }

 private:
  pid_t pid_ = -1;
  std::string direccion_;
};

// Un cliente de ese bus, el otro lado del de la plataforma: publica avisos de Vadrilo (la señal
// Aviso, sin objeto) y espera el objeto del primero que llegue con el nombre esperado.
class ClienteBus {
 public:
  explicit ClienteBus(const std::string& direccion);
  ~ClienteBus();
  ClienteBus(const ClienteBus&) = delete;
  ClienteBus& operator=(const ClienteBus&) = delete;
  void esperar(const std::string& nombre);
  void publicar(const std::string& nombre);
  // El objeto del aviso esperado, si llega antes del plazo.
  std::optional<std::string> respuesta(Plazo plazo);

 private:
  static int alAviso(sd_bus_message* m, void* datos, sd_bus_error*);
  sd_bus* bus_ = nullptr;
  std::optional<std::string> objeto_;
};

// Las líneas de un texto (sin los \r de una terminal).
std::vector<std::string> lineas(std::string_view texto);

}  // namespace pruebas
