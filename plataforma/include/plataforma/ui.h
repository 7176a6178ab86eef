// El conjunto de vistas y controles que usa el panel: vistas con marco y etiqueta, controles
// con objetivo y acción, casillas, deslizadores, menús emergentes, botones y textos, una ventana
// con su primer respondedor, llamadas diferidas y temporizadores, y el panel de preferencias que
// el anfitrión carga. Coordenadas de Mac OS X: origen abajo a la izquierda, y hacia
// arriba.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plataforma/bucle.h"

namespace plataforma::ui {

// La base de todo lo que puede ser objetivo de una acción o remitente de ella.
class Objeto {
 public:
  Objeto() = default;
  Objeto(const Objeto&) = delete;
  Objeto& operator=(const Objeto&) = delete;
  virtual ~Objeto();
};

// Una acción: un método de un objeto con un argumento, el remitente (o nada).
using Selector = void (Objeto::*)(Objeto* remitente);
template <class T>
Selector selector(void (T::*metodo)(Objeto*)) {
  return static_cast<Selector>(metodo);
}
inline void enviar(Objeto* objetivo, Selector s, Objeto* arg) {
  if (objetivo != nullptr && s != nullptr) (objetivo->*s)(arg);
}

struct Marco {
  double x = 0, y = 0, ancho = 0, alto = 0;
  friend bool operator==(const Marco&, const Marco&) = default;
};

struct Color {
  double r = 0, g = 0, b = 0;
  friend bool operator==(const Color&, const Color&) = default;
};
inline constexpr Color colorNegro{0, 0, 0};
inline constexpr Color colorRojo{1, 0, 0};
inline constexpr Color colorGrisOscuro{1.0 / 3, 1.0 / 3, 1.0 / 3};

struct Fuente {
  double tamano = 13;
  bool negrita = false;
  friend bool operator==(const Fuente&, const Fuente&) = default;
};
inline Fuente fuenteSistema(double tamano) {
  return Fuente{tamano, false};
}
inline Fuente fuenteNegrita(double tamano) {
  return Fuente{tamano, true};
}

// Un evento de teclado tal como lo da el sistema de ventanas.
struct EventoTecla {
  std::uint32_t tipo = 10;                    // pulsación (10) o suelta (11)
  std::u16string caracteresSinModificadores;  // en UTF-16, como el sistema
  std::uint64_t banderas = 0;                 // modificadores, con los bits de los eventos
  std::uint16_t codigoTecla = 0;
};
inline constexpr std::uint32_t teclaAbajo = 10;

// Un evento de teclado pasado como objeto: el argumento de una acción.
class ObjetoTecla : public Objeto {
 public:
  explicit ObjetoTecla(EventoTecla e) : evento(std::move(e)) {}
  EventoTecla evento;
};

class Ventana;

class Vista : public Objeto {
 public:
  enum class Clase { vista, etiqueta, boton, deslizador, emergente };

  explicit Vista(Marco m) : marco_(m) {}
  virtual Clase clase() const { return Clase::vista; }

  const Marco& marco() const { return marco_; }
  void ponerMarco(Marco m) { marco_ = m; }
  bool oculta() const { return oculta_; }
  void ponerOculta(bool si) { oculta_ = si; }
  int etiqueta() const { return etiqueta_; }
  void ponerEtiqueta(int e) { etiqueta_ = e; }
  // El nombre con que se la encuentra desde fuera (accesibilidad, guiones, el espejo de la
  // ventana), como el identificador de una vista del sistema; vacío si no tiene.
  const std::string& identificador() const { return identificador_; }
  void ponerIdentificador(std::string id) { identificador_ = std::move(id); }

  // La vista pasa a ser de esta (que la posee) y se devuelve su dirección.
  template <class V>
  V* agregar(std::unique_ptr<V> v) {
    V* p = v.get();
    agregarSubvista(std::move(v));
    return p;
  }
  void agregarSubvista(std::unique_ptr<Vista> v);
  const std::vector<std::unique_ptr<Vista>>& subvistas() const { return subvistas_; }
  Vista* padre() const { return padre_; }
  Ventana* ventana() const;

