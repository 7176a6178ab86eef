// La vista del panel, hecha en código: 595 × 800 puntos, origen abajo a la izquierda. Los
// controles salen de tablas (clase, marco, texto, ajustes, acción, campo) y de dos bucles para
// las filas que se repiten: las cinco de la curva y las cuatro de los botones.
#include <type_traits>

#include "agent/nombres.h"
#include "pane/palabras.h"
#include "pane/vadrilo_pane.h"

namespace panel {

using ui::Marco;
using ui::selector;

namespace {

// Dónde guardar el control recién hecho: un campo del panel, sea del tipo que sea.
using Guardar = void (*)(VadriloPane&, ui::Vista*);
// Makes one plain function per field, which is what lets tables hold them as Guardar pointers even
// though the fields have different types. The cast is unchecked, so a row's clase must build the
// type of its field: casilla or pulsador for a Boton, deslizador for a Deslizador.
template <auto campo>
void en(VadriloPane& p, ui::Vista* v) {
  using T = std::remove_pointer_t<std::remove_reference_t<decltype(p.*campo)>>;
  p.*campo = static_cast<T*>(v);
}

// hacer needs a case for each value. Without one it returns nullptr, and hacerFilas goes on to use
// that pointer for the font or the field.
enum class Clase { etiqueta, casilla, deslizador, emergenteModo, pulsador };

// El texto va el último: así la tabla se lee en columnas aunque haya textos largos.
struct Fila {
  Clase clase;
  Marco marco;
  // Null for controls the panel does not need to reach later, such as the fixed labels.
  Guardar campo;
  // hacer reads it for the mode menu and the push buttons; casilla and deslizador set accionCambio
  // on their own.
  ui::Selector accion;
  // Must not be null in a deslizador row, because hacer reads the limits through it without
  // checking.
  const vadrilo::Ajuste* rango;  // el del deslizador: el recorte del agente
  double fuente;                 // tamaño de la fuente del sistema, si se cambia (0: no)
  // Only looked at when fuente is above 0; a bold row therefore has to give a size too.
  bool negrita;
  const char* texto;
};

// Has to stay above the tables. Objects in one source file are initialised in the order they are
// defined, and arriba copies this selector into its rows.
const ui::Selector accionCambio = selector(&VadriloPane::cambio);

// El intervalo de un deslizador: el de la fila de su clave en la tabla de ajustes.
consteval const vadrilo::Ajuste* rangoDe(const char* clave) {
  // Being consteval, the key is looked up while compiling and the row keeps a pointer into the
  // settings table. Slider limits and the clamp in codigoMostrado thus come from the same kind of
  // row, with no second copy of the numbers to keep in step.
  return &vadrilo::ajuste(clave);
}

// Lo de arriba, en el orden de la vista: la rueda y el puntero.
// clang-format off
const Fila arriba[] = {
  // clase                 marco                campo                               acción        rango                                   fuente negrita texto
    {Clase::etiqueta,      {20, 760, 300, 20},  nullptr,                            nullptr,      nullptr,                                13,    true,   "Rueda"},
    {Clase::casilla,       {36, 732, 520, 20},  en<&VadriloPane::invertirV>,        accionCambio, nullptr,                                0,     false,  "Invertir el sentido vertical (como en los Mac actuales)"},
    {Clase::casilla,       {36, 708, 520, 20},  en<&VadriloPane::invertirH>,        accionCambio, nullptr,                                0,     false,  "Invertir el sentido horizontal"},
    {Clase::etiqueta,      {36, 676, 110, 20},  nullptr,                            nullptr,      nullptr,                                0,     false,  "Desplazamiento:"},
    {Clase::emergenteModo, {150, 672, 200, 26}, en<&VadriloPane::modo>,             accionCambio, nullptr,                                0,     false,  ""},
    {Clase::etiqueta,      {56, 642, 130, 20},  nullptr,                            nullptr,      nullptr,                                0,     false,  "Líneas por paso:"},
    {Clase::deslizador,    {190, 642, 280, 22}, en<&VadriloPane::lineas>,           accionCambio, rangoDe(vadrilo::claveLineasPorPaso),   0,     false,  ""},
    {Clase::etiqueta,      {480, 642, 90, 20},  en<&VadriloPane::txtLineas>,        nullptr,      nullptr,                                0,     false,  ""},
    {Clase::etiqueta,      {56, 614, 130, 20},  nullptr,                            nullptr,      nullptr,                                0,     false,  "Suave, distancia:"},
    {Clase::deslizador,    {190, 614, 280, 22}, en<&VadriloPane::pixeles>,          accionCambio, rangoDe(vadrilo::clavePixelesPorPaso),  0,     false,  ""},
    {Clase::etiqueta,      {480, 614, 90, 20},  en<&VadriloPane::txtPixeles>,       nullptr,      nullptr,                                0,     false,  ""},
    {Clase::etiqueta,      {56, 586, 130, 20},  nullptr,                            nullptr,      nullptr,                                0,     false,  "Suave, duración:"},
    {Clase::deslizador,    {190, 586, 280, 22}, en<&VadriloPane::duracion>,         accionCambio, rangoDe(vadrilo::claveDuracionSuaveMs), 0,     false,  ""},
    {Clase::etiqueta,      {480, 586, 90, 20},  en<&VadriloPane::txtDuracion>,      nullptr,      nullptr,                                0,     false,  ""},
    {Clase::etiqueta,      {20, 546, 300, 20},  nullptr,                            nullptr,      nullptr,                                13,    true,   "Puntero"},
    {Clase::casilla,       {36, 518, 540, 20},  en<&VadriloPane::controlarPuntero>, accionCambio, nullptr,                                0,     false,  "Ajustar el puntero desde aquí (si no, manda el panel Teclado y ratón)"},
    {Clase::etiqueta,      {56, 488, 130, 20},  nullptr,                            nullptr,      nullptr,                                0,     false,  "Velocidad:"},
    {Clase::deslizador,    {190, 488, 280, 22}, en<&VadriloPane::velocidad>,        accionCambio, rangoDe(vadrilo::claveVelocidad),       0,     false,  ""},
    {Clase::etiqueta,      {480, 488, 100, 20}, en<&VadriloPane::txtVelocidad>,     nullptr,      nullptr,                                0,     false,  ""},
    {Clase::casilla,       {186, 462, 360, 20}, en<&VadriloPane::sinAceleracion>,   accionCambio, nullptr,                                0,     false,  "Sin aceleración (movimiento lineal)"},
    {Clase::casilla,       {36, 432, 540, 20},  en<&VadriloPane::curva>,            accionCambio, nullptr,                                0,     false,  "Curva propia (sustituye a la velocidad y la aceleración del sistema)"},
};
// clang-format on

struct FilaCurva {
  const char* texto;
  const vadrilo::Ajuste* rango;
  // deslizador stores the slider and valor the label at its right, whose text refrescarTextos
  // rewrites.
  Guardar deslizador, valor;
};

// Los intervalos son los recortes que aplica el agente a las mismas preferencias.
// clang-format off
const FilaCurva filasCurva[] = {
    {"Sensibilidad:", rangoDe(vadrilo::claveCurvaSensibilidad), en<&VadriloPane::cSens>,   en<&VadriloPane::tSens>},
    {"Aceleración:",  rangoDe(vadrilo::claveCurvaAceleracion),  en<&VadriloPane::cAcel>,   en<&VadriloPane::tAcel>},
    {"Umbral:",       rangoDe(vadrilo::claveCurvaUmbral),       en<&VadriloPane::cUmbral>, en<&VadriloPane::tUmbral>},
    {"Exponente:",    rangoDe(vadrilo::claveCurvaExponente),    en<&VadriloPane::cExp>,    en<&VadriloPane::tExp>},
    {"Tope:",         rangoDe(vadrilo::claveCurvaTope),         en<&VadriloPane::cTope>,   en<&VadriloPane::tTope>},
};
// clang-format on

const char* const textoEmergencia =
    "Sin ratón: ⌃ Ctrl + ⌥ Opción + ⌘ Cmd + ⇧ Mayúsculas a la vez quitan la curva y el control "
    "del puntero.";

// El pie: el atajo de emergencia, restablecer, el aviso de la prueba, guardar, el estado del
// agente y desinstalar.
// clang-format off
const Fila abajo[] = {
  // clase            marco               campo                             acción                                  rango    fuente negrita texto
    {Clase::etiqueta, {20, 84, 420, 30},  nullptr,                          nullptr,                                nullptr, 11,    false,  textoEmergencia},
    {Clase::pulsador, {440, 84, 145, 30}, en<&VadriloPane::restablecerBtn>, selector(&VadriloPane::restablecer),    nullptr, 0,     false,  "Restablecer puntero"},
    {Clase::etiqueta, {20, 40, 420, 34},  en<&VadriloPane::aviso>,          nullptr,                                nullptr, 0,     false,  ""},
    {Clase::pulsador, {440, 40, 145, 30}, en<&VadriloPane::guardarBtn>,     selector(&VadriloPane::guardarCambios), nullptr, 0,     false,  "Guardar"},
    {Clase::etiqueta, {20, 8, 450, 20},   en<&VadriloPane::estado>,         nullptr,                                nullptr, 11,    false,  ""},
    {Clase::pulsador, {475, 4, 110, 26},  nullptr,                          selector(&VadriloPane::desinstalar),    nullptr, 11,    false,  "Desinstalar…"},
};
// clang-format on

// Títulos de las acciones por código, y su orden en el menú.
const char* const titulosAccion[] = {"Normal",
                                     "Clic izquierdo",
                                     "Clic derecho",
                                     "Clic central",
                                     "Atrás (Cmd-←)",
                                     "Adelante (Cmd-→)",
                                     "Exposé: todas las ventanas",
                                     "Exposé: ventanas de la aplicación",
                                     "Mostrar el escritorio",
                                     "Dashboard",
                                     "Atajo de teclado",
                                     "Abrir una aplicación",
                                     "Doble clic"};
// titulosAccion is indexed by action code, so a new code needs its title at that same position.
// The check covers the number of titles, not their order: two swapped titles would still compile.
static_assert(std::size(titulosAccion) == vadrilo::accionDobleClic + 1, "un título por código");
// Not a valid index into titulosAccion, so menuAcciones has to test for it before looking up a
// title.
constexpr int separador = -1;
// clang-format off
const int orden[] = {
    vadrilo::accionNormal,
    separador,
    vadrilo::accionClicIzquierdo, vadrilo::accionClicDerecho, vadrilo::accionClicCentral,
    vadrilo::accionDobleClic,
    separador,
    vadrilo::accionAtras, vadrilo::accionAdelante,
    separador,
    vadrilo::accionExpose, vadrilo::accionExposeApp, vadrilo::accionEscritorio,
    vadrilo::accionDashboard,
    separador,
    vadrilo::accionAtajo, vadrilo::accionAbrirApp,
};
// clang-format on
const char* const titulosFila[] = {"", "Derecho:", "Central (rueda):", "Botón 4:", "Botón 5:"};

}  // namespace

// The view keeps the label and the caller gets a plain pointer, valid while the view owns it. The
// main view must already be set, as for casilla and deslizador. It serves for fixed texts and also
// for the values that are rewritten later.
ui::CampoTexto* VadriloPane::etiqueta(const std::string& texto, Marco marco) {
  auto e = std::make_unique<ui::CampoTexto>(marco);
  e->ponerTexto(texto);
  e->ponerBisel(false);
  e->ponerEditable(false);
  e->ponerSeleccionable(false);
  e->ponerDibujaFondo(false);
  return mainView()->agregar(std::move(e));
}

// The action is always cambio, which reads all the controls again, so a checkbox needs no handler
// of its own.
ui::Boton* VadriloPane::casilla(const std::string& titulo, Marco marco) {
  auto b = std::make_unique<ui::Boton>(marco);
  b->ponerTipo(ui::Boton::Tipo::casilla);
  b->ponerTitulo(titulo);
  b->ponerObjetivo(this);
  b->ponerAccion(accionCambio);
  return mainView()->agregar(std::move(b));
}

// Only the limits are set here. The value arrives later from cargarValores, and the limits must be
// in place by then because the slider clamps what it is given.
ui::Deslizador* VadriloPane::deslizador(Marco marco, double minimo, double maximo) {
  auto d = std::make_unique<ui::Deslizador>(marco);
  d->ponerMinimo(minimo);
  d->ponerMaximo(maximo);
  // Each step of a drag runs cambio, so the text beside the slider follows it, while the notice to
  // the agent waits for a pause.
  d->ponerContinuo(true);  // manda la acción mientras se arrastra
  d->ponerObjetivo(this);
  d->ponerAccion(accionCambio);
  return mainView()->agregar(std::move(d));
}

namespace {

ui::Vista* hacer(VadriloPane& p, const Fila& f) {
  switch (f.clase) {
    case Clase::etiqueta:
      return p.etiqueta(enSistema(f.texto), f.marco);
    case Clase::casilla:
      return p.casilla(enSistema(f.texto), f.marco);
    case Clase::deslizador:
      return p.deslizador(f.marco, f.rango->minimo, f.rango->maximo);
    case Clase::emergenteModo: {
      // Sin etiquetas: el índice del item es el modo de la rueda.
      auto m = std::make_unique<ui::Emergente>(f.marco, false);
      // The order is part of the stored data: cambio saves the index, and refrescarTextos compares
      // it with modoLineas and modoSuave. Moving or inserting an item would change the meaning of
      // modes already saved.
      m->agregarItems({"Del sistema", "Por líneas", "Suave"});
      m->ponerObjetivo(&p);
      m->ponerAccion(f.accion);
      return p.mainView()->agregar(std::move(m));
    }
    case Clase::pulsador: {
      auto b = std::make_unique<ui::Boton>(f.marco);
      b->ponerBisel(ui::Boton::Bisel::redondeado);
      b->ponerTitulo(enSistema(f.texto));
      b->ponerObjetivo(&p);
      b->ponerAccion(f.accion);
      return p.mainView()->agregar(std::move(b));
    }
  }
  return nullptr;
}

// Rows become subviews in table order, and ajustarPie and nombrarControles rely on that to find
// the last one.
void hacerFilas(VadriloPane& p, const Fila* filas, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const Fila& f = filas[i];
    ui::Vista* v = hacer(p, f);
    if (f.fuente > 0) {
      // Only a Control has a font, so a row with a size must build one; the cast does not check
      // it.
      static_cast<ui::Control*>(v)->ponerFuente(f.negrita ? ui::fuenteNegrita(f.fuente)
                                                          : ui::fuenteSistema(f.fuente));
    }
    if (f.campo != nullptr) f.campo(p, v);
  }
}

// The bound must match the rows of filasCurva. These rows set no font and go straight to the
// panel's own methods, with the same columns as the sliders of the upper table.
void hacerCurva(VadriloPane& p) {
  for (int k = 0; k < 5; ++k) {
    const FilaCurva& f = filasCurva[k];
    // The origin is at the bottom, so y goes down by 26 per row: 406, 380, 354, 328 and 302.
    double y = 406 - 26 * k;
    p.etiqueta(f.texto, {56, y, 130, 20});
    f.deslizador(p, p.deslizador({190, y, 280, 22}, f.rango->minimo, f.rango->maximo));
    f.valor(p, p.etiqueta("", {480, y, 110, 20}));
  }
}

// The menu is returned still owned by the caller, which hands it to the view. The item labels are
// action codes, and those are what cargarValores selects and cambio stores.
std::unique_ptr<ui::Emergente> menuAcciones(VadriloPane& p, int n, Marco marco) {
  auto m = std::make_unique<ui::Emergente>(marco, false);
  for (int c : orden) {
    if (c == separador) {
      m->agregarSeparador();
    } else {
      m->agregarItem(enSistema(titulosAccion[c]));
      // Applies to the last item added, so it must follow its agregarItem directly, before any
      // separator or other item.
      m->ponerEtiquetaUltimo(c);
    }
  }
  m->ponerEtiqueta(n);
  m->ponerObjetivo(&p);
  m->ponerAccion(accionCambio);
  return m;
}

// A template because the recorder and the ordinary button share look and numbering. The label n is
// how atajoGrabado and elegir know which mouse button they are storing for; atajoGrabado takes 0
// as no recorder, so numbering starts at 1.
template <class B>
std::unique_ptr<B> botonDeFila(int n, Marco marco, const char* titulo) {
  auto b = std::make_unique<B>(marco);
  b->ponerBisel(ui::Boton::Bisel::redondeado);
  b->ponerTitulo(titulo);
  b->ponerEtiqueta(n);
  return b;
}

void hacerBotones(VadriloPane& p) {
  for (int n = 1; n <= 4; ++n) {
    // Baselines 232, 200, 168 and 136. The menu and the buttons are taller than the labels, so
    // they start 4 points lower to look level with them: 228 in the first row.
    double yl = 232 - 32 * (n - 1), yp = yl - 4;
    p.etiqueta(titulosFila[n], {36, yl, 110, 20});
    p.accion[n] = p.mainView()->agregar(menuAcciones(p, n, {150, yp, 230, 26}));
    auto g = botonDeFila<VDRGrabador>(n, {386, yp, 120, 28}, "Grabar atajo");
    // The recorder reports to atajoGrabado, which finds the row through the window's first
    // responder and not through the argument, since that argument is the key event.
    g->prepararCon(&p, selector(&VadriloPane::atajoGrabado));
    p.grabador[n] = p.mainView()->agregar(std::move(g));
    // El mismo marco que el grabador: sólo uno de los dos se ve a la vez.
    auto e = botonDeFila<ui::Boton>(n, {386, yp, 120, 28}, "Elegir…");
    e->ponerObjetivo(&p);
    e->ponerAccion(selector(&VadriloPane::elegir));
    // Nothing is hidden here: refrescarFila shows the recorder, this button or neither, according
    // to the action chosen.
    p.elegirApp[n] = p.mainView()->agregar(std::move(e));
    p.detalle[n] = p.etiqueta("", {508, yl, 85, 20});
    p.detalle[n]->ponerFuente(ui::fuenteSistema(11));
  }
}

// Lo que el pie no dice en su tabla: el aviso rojo y oculto, "Guardar" apagado, y el botón de
// desinstalar en tamaño pequeño.
void ajustarPie(VadriloPane& p) {
  p.aviso->ponerColorTexto(ui::colorRojo);
  p.aviso->ponerOculta(true);
  p.guardarBtn->ponerHabilitado(false);
  // The uninstall button has no field, so it is found as the last subview. It must remain the last
  // row of abajo, and nothing may be added to the view before this call.
  auto* desinstalar = static_cast<ui::Boton*>(p.mainView()->subvistas().back().get());
  desinstalar->ponerTamanoControl(ui::Boton::Tamano::pequeno);
}

// Cada control con campo lleva su nombre de identificador, para encontrarlo desde fuera.
void nombrarControles(VadriloPane& p) {
  // Found by position, as in ajustarPie, so this too has to run before any other view is added.
  auto* desinstalar = p.mainView()->subvistas().back().get();
  const std::pair<const char*, ui::Vista*> campos[] = {
      {"invertirV", p.invertirV},
      {"invertirH", p.invertirH},
      {"modo", p.modo},
      {"lineas", p.lineas},
      {"txtLineas", p.txtLineas},
      {"pixeles", p.pixeles},
      {"txtPixeles", p.txtPixeles},
      {"duracion", p.duracion},
      {"txtDuracion", p.txtDuracion},
      {"controlarPuntero", p.controlarPuntero},
      {"velocidad", p.velocidad},
      {"txtVelocidad", p.txtVelocidad},
      {"sinAceleracion", p.sinAceleracion},
      {"curva", p.curva},
      {"cSens", p.cSens},
      {"tSens", p.tSens},
      {"cAcel", p.cAcel},
      {"tAcel", p.tAcel},
      {"cUmbral", p.cUmbral},
      {"tUmbral", p.tUmbral},
      {"cExp", p.cExp},
      {"tExp", p.tExp},
      {"cTope", p.cTope},
      {"tTope", p.tTope},
      {"restablecerBtn", p.restablecerBtn},
      {"aviso", p.aviso},
      {"guardarBtn", p.guardarBtn},
      {"estado", p.estado},
      {"desinstalarBtn", desinstalar},
  };
  // Goes through each pointer without checking it, so every field listed must have been filled by
  // the tables or by hacerCurva.
  for (const auto& [nombre, vista] : campos) vista->ponerIdentificador(nombre);
  // Starts at 1 because entry 0 of the arrays stays null. The names run from accion1 to accion4,
  // and likewise for the other three.
  for (int n = 1; n <= 4; ++n) {
    const std::string fila = std::to_string(n);
    p.accion[n]->ponerIdentificador("accion" + fila);
    p.grabador[n]->ponerIdentificador("grabador" + fila);
    p.elegirApp[n]->ponerIdentificador("elegirApp" + fila);
    p.detalle[n]->ponerIdentificador("detalle" + fila);
  }
}

}  // namespace

// The order matters: the container first, since the helpers add to mainView(); abajo after
// everything else, so that the uninstall button ends up last; then the two steps that look for it
// there.
ui::Vista* VadriloPane::loadMainView() {
  setMainView(std::make_unique<ui::Vista>(Marco{0, 0, 595, 800}));
  hacerFilas(*this, arriba, std::size(arriba));
  hacerCurva(*this);
  etiqueta("Botones", {20, 262, 300, 20})->ponerFuente(ui::fuenteNegrita(13));
  hacerBotones(*this);
  hacerFilas(*this, abajo, std::size(abajo));
  ajustarPie(*this);
  nombrarControles(*this);
  estado->ponerColorTexto(ui::colorGrisOscuro);
  // Called only when all the controls exist and their fields are set, so whatever it does can
  // count on them.
  mainViewDidLoad();
  return mainView();
}

}  // namespace panel
