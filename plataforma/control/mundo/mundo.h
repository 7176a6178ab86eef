// Los mandos del mundo simulado: crear el mundo, correr programas en él, avanzar el reloj
// virtual, inyectar lo que haría el usuario o el sistema, e inspeccionar todo lo ocurrido.
// Sólo lo usan las pruebas, las medidas y la sesión; los entregables no lo ven.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "mundo/registros.h"
#include "plataforma/eventos.h"

namespace sim {

class Mundo {
 public:
  using Entrada = int (*)(int argc, char** argv);

  // Sin carpeta temporal donde crear su raíz, lanza std::runtime_error con el porqué.
  explicit Mundo(Opciones opciones = {});
  ~Mundo();
  Mundo(const Mundo&) = delete;
  Mundo& operator=(const Mundo&) = delete;

  // Reloj virtual. Nada espera de verdad: avanzar dispara, en orden, todo lo que vence.
  double ahora() const;
  void avanzar(double segundos);
  void avanzarHasta(double tiempo);
  void asentar();                  // corre lo que vence ahora mismo
  std::uint64_t disparos() const;  // cuántas cosas de la agenda se han disparado
  // Cuándo vence lo primero de la agenda; nada si no hay nada agendado. Quien corre el mundo en
  // tiempo real duerme hasta entonces.
  std::optional<double> proximaFecha() const;
  // Se llama después de cada cosa que dispara la agenda, a la hora de esa cosa.
  void trasCadaPaso(std::function<void()> f);

  // Procesos. iniciar corre la entrada del programa en un proceso nuevo hasta que se queda
  // en su bucle (o termina) y devuelve su pid.
  int iniciar(const std::string& nombre, Entrada entrada);
  // Arranca el programa de esa ruta como lo haría quien lo abre a mano: el registrado para
  // ella o el módulo que hay en el disco. Devuelve su pid, o 0 si no arranca (el diario dice
  // por qué).
  int arrancar(const std::string& rutaEjecutable);
  // Un proceso sin programa cuyo bucle corre: para actuar desde las pruebas con los servicios.
  int crearProceso(const std::string& nombre);
  // Corre código en el contexto de un proceso (sus preferencias, su registro, su centro...).
  void en(int pid, const std::function<void()>& f);
  void senal(int pid, int numero);
  bool vivo(int pid) const;
  std::vector<int> pids(const std::string& nombre) const;

  // Acceso para dispositivos de ayuda: sin él no se crea ningún tap.
  void ponerAccesibilidad(bool si);
  // El sistema desactiva los taps y les manda el aviso (por tiempo o por el usuario).
  void desactivarTaps(TipoEvento aviso);
  std::vector<InfoTap> taps() const;
  // Los relojes válidos en el bucle de un proceso, en el orden en que se añadieron.
  std::vector<InfoReloj> relojes(int pid) const;