  // Respondedores.
  virtual bool aceptaPrimerRespondedor() const { return false; }
  virtual bool dejarDeSerPrimerRespondedor() { return true; }
  virtual bool equivalenteDeTecla(const EventoTecla&) { return false; }
  virtual void pulsacionTecla(const EventoTecla&) {}

 private:
  friend class Ventana;
  Marco marco_;
  bool oculta_ = false;
  int etiqueta_ = 0;
  std::string identificador_;
  std::vector<std::unique_ptr<Vista>> subvistas_;
  Vista* padre_ = nullptr;
  Ventana* ventana_ = nullptr;  // sólo en la vista de contenido
};

class Control : public Vista {
 public:
  using Vista::Vista;
  bool habilitado() const { return habilitado_; }
  void ponerHabilitado(bool si) { habilitado_ = si; }
  void ponerObjetivo(Objeto* o) { objetivo_ = o; }
  void ponerAccion(Selector s) { accion_ = s; }
  Objeto* objetivo() const { return objetivo_; }
  Selector accion() const { return accion_; }
  const Fuente& fuente() const { return fuente_; }
  void ponerFuente(Fuente f) { fuente_ = f; }
  // Manda la acción al objetivo con este control de remitente.
  void enviarAccion() { enviar(objetivo_, accion_, this); }

 private:
  bool habilitado_ = true;
  Objeto* objetivo_ = nullptr;
  Selector accion_ = nullptr;
  Fuente fuente_{};
};

// Un campo de texto: aquí, siempre una etiqueta estática.
class CampoTexto : public Control {
 public:
  using Control::Control;
  Clase clase() const override { return Clase::etiqueta; }
  const std::string& texto() const { return texto_; }
  void ponerTexto(std::string t) { texto_ = std::move(t); }
  const Color& colorTexto() const { return color_; }
  void ponerColorTexto(Color c) { color_ = c; }
  bool conBisel() const { return bisel_; }
  bool editable() const { return editable_; }
  bool seleccionable() const { return seleccionable_; }
  bool dibujaFondo() const { return fondo_; }
  void ponerBisel(bool si) { bisel_ = si; }
  void ponerEditable(bool si) { editable_ = si; }
  void ponerSeleccionable(bool si) { seleccionable_ = si; }
  void ponerDibujaFondo(bool si) { fondo_ = si; }

 private:
  std::string texto_;
  Color color_ = colorNegro;
  bool bisel_ = true, editable_ = true, seleccionable_ = true, fondo_ = true;
};

class Boton : public Control {
 public:
  enum class Tipo { pulsador = 0, casilla = 3 };
  enum class Bisel { ninguno = 0, redondeado = 1 };
  enum class Tamano { normal = 0, pequeno = 1 };

  using Control::Control;
  Clase clase() const override { return Clase::boton; }
  const std::string& titulo() const { return titulo_; }
  void ponerTitulo(std::string t) { titulo_ = std::move(t); }
  Tipo tipo() const { return tipo_; }
  void ponerTipo(Tipo t) { tipo_ = t; }
  Bisel bisel() const { return bisel_; }
  void ponerBisel(Bisel b) { bisel_ = b; }
  Tamano tamanoControl() const { return tamano_; }
  void ponerTamanoControl(Tamano t) { tamano_ = t; }
  int estado() const { return estado_; }  // 0 apagada, 1 encendida
  void ponerEstado(int e) { estado_ = e ? 1 : 0; }
  // Lo que hace un clic: una casilla cambia de estado; luego se manda la acción.
  virtual void clic();
  void pulsacionTecla(const EventoTecla& e) override;

