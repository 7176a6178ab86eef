// La prueba del puntero en el panel: los cambios del puntero valen en el acto, pero hay que
// confirmarlos con "Guardar" (con el ratón) antes de 16 s o se deshacen. El agente lleva su
// propia prueba de 15 s y avisa con ".deshecho"; el panel deshace por sí mismo sólo si no hay
// agente.
//
//   estado     cuenta   trasDeshacer pendiente  aviso                      "Guardar"
//   sin prueba nula     no                      oculto                     apagado
//   contando   reloj    no                      "…se deshacen en N s."     encendido
//   deshaciendo nula    sí (1 s)                "Deshaciendo…"             encendido
//   (preguntando: la hoja de guardar o descartar abierta encima de contar)
#include <algorithm>
#include <cstdio>

#include "agent/nombres.h"
#include "pane/palabras.h"
#include "pane/vadrilo_pane.h"
#include "plataforma/avisos.h"
#include "plataforma/preferencias.h"

namespace panel {

using plataforma::Valor;

namespace {

// Las nueve claves del puntero, en su orden: las de la tabla de ajustes.
using vadrilo::clavesPuntero;

// Lo que vale una clave sin valor guardado: lo que el panel y el agente toman por defecto.
Valor porDefecto(const std::string& clave) {
  const vadrilo::Ajuste* f = vadrilo::buscarAjuste(clave);
  if (f != nullptr && f->tipo == vadrilo::Tipo::real) return Valor::real(f->porDefecto);
  return Valor::booleano(f != nullptr && f->porDefecto != 0);
}

constexpr int inicioCuentaS = 16;
constexpr double ticS = 1.0;
constexpr double esperaDeshacerS = 1.0;
constexpr int respuestaDescartar = ui::Alerta::primerBoton;
constexpr int respuestaGuardar = ui::Alerta::primerBoton + 1;

ui::Selector selTrasDeshacer() {
  return ui::selector(&VadriloPane::trasDeshacer);
}

void alDeshecho(plataforma::CentroAvisos&, void* yo, std::string_view, const std::string*) {
  static_cast<VadriloPane*>(yo)->deshecho();
}

void publicar(const char* sufijo) {
  plataforma::centroDistribuido().publicar(vadrilo::nombreAviso(sufijo));
}

}  // namespace

// Se comparan los valores en vigor: una clave ausente vale su defecto. Si no, escribir por
// primera vez los ajustes (cualquier cambio en un panel recién instalado) pondría a prueba un
// puntero que nadie ha tocado. La foto guarda igual la ausencia, para restaurarla tal cual.
bool mismaFoto(const FotoPuntero& a, const FotoPuntero& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
    if (x.first != y.first) return false;
    Valor vx = x.second.value_or(porDefecto(x.first));
    Valor vy = y.second.value_or(porDefecto(y.first));
    return plataforma::igualesComoPropiedades(vx, vy);
  });
}

// Nada pendiente puede llamar a un panel que ya no existe. Una desinstalación confirmada no
// se queda a medias porque el anfitrión suelte el panel: se acaba ya (el ".confirmar" que
// devuelve el puntero salió en el turno de la confirmación, antes que esto).
VadriloPane::~VadriloPane() {
  if (desinstalacion == Desinstalacion::pendiente) acabarDesinstalacion();
  if (cuenta) cuenta->invalidar();
  ui::cancelarLlamadas(this);
  plataforma::centroDistribuido().dejarDeObservar(this);
}

void VadriloPane::mainViewDidLoad() {
  cargarValores();
  fotoGuardada();
  observarPong();
  plataforma::centroDistribuido().observar(this, alDeshecho,
                                           vadrilo::nombreAviso(vadrilo::sufijoDeshecho));
}

FotoPuntero VadriloPane::punteroEnPrefs() {
  // El agente escribe estas claves al deshacer: se leen del disco.
  plataforma::sincronizarApp(vadrilo::dominioApp);
  FotoPuntero f;
  for (const char* k : clavesPuntero) f.emplace(k, valor(k));
  return f;
}

void VadriloPane::fotoGuardada() {
  guardado = punteroEnPrefs();
}

bool VadriloPane::hayCambiosSinGuardar() {
  return guardado.has_value() && !mismaFoto(punteroEnPrefs(), *guardado);
}

void VadriloPane::empezarPrueba() {
  quedan = inicioCuentaS;
  aviso->ponerOculta(false);
  guardarBtn->ponerHabilitado(true);
  if (cuenta) cuenta->invalidar();
  cuenta = ui::Temporizador::programar(ticS, this, ui::selector(&VadriloPane::tic), true);
  tic(nullptr);  // el 15 se ve en el acto
}

