// Lo que el panel necesita del sistema para instalar y parar el agente: su carpeta y su propio
// paquete, archivos y listas de propiedades, tareas, procesos y señales, el espacio de trabajo
// (abrir aplicaciones, mandar a la Papelera) y la versión del conjunto de controles.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "plataforma/valores.h"

namespace plataforma {

// La carpeta del usuario.
std::string carpetaHome();
// El paquete cargado por el proceso actual (el del panel dentro del anfitrión) y su carpeta de
// recursos; vacío si no hay ninguno.
std::string rutaPaqueteCargado();
std::string carpetaRecursosPaquete();

bool existeArchivo(const std::string& ruta);
// Crea sólo el último componente, con los atributos por defecto.
bool crearCarpeta(const std::string& ruta);

// Una lista de propiedades que es un diccionario; vacío si falta, no se lee o es otra cosa.
std::optional<Diccionario> leerDiccionarioDeArchivo(const std::string& ruta);
// A un temporal que luego sustituye al archivo; en XML, o en binario si algún texto lleva
// caracteres que XML no admite.
bool escribirDiccionarioAtomico(const std::string& ruta, const Diccionario& d);

// La excepción del conjunto de controles: una tarea que no se pudo lanzar.
class ExcepcionToolkit : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Lanza un programa con sus argumentos, la salida y los errores a /dev/null y la entrada
// heredada, y espera a que acabe; devuelve su estado de salida. Lanza ExcepcionToolkit si no se
// puede lanzar.
int ejecutarTarea(const std::string& ruta, const std::vector<std::string>& argumentos);

// Los procesos de un usuario, como los da el sistema: pid y nombre de orden (a lo sumo 16
// caracteres). Vacío si la consulta falla.
struct RegistroProceso {
  int pid;
  char comando[17];
};
std::optional<std::vector<RegistroProceso>> procesosDeUsuario(unsigned uid);
unsigned idUsuarioReal();
// 0 si la señal se mandó; -1 si no existe el proceso.
int mandarSenal(int pid, int senal);

// Abre la aplicación del paquete; true también si ya estaba abierta.
bool lanzarAplicacion(const std::string& ruta);
// Manda a la Papelera los archivos nombrados de una carpeta; true si todos fueron.
bool reciclar(const std::string& carpeta, const std::vector<std::string>& nombres);

// El número de versión del conjunto de controles (824 en 10.4, 949 en 10.5).
double versionToolkit();

}  // namespace plataforma