 private:
  std::string titulo_;
  Tipo tipo_ = Tipo::pulsador;
  Bisel bisel_ = Bisel::ninguno;
  Tamano tamano_ = Tamano::normal;
  int estado_ = 0;
};

class Deslizador : public Control {
 public:
  using Control::Control;
  Clase clase() const override { return Clase::deslizador; }
  double minimo() const { return minimo_; }
  double maximo() const { return maximo_; }
  void ponerMinimo(double x);
  void ponerMaximo(double x);
  double valor() const { return valor_; }
  // Fuera del intervalo se queda en el borde; fijarlo en código no manda la acción.
  void ponerValor(double x);
  bool continuo() const { return continuo_; }
  void ponerContinuo(bool si) { continuo_ = si; }

 private:
  double minimo_ = 0, maximo_ = 1, valor_ = 0;
  bool continuo_ = false;
};

class Emergente : public Control {
 public:
  struct Item {
    std::string titulo;
    int etiqueta = 0;
    bool separador = false;
  };

  Emergente(Marco m, bool desplegable) : Control(m), desplegable_(desplegable) {}
  Clase clase() const override { return Clase::emergente; }
  bool desplegable() const { return desplegable_; }

  void agregarItems(const std::vector<std::string>& titulos);
  void agregarItem(std::string titulo);
  void agregarSeparador();
  void ponerEtiquetaUltimo(int etiqueta);
  const std::vector<Item>& items() const { return items_; }

  int indiceSeleccionado() const { return seleccionado_; }  // -1 sin selección
  void seleccionarIndice(int i);
  // false (y sin cambiar la selección) si ningún item lleva esa etiqueta.
  bool seleccionarEtiqueta(int etiqueta);
  // La etiqueta del item seleccionado; 0 sin selección.
  int etiquetaSeleccionada() const;
  const Item* itemSeleccionado() const;

 private:
  std::vector<Item> items_;
  int seleccionado_ = -1;
  bool desplegable_;
};

class Ventana;

// Una alerta: mensaje, texto informativo y botones (el primero es el de por defecto; sus
// respuestas son 1000, 1001, 1002...). Se muestra como hoja sobre una ventana, que la guarda
// hasta que se responde; la respuesta llega luego al método de fin de su delegado.
class Alerta : public Objeto {
 public:
  using Fin = void (Objeto::*)(Alerta* alerta, int respuesta, void* contexto);
  static constexpr int primerBoton = 1000;

  void ponerMensaje(std::string t) { mensaje_ = std::move(t); }
  void ponerInformativo(std::string t) { informativo_ = std::move(t); }
  void agregarBoton(std::string titulo) { botones_.push_back(std::move(titulo)); }
  const std::string& mensaje() const { return mensaje_; }
  const std::string& informativo() const { return informativo_; }
  const std::vector<std::string>& botones() const { return botones_; }

  // La hoja vuelve en el acto; la alerta pasa a ser de la ventana hasta su respuesta.
  static Alerta* mostrarComoHoja(std::unique_ptr<Alerta> a, Ventana& v, Objeto* delegado, Fin fin,
                                 void* contexto);
  // Cierra la hoja con esa respuesta (la del usuario, o la que ponga el código) y llama al fin.
  void terminar(int respuesta);

 private:
  std::string mensaje_, informativo_;
  std::vector<std::string> botones_;
  Ventana* ventana_ = nullptr;
  Objeto* delegado_ = nullptr;
  Fin fin_ = nullptr;
  void* contexto_ = nullptr;
};

template <class T>
Alerta::Fin selectorFin(void (T::*metodo)(Alerta*, int, void*)) {
  return static_cast<Alerta::Fin>(metodo);
}

// Una ventana con su vista de contenido y su primer respondedor.
class Ventana : public Objeto {
 public:
  explicit Ventana(Vista* contenido);
  ~Ventana() override;
  Vista* contenido() const { return contenido_; }
  Vista* primerRespondedor() const { return primer_; }
  // Ninguno (nulo) vale; false si el actual no quiere dejarlo o el nuevo no lo acepta.
  bool hacerPrimerRespondedor(Vista* v);
  // Una pulsación de tecla: primero como equivalente de tecla por todas las vistas, luego a los
  // menús de la aplicación, y si nadie la toma, al primer respondedor.
  void mandarTecla(const EventoTecla& e);
  // Los menús de la aplicación anfitriona: responden si la tecla era uno de sus atajos.
  void ponerMenus(std::function<bool(const EventoTecla&)> menus) { menus_ = std::move(menus); }
  // La hoja abierta sobre la ventana, si hay una.
  Alerta* hoja() const { return hoja_.get(); }

