// Valores de lista de propiedades: lo que guardan las preferencias y lo que viaja en los
// diccionarios del sistema. Un booleano no es un número: cada tipo es suyo.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace plataforma {

// Segundos desde el 1 de enero de 2001, 00:00 UTC (la época de las fechas de las listas).
struct Fecha {
  double segundos = 0;
  friend bool operator==(const Fecha&, const Fecha&) = default;
};

using Datos = std::vector<std::uint8_t>;

class Valor;
using Arreglo = std::vector<Valor>;
using Diccionario = std::map<std::string, Valor, std::less<>>;

class Valor {
 public:
  enum class Tipo { booleano, entero, real, cadena, fecha, datos, arreglo, diccionario };

  // Constructores con nombre: evitan que un literal de cadena acabe como booleano.
  static Valor booleano(bool b) { return Valor(std::in_place_index<0>, b); }
  static Valor entero(std::int64_t n) { return Valor(std::in_place_index<1>, n); }
  static Valor real(double x) { return Valor(std::in_place_index<2>, x); }
  static Valor cadena(std::string s) { return Valor(std::in_place_index<3>, std::move(s)); }
  static Valor fecha(Fecha f) { return Valor(std::in_place_index<4>, f); }
  static Valor datos(Datos d) { return Valor(std::in_place_index<5>, std::move(d)); }
  static Valor arreglo(Arreglo a) { return Valor(std::in_place_index<6>, std::move(a)); }
  static Valor diccionario(Diccionario d) { return Valor(std::in_place_index<7>, std::move(d)); }

  Tipo tipo() const { return static_cast<Tipo>(contenido_.index()); }
  bool esNumero() const { return tipo() == Tipo::entero || tipo() == Tipo::real; }
  bool esCadena() const { return tipo() == Tipo::cadena; }
  bool esDiccionario() const { return tipo() == Tipo::diccionario; }

  // Lecturas tipadas: vacías cuando el valor es de otro tipo. Un número entero o real se lee
  // con cualquiera de las dos; un booleano no es número.
  std::optional<bool> comoBooleano() const;
  std::optional<double> comoReal() const;
  std::optional<std::int64_t> comoEntero() const;  // un real se trunca hacia cero
  const std::string* comoCadena() const { return std::get_if<3>(&contenido_); }
  const Fecha* comoFecha() const { return std::get_if<4>(&contenido_); }
  const Datos* comoDatos() const { return std::get_if<5>(&contenido_); }
  const Arreglo* comoArreglo() const { return std::get_if<6>(&contenido_); }
  const Diccionario* comoDiccionario() const { return std::get_if<7>(&contenido_); }
  Arreglo* comoArreglo() { return std::get_if<6>(&contenido_); }
  Diccionario* comoDiccionario() { return std::get_if<7>(&contenido_); }

  // Busca una clave cuando el valor es un diccionario.
  const Valor* en(std::string_view clave) const;

  friend bool operator==(const Valor&, const Valor&) = default;

 private:
  using Contenido =
      std::variant<bool, std::int64_t, double, std::string, Fecha, Datos, Arreglo, Diccionario>;
  // Construye la alternativa en su sitio: sin variante temporal que mover.
  template <std::size_t I, class T>
  Valor(std::in_place_index_t<I> i, T&& v) : contenido_(i, std::forward<T>(v)) {}
  Contenido contenido_;
};

// La lectura decimal del sistema de un texto: salta el espacio inicial y lee el número decimal
// con que empieza, con punto sea cual sea el idioma; sin número, 0.
double leerDecimal(std::string_view texto);

// Las lecturas de un objeto que hace el conjunto de controles: el valor doble de un número (un
// booleano da 0 o 1) o de un texto (su lectura decimal); el valor lógico de un número (distinto
// de cero) o de un texto (tras espacios, signo y ceros, una Y, T o cifra de 1 a 9). Lo demás da
// 0 y falso.
double valorDoble(const Valor& v);
bool valorLogico(const Valor& v);

// La lectura booleana de las preferencias del sistema: un booleano es él mismo; un entero,
// distinto de cero; un texto entero "true"/"yes" o "false"/"no" sin mirar mayúsculas. Lo demás
// (un real, aunque sea 1.0, otro texto, datos, fechas, arreglos, diccionarios) no es booleano.
std::optional<bool> booleanoDePreferencia(const Valor& v);

// El último componente de una ruta (sin barras finales) y un nombre sin su extensión.
std::string ultimoComponente(std::string_view ruta);
std::string sinExtension(std::string_view nombre);

// La igualdad de dos listas de propiedades como la del sistema: los números se comparan por su
// valor (10 y 10.0 son iguales), los booleanos sólo con booleanos, el resto como siempre, y
// los diccionarios y arreglos elemento a elemento.
bool igualesComoPropiedades(const Valor& a, const Valor& b);

// Texto legible de un valor, para diagnósticos y el diario del mundo simulado.
std::string describir(const Valor& v);

}  // namespace plataforma
