// El usuario simulado: sólo usa lo que los controles ofrecen a cualquiera, para que las pruebas
// vean el panel como lo vería una persona.
#include "mundo/usuario.h"

#include <utility>

namespace sim {

namespace {

using plataforma::ui::Boton;
using plataforma::ui::Control;
using plataforma::ui::Deslizador;
using plataforma::ui::Emergente;
using plataforma::ui::Ventana;
using plataforma::ui::Vista;

bool visibleDeVerdad(const Vista& v) {
  for (const Vista* p = &v; p != nullptr; p = p->padre()) {
    if (p->oculta()) return false;
  }
  return true;
}

// El ratón no llega a lo oculto (ni a lo que está dentro de algo oculto) ni a un control
// apagado.
bool alcanzable(const Vista& v) {
  if (!visibleDeVerdad(v)) return false;
  const auto* c = dynamic_cast<const Control*>(&v);
  return c == nullptr || c->habilitado();
}

// El botón del ratón baja sobre la vista. Como en Mac OS X, la ventana da el foco
// antes de entregar el clic, y si el que lo tiene se niega a soltarlo el clic se pierde.
bool pulsarRaton(Vista& v) {
  if (!alcanzable(v)) return false;
  Ventana* w = v.ventana();
  if (w == nullptr || !v.aceptaPrimerRespondedor()) return true;
  return w->hacerPrimerRespondedor(&v);
}

void moverMando(Deslizador& d, const std::vector<double>& valores) {
  for (double x : valores) {
    d.ponerValor(x);
    if (d.continuo()) d.enviarAccion();
  }
  // Al soltar el botón: el que no es continuo sólo avisa ahora.
  if (!d.continuo()) d.enviarAccion();
}

bool elegible(const Emergente& e, int indice) {
  const auto& items = e.items();
  return indice >= 0 && indice < static_cast<int>(items.size()) && !items[indice].separador;
}

void recorrer(Vista& v, std::vector<Vista*>& salida) {
  for (const auto& sub : v.subvistas()) {
    salida.push_back(sub.get());
    recorrer(*sub, salida);
  }
}

}  // namespace

void clic(Vista& v) {
  if (!pulsarRaton(v)) return;
  if (auto* b = dynamic_cast<Boton*>(&v)) {
    b->clic();
  } else if (auto* d = dynamic_cast<Deslizador*>(&v)) {
    moverMando(*d, {d->valor()});
  }
}

void arrastrar(Deslizador& d, const std::vector<double>& valores) {
  if (!pulsarRaton(d)) return;
  // Bajar y soltar sin moverse es un clic en el mando.
  moverMando(d, valores.empty() ? std::vector<double>{d.valor()} : valores);
}

bool elegir(Emergente& e, int indice) {
  if (!elegible(e, indice) || !pulsarRaton(e)) return false;
  e.seleccionarIndice(indice);
  e.enviarAccion();
  return true;
}

bool elegirEtiqueta(Emergente& e, int etiqueta) {
  const auto& items = e.items();
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!items[i].separador && items[i].etiqueta == etiqueta) {
      return elegir(e, static_cast<int>(i));
    }
  }
  return false;
}

void teclear(Ventana& w, const plataforma::ui::EventoTecla& e) {
  w.mandarTecla(e);
}

plataforma::ui::EventoTecla tecla(std::u16string caracteres, std::uint16_t codigo,
                                  std::uint64_t banderas) {
  plataforma::ui::EventoTecla e;
  e.tipo = plataforma::ui::teclaAbajo;
  e.caracteresSinModificadores = std::move(caracteres);
  e.banderas = banderas;
  e.codigoTecla = codigo;
  return e;
}

Vista* buscarPorEtiqueta(Vista& raiz, Vista::Clase c, int etiqueta) {
  if (raiz.clase() == c && raiz.etiqueta() == etiqueta) return &raiz;
  for (Vista* v : enOrden(raiz)) {
    if (v->clase() == c && v->etiqueta() == etiqueta) return v;
  }
  return nullptr;
}

Vista* buscarPorIdentificador(Vista& raiz, std::string_view identificador) {
  if (raiz.identificador() == identificador) return &raiz;
  for (const auto& sub : raiz.subvistas()) {
    if (Vista* v = buscarPorIdentificador(*sub, identificador)) return v;
  }
  return nullptr;
}

std::vector<Vista*> enOrden(Vista& raiz) {
  std::vector<Vista*> salida;
  recorrer(raiz, salida);
  return salida;
}

bool responderHoja(plataforma::ui::Ventana& w, int indiceBoton) {
  plataforma::ui::Alerta* hoja = w.hoja();
  if (hoja == nullptr || indiceBoton < 0 ||
      indiceBoton >= static_cast<int>(hoja->botones().size())) {
    return false;
  }
  hoja->terminar(plataforma::ui::Alerta::primerBoton + indiceBoton);
  return true;
}

bool pulsarRetorno(plataforma::ui::Ventana& w) {
  return responderHoja(w, 0);
}

}  // namespace sim