 private:
  friend class Alerta;
  std::unique_ptr<Alerta> hoja_;
  Vista* contenido_;
  Vista* primer_ = nullptr;
  std::function<bool(const EventoTecla&)> menus_;
};

// Llamadas diferidas en el bucle principal, como las del sistema: se pueden cancelar por
// objetivo, selector y argumento.
void llamarDespues(Objeto* objetivo, Selector s, Objeto* arg, double retrasoS);
void cancelarLlamadas(Objeto* objetivo, Selector s, Objeto* arg);
// Todas las pendientes de un objetivo, sea cual sea su selector.
void cancelarLlamadas(Objeto* objetivo);

// Un temporizador que repite en el bucle principal y manda su selector con él de argumento.
class Temporizador : public Objeto {
 public:
  static std::unique_ptr<Temporizador> programar(double intervaloS, Objeto* objetivo, Selector s,
                                                 bool repite);
  ~Temporizador() override;
  void invalidar();
  bool valido() const;

 private:
  Temporizador() = default;
  static void alDisparar(Reloj* r, void* info);
  Reloj reloj_;
  Objeto* objetivo_ = nullptr;
  Selector selector_ = nullptr;
};

// El panel de abrir archivos, modal: ejecutarModal no vuelve hasta que el usuario elige o
// cancela; 1 si eligió.
class PanelAbrir : public Objeto {
 public:
  static constexpr int respuestaAceptar = 1;
  void ponerPuedeElegirCarpetas(bool si) { carpetas_ = si; }
  void ponerSeleccionMultiple(bool si) { multiple_ = si; }
  int ejecutarModal(const std::string& directorio, const std::string& archivo,
                    const std::vector<std::string>& tipos);
  // Las rutas completas elegidas.
  const std::vector<std::string>& nombres() const { return nombres_; }

 private:
  bool carpetas_ = true, multiple_ = false;
  std::vector<std::string> nombres_;
};

// El panel de preferencias: su anfitrión le pide una vez la vista principal y le avisa de que
// se ha seleccionado o se va a dejar.
class PanelPreferencias : public Objeto {
 public:
  enum class RespuestaSalida { cancelar = 0, ahora = 1, despues = 2 };

  Vista* mainView() const { return vista_.get(); }
  void setMainView(std::unique_ptr<Vista> v);
  Ventana* ventana() const { return ventana_.get(); }

  // Lo que llama el anfitrión.
  virtual Vista* loadMainView() = 0;
  virtual void mainViewDidLoad() {}
  virtual void didSelect() {}
  virtual RespuestaSalida shouldUnselect() { return RespuestaSalida::ahora; }
  // Tras "después", el panel responde aquí cuando su pregunta queda resuelta.
  void replyToShouldUnselect(bool salir);

  // Lo que el anfitrión escucha de esa respuesta; la olvida antes de cada pregunta.
  std::optional<bool> respuestaSalida() const { return respuesta_; }
  void olvidarRespuestaSalida() { respuesta_.reset(); }
  // La pregunta del anfitrión al dejar el panel, entera: olvida la respuesta anterior y pregunta;
  // sí o no si ya se sabe, vacío si el panel dijo "después" y aún no ha respondido.
  std::optional<bool> preguntarSiSePuedeDejar();

 private:
  std::unique_ptr<Vista> vista_;
  std::unique_ptr<Ventana> ventana_;
  std::optional<bool> respuesta_;
};

}  // namespace plataforma::ui