  // El ratón y el teclado del hardware. Cada evento entra por el principio de la cadena de taps
  // en la fecha dada. Son un solo dispositivo: el servidor de ventanas lleva, junto al cursor,
  // los botones pulsados y los modificadores, y al entrar cada evento le pone las banderas de los
  // modificadores pulsados en ese momento y, a un movimiento con un botón pulsado, el tipo de
  // arrastre de ese botón, como el sistema. Unas banderas dadas aquí son las de ese evento y
  // mandan sobre las pulsadas.
  using Banderas = std::optional<BanderasEvento>;
  // Un evento de cualquier tipo con cualquier campo (uno que baja o suelta un botón, o cambia los
  // modificadores, cuenta para lo pulsado); con ubicación, entra con ella en vez de tomar la del
  // cursor.
  void inyectar(double tiempo, TipoEvento tipo,
                std::initializer_list<std::pair<CampoEvento, std::int64_t>> campos = {},
                Banderas banderas = {});
  void inyectarEvento(double tiempo, TipoEvento tipo,
                      const std::vector<std::pair<CampoEvento, std::int64_t>>& campos,
                      Banderas banderas, std::optional<Punto> ubicacion);
  // Un botón que baja o sube, con el tipo de evento de su número; fuera de los botonesDelRaton,
  // nada.
  void inyectarBoton(double tiempo, int boton, bool abajo, Banderas banderas = {});
  // Los modificadores pulsados desde ahora (un evento de modificadores con ellos).
  void inyectarModificadores(double tiempo, BanderasEvento banderas);
  // Una muesca de rueda de ratón: dv y dh líneas (con su equivalente en coma fija y en píxeles),
  // no continua salvo que se diga.
  void inyectarRueda(double tiempo, std::int64_t dv, std::int64_t dh = 0, Banderas banderas = {},
                     bool continua = false);
  // Un desplazamiento continuo de un dispositivo preciso, en píxeles, con las líneas y la coma
  // fija que le corresponden.
  void inyectarRuedaEnPixeles(double tiempo, std::int64_t pv, std::int64_t ph,
                              Banderas banderas = {});
  // Movimiento del ratón: el sistema mueve el cursor lo que dice el hardware (sin salirse de
  // las pantallas) y el evento lleva esa posición y el delta; con un botón pulsado es un
  // arrastre suyo (del izquierdo si lo está, si no del derecho, si no del menor de los otros).
  void inyectarMovimiento(double tiempo, std::int64_t dx, std::int64_t dy);
  // Un arrastre de ese botón, esté pulsado o no.
  void inyectarArrastre(double tiempo, int boton, std::int64_t dx, std::int64_t dy);
  // Lo que el dispositivo tiene pulsado según lo que ya entró en la cadena: un bit por botón.
  std::uint32_t botonesPulsados() const;
  BanderasEvento modificadoresPulsados() const;
  // Las próximas n creaciones o copias de eventos pedidas por los programas fallan.
  void fallarCreaciones(int n);
  // Las pantallas en coordenadas globales; la primera es la principal.
  void ponerPantallas(std::vector<plataforma::Rect> pantallas);
  const std::vector<Salto>& saltos() const;
  Punto cursor() const;
  void moverCursor(Punto p);
  const std::vector<EventoVisto>& entregados() const;
  // Cada evento que llega a las aplicaciones, en el acto, se guarde o no (las gráficas en vivo).
  void alEntregar(std::function<void(const Entrega&)> f);
  double intervaloSupresion() const;
  // Segundos de reloj de verdad pasados dentro de las llamadas de los taps a eventos que
  // recorren la cadena; cero si el mundo no se creó con medirTaps.
  double tiempoEnTaps() const;

  // El Dock: con o sin su función de avisos, y lo que ha recibido.
  void ponerFuncionDock(bool existe);
  const std::vector<AvisoDock>& avisosDock() const;
  std::uint64_t busquedasDeFunciones() const;
  // Las aplicaciones que los programas pidieron abrir. Se abre una carpeta "*.app" que exista;
  // cualquier otra ruta responde el código de archivo no encontrado.
  const std::vector<AplicacionAbierta>& aplicacionesAbiertas() const;

  // El panel de abrir: lo que el usuario hará la próxima vez que se abra (una ruta, o cancelar
  // si no se da ninguna), tras tenerlo abierto esperaS; sin nada preparado, cancela en el acto.
  // Y lo que se le ha pedido. Mientras está abierto, el proceso que lo abrió está parado en él
  // (sus relojes y sus avisos esperan a que se cierre); el resto del mundo sigue.
  void prepararPanelAbrir(std::optional<std::string> ruta, double esperaS = 0);
  // Quien pregunta de verdad al usuario (una ventana): con ella, cada panel de abrir le pide la
  // respuesta en el acto (una ruta, o nada si cancela) en vez de tomar la preparada. Mientras
  // pregunta, el mundo puede seguir corriendo (avanzar): el proceso del panel sigue parado.
  using PreguntaPanelAbrir = sim::PreguntaPanelAbrir;
  void alAbrirPanel(PreguntaPanelAbrir f);
  const std::vector<PanelAbrirVisto>& panelesAbrir() const;

