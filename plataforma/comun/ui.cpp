// El modelo de vistas y controles, sin dibujar nada: lo que el panel necesita del conjunto de
// controles de Mac OS X, con su comportamiento donde el panel depende de él. Los temporizadores y
// las llamadas diferidas van sobre los relojes del bucle (la lista de las diferidas la da cada
// plataforma); el panel de abrir es de cada plataforma.
#include "plataforma/ui.h"

#include <algorithm>
#include <cmath>

#include "plataforma_propia.h"

namespace plataforma::ui {

Objeto::~Objeto() = default;

void Vista::agregarSubvista(std::unique_ptr<Vista> v) {
  v->padre_ = this;
  subvistas_.push_back(std::move(v));
}

Ventana* Vista::ventana() const {
  const Vista* v = this;
  while (v->padre_ != nullptr) v = v->padre_;
  return v->ventana_;
}

// Lo heredado de un botón con el foco: la barra espaciadora es un clic.
void Boton::pulsacionTecla(const EventoTecla& e) {
  if (e.tipo == teclaAbajo && e.caracteresSinModificadores == u" ") clic();
}

void Boton::clic() {
  if (!habilitado()) return;
  if (tipo_ == Tipo::casilla) estado_ = estado_ ? 0 : 1;
  enviarAccion();
}

void Deslizador::ponerMinimo(double x) {
  minimo_ = x;
  ponerValor(valor_);
}

void Deslizador::ponerMaximo(double x) {
  maximo_ = x;
  ponerValor(valor_);
}

void Deslizador::ponerValor(double x) {
  if (std::isnan(x)) x = minimo_;  // un NaN no es ninguna posición del mando
  valor_ = std::clamp(x, minimo_, std::max(minimo_, maximo_));
}

void Emergente::agregarItems(const std::vector<std::string>& titulos) {
  for (const auto& t : titulos) agregarItem(t);
}

void Emergente::agregarItem(std::string titulo) {
  items_.push_back(Item{std::move(titulo), 0, false});
  // Un menú emergente sin selección toma el primer item que recibe.
  if (seleccionado_ < 0) seleccionado_ = static_cast<int>(items_.size()) - 1;
}

void Emergente::agregarSeparador() {
  items_.push_back(Item{"", 0, true});
}

void Emergente::ponerEtiquetaUltimo(int etiqueta) {
  if (!items_.empty()) items_.back().etiqueta = etiqueta;
}

void Emergente::seleccionarIndice(int i) {
  if (i < 0 || i >= static_cast<int>(items_.size()) || items_[i].separador) {
    seleccionado_ = -1;
    return;
  }
  seleccionado_ = i;
}

bool Emergente::seleccionarEtiqueta(int etiqueta) {
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (!items_[i].separador && items_[i].etiqueta == etiqueta) {
      seleccionado_ = static_cast<int>(i);
      return true;
    }
  }
  return false;
}

int Emergente::etiquetaSeleccionada() const {
  const Item* it = itemSeleccionado();
  return it != nullptr ? it->etiqueta : 0;
}

const Emergente::Item* Emergente::itemSeleccionado() const {
  if (seleccionado_ < 0 || seleccionado_ >= static_cast<int>(items_.size())) return nullptr;
  return &items_[seleccionado_];
}

Ventana::Ventana(Vista* contenido) : contenido_(contenido) {
  if (contenido_ != nullptr) contenido_->ventana_ = this;
}

Ventana::~Ventana() {
  if (contenido_ != nullptr) contenido_->ventana_ = nullptr;
}

bool Ventana::hacerPrimerRespondedor(Vista* v) {
  if (v == primer_) return true;
  if (v != nullptr && !v->aceptaPrimerRespondedor()) return false;
  if (primer_ != nullptr) {
    // Se quita antes de preguntarle: lo que haga al dejarlo ve la ventana sin él.
    Vista* anterior = primer_;
    primer_ = nullptr;
    if (!anterior->dejarDeSerPrimerRespondedor()) {
      primer_ = anterior;
      return false;
    }
  }
  primer_ = v;
  return true;
}

namespace {
bool ofrecerEquivalente(Vista& v, const EventoTecla& e) {
  if (v.oculta()) return false;
  for (const auto& sub : v.subvistas()) {
    if (ofrecerEquivalente(*sub, e)) return true;
  }
  return v.equivalenteDeTecla(e);
}
}  // namespace

void Ventana::mandarTecla(const EventoTecla& e) {
  if (e.tipo == teclaAbajo && contenido_ != nullptr && ofrecerEquivalente(*contenido_, e)) return;
  if (e.tipo == teclaAbajo && menus_ && menus_(e)) return;
  if (primer_ != nullptr) primer_->pulsacionTecla(e);
}