void VadriloPane::tic(ui::Objeto*) {
  if (--quedan > 0) {
    char texto[160];
    std::snprintf(
        texto, sizeof texto,
        "Cambios del puntero a prueba: pulsa «Guardar» con el ratón o se deshacen en %d s.",
        quedan);
    aviso->ponerTexto(texto);
    return;
  }
  if (cuenta) cuenta->invalidar();
  cuenta.reset();
  aviso->ponerTexto("Deshaciendo los cambios del puntero…");
  // Una hoja no para la cuenta: se cierra sola como "Descartar".
  if (hoja != nullptr) hoja->terminar(respuestaDescartar);
  ui::llamarDespues(this, selTrasDeshacer(), nullptr, esperaDeshacerS);
}

void VadriloPane::ocultarPrueba() {
  if (cuenta) cuenta->invalidar();
  cuenta.reset();
  ui::cancelarLlamadas(this, selTrasDeshacer(), nullptr);
  aviso->ponerOculta(true);
  guardarBtn->ponerHabilitado(false);
}

void VadriloPane::trasDeshacer(ui::Objeto*) {
  if (!hayCambiosSinGuardar()) {
    cargarValores();
    ocultarPrueba();
  } else if (agenteEnMarcha()) {
    // El agente manda: lo guardado ahora es lo que vale.
    fotoGuardada();
    cargarValores();
    ocultarPrueba();
  } else {
    volverALoGuardado();
  }
  estado->ponerTexto("Cambios del puntero deshechos.");
}

void VadriloPane::volverALoGuardado() {
  for (const char* k : clavesPuntero) {
    // Una clave sin valor en la foto se quita otra vez.
    std::optional<Valor> v;
    if (guardado) {
      if (auto it = guardado->find(k); it != guardado->end()) v = it->second;
    }
    guardar(k, v);
  }
  plataforma::sincronizarApp(vadrilo::dominioApp);
  auto s = ui::selector(&VadriloPane::avisar);
  ui::cancelarLlamadas(this, s, nullptr);
  avisar();
  cargarValores();
  ocultarPrueba();
}

void VadriloPane::guardarCambios(ui::Objeto*) {
  if (hoja != nullptr) return;  // la hoja decide con sus botones
  cambio(this);
  publicar(vadrilo::sufijoConfirmar);
  fotoGuardada();
  ocultarPrueba();
  estado->ponerTexto("Cambios del puntero guardados.");
}

void VadriloPane::restablecer(ui::Objeto*) {
  controlarPuntero->ponerEstado(0);
  curva->ponerEstado(0);
  cambio(nullptr);
  guardarCambios(this);
  estado->ponerTexto(enSistema("Puntero restablecido: manda otra vez el panel Teclado y ratón."));
}

void VadriloPane::deshecho() {
  // Lo que el agente acaba de escribir sólo se ve tras sincronizar: sin esto los controles
  // enseñarían los valores deshechos que aún tiene la copia del panel.
  plataforma::sincronizarApp(vadrilo::dominioApp);
  cargarValores();
  fotoGuardada();
  ocultarPrueba();
  estado->ponerTexto("Se han deshecho los cambios del puntero.");
}

VadriloPane::RespuestaSalida VadriloPane::shouldUnselect() {
  if (!cuenta || !hayCambiosSinGuardar()) return RespuestaSalida::ahora;
  // La pregunta ya está en pantalla: su respuesta contestará también a esta petición.
  if (hoja != nullptr) return RespuestaSalida::despues;
  // Otra hoja ocupa la ventana y la pregunta no cabe: sin respuesta que dar después, se
  // contesta ya, y lo prudente es quedarse.
  if (ventana()->hoja() != nullptr) return RespuestaSalida::cancelar;
  auto a = std::make_unique<ui::Alerta>();
  a->ponerMensaje("¿Guardar los cambios del puntero?");
  a->ponerInformativo("Si no los guardas, se vuelve a los ajustes anteriores.");
  a->agregarBoton("Descartar");
  a->agregarBoton("Guardar");
  hoja = ui::Alerta::mostrarComoHoja(std::move(a), *ventana(), this,
                                     ui::selectorFin(&VadriloPane::alertaFin), nullptr);
  return RespuestaSalida::despues;
}

void VadriloPane::alertaFin(ui::Alerta*, int respuesta, void*) {
  hoja = nullptr;
  if (respuesta == respuestaGuardar) {
    guardarCambios(nullptr);
  } else {
    volverALoGuardado();
  }
  replyToShouldUnselect(true);
}

}  // namespace panel