  // El sistema HID: si se puede abrir, qué responde al poner la aceleración, y lo puesto.
  void ponerHid(bool seAbre, int respuesta = 0);
  const std::vector<AceleracionPuesta>& aceleraciones() const;

  // Paquetes y programas. instalarPanelDesde copia tal cual a ~/Library/PreferencePanes un
  // paquete de panel ya hecho (el que deja la compilación): sus ejecutables son los módulos que se
  // cargan al arrancar el agente o al seleccionar el panel. Devuelve la ruta del paquete. Un
  // programa registrado para una ruta corre esa entrada en vez del archivo (launchd, el espacio
  // de trabajo), con el nombre de orden del archivo.
  std::string instalarPanelDesde(const std::filesystem::path& paquete);
  std::string rutaPanel() const;
  void registrarPrograma(const std::string& rutaEjecutable, Entrada entrada);
  void quitarPrograma(const std::string& rutaEjecutable);
  // El proceso carga un paquete: es el suyo para rutaPaqueteCargado.
  void cargarPaquete(int pid, const std::string& ruta);

  // launchd y /bin/launchctl: los trabajos cargados, y cada tarea lanzada por un programa.
  std::vector<Trabajo> trabajos() const;
  const std::vector<TareaVista>& tareas() const;
  // Cerrar la sesión termina los procesos del usuario y descarga sus trabajos; abrirla carga los
  // de ~/Library/LaunchAgents (sesión Aqua) y abre los ítems de inicio del loginwindow.
  void cerrarSesion();
  void iniciarSesion();

  // Procesos, señales, Papelera.
  void fallarListaProcesos(bool falla);
  // /bin/launchctl que no se puede lanzar, el espacio de trabajo que no abre aplicaciones y la
  // Papelera que no acepta nada: fallan a propósito mientras se diga.
  void fallarLaunchctl(bool falla);
  void fallarLanzamientos(bool falla);
  void fallarPapelera(bool falla);
  const std::vector<SenalVista>& senales() const;
  std::filesystem::path papelera() const;
  const std::vector<std::string>& aplicacionesLanzadas() const;

  // Registro del sistema y avisos publicados.
  std::vector<LineaRegistro> registro(int pid) const;
  const std::vector<LineaRegistro>& registroCompleto() const;
  const std::vector<AvisoVisto>& avisos() const;
  const std::vector<Anotacion>& diario() const;
  // Cada anotación del diario en cuanto ocurre, se guarde o no: la línea de tiempo en directo.
  void alAnotar(std::function<void(const Anotacion&)> f);
  // Olvida lo anotado hasta ahora (registro, avisos, eventos entregados, saltos del cursor, lo
  // recibido por el Dock, el HID y la apertura de aplicaciones, y el diario): para las medidas
  // largas, que si no crecerían sin fin.
  void olvidarAnotaciones();

  // Trabajo real de archivos del almacén de preferencias de un proceso.
  struct CuentasPreferencias {
    std::uint64_t lecturas, escrituras, apartados, limpiezas;
  };
  CuentasPreferencias cuentasPreferencias(int pid) const;
  // Cuántas veces un almacén de cualquier proceso ha escrito, borrado o apartado un archivo de
  // preferencias: quien los vigila sólo los lee cuando cambia.
  std::uint64_t cambiosEnPreferencias() const;

  // Archivos del mundo: una raíz temporal propia con la carpeta del usuario.
  std::filesystem::path raiz() const;
  std::filesystem::path home() const;
  std::filesystem::path carpetaPreferencias() const;
  std::string idHost() const;

 private:
  struct Estado;
  std::unique_ptr<Estado> estado_;
};

}  // namespace sim