Alerta* Alerta::mostrarComoHoja(std::unique_ptr<Alerta> a, Ventana& v, Objeto* delegado, Fin fin,
                                void* contexto) {
  // Una ventana lleva una sola hoja: la que hubiera se queda (el sistema no abre otra encima).
  if (v.hoja_) return nullptr;
  a->ventana_ = &v;
  a->delegado_ = delegado;
  a->fin_ = fin;
  a->contexto_ = contexto;
  v.hoja_ = std::move(a);
  return v.hoja_.get();
}

void Alerta::terminar(int respuesta) {
  if (ventana_ == nullptr || ventana_->hoja_.get() != this) return;
  // La ventana la suelta al acabar: el fin aún la ve, luego se va.
  std::unique_ptr<Alerta> yo = std::move(ventana_->hoja_);
  ventana_ = nullptr;
  if (delegado_ != nullptr && fin_ != nullptr) (delegado_->*fin_)(this, respuesta, contexto_);
}

void PanelPreferencias::setMainView(std::unique_ptr<Vista> v) {
  vista_ = std::move(v);
  ventana_ = std::make_unique<Ventana>(vista_.get());
}

void PanelPreferencias::replyToShouldUnselect(bool salir) {
  respuesta_ = salir;
}

std::optional<bool> PanelPreferencias::preguntarSiSePuedeDejar() {
  olvidarRespuestaSalida();
  switch (shouldUnselect()) {
    case RespuestaSalida::ahora:
      return true;
    case RespuestaSalida::cancelar:
      return false;
    case RespuestaSalida::despues:
      break;
  }
  return respuestaSalida();
}

// Llamadas diferidas: un reloj de una vez por llamada, anotado en el proceso para poder
// cancelarlo.
namespace {

using interno::Diferida;
using interno::Diferidas;

Diferidas& diferidas() {
  return *interno::diferidasDelProceso("llamarDespues", true);
}

void alVencer(Reloj*, void* info) {
  auto* d = static_cast<Diferida*>(info);
  auto& lista = diferidas();
  auto it = std::find_if(lista.begin(), lista.end(), [&](const auto& x) { return x.get() == d; });
  if (it == lista.end()) return;
  std::shared_ptr<Diferida> guarda = *it;
  lista.erase(it);
  enviar(guarda->objetivo, guarda->selector, guarda->arg);
}

}  // namespace

void llamarDespues(Objeto* objetivo, Selector s, Objeto* arg, double retrasoS) {
  auto d = std::make_shared<Diferida>(Diferida{objetivo, s, arg, Reloj()});
  d->reloj = Reloj::crear(ahoraAbsoluto() + retrasoS, 0, alVencer, d.get());
  agregarAlBucle(d->reloj);
  diferidas().push_back(std::move(d));
}

void cancelarLlamadas(Objeto* objetivo, Selector s, Objeto* arg) {
  std::erase_if(diferidas(), [&](const std::shared_ptr<Diferida>& d) {
    bool es = d->objetivo == objetivo && d->selector == s && d->arg == arg;
    if (es) d->reloj.invalidar();
    return es;
  });
}

void cancelarLlamadas(Objeto* objetivo) {
  Diferidas* lista = interno::diferidasDelProceso("cancelarLlamadas", false);
  if (lista == nullptr) return;
  std::erase_if(*lista, [&](const std::shared_ptr<Diferida>& d) {
    bool es = d->objetivo == objetivo;
    if (es) d->reloj.invalidar();
    return es;
  });
}

std::unique_ptr<Temporizador> Temporizador::programar(double intervaloS, Objeto* objetivo,
                                                      Selector s, bool repite) {
  std::unique_ptr<Temporizador> t(new Temporizador());
  t->objetivo_ = objetivo;
  t->selector_ = s;
  t->reloj_ =
      Reloj::crear(ahoraAbsoluto() + intervaloS, repite ? intervaloS : 0, alDisparar, t.get());
  agregarAlBucle(t->reloj_);
  return t;
}

Temporizador::~Temporizador() {
  invalidar();
}

void Temporizador::invalidar() {
  reloj_.invalidar();
}

bool Temporizador::valido() const {
  return reloj_.valido();
}

void Temporizador::alDisparar(Reloj*, void* info) {
  auto* t = static_cast<Temporizador*>(info);
  enviar(t->objetivo_, t->selector_, t);
}

}  // namespace plataforma::ui
