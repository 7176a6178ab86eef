// Un documento XML leído con libxml2 y vuelto un árbol fácil de consultar en las pruebas. Lo
// que libxml2 no da por bien formado (también bytes que no son UTF-8) no llega a árbol.
#pragma once

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pruebas {

struct Nodo {
  std::string nombre;
  std::string espacio;  // el espacio de nombres del elemento, vacío si no tiene
  std::map<std::string, std::string> atributos;
  std::string texto;  // el texto directo, con las entidades ya resueltas
  std::vector<std::unique_ptr<Nodo>> hijos;
  const Nodo* padre = nullptr;

  bool tiene(const std::string& a) const { return atributos.count(a) != 0; }
  std::string at(const std::string& a) const { return tiene(a) ? atributos.at(a) : ""; }
  double num(const std::string& a) const { return std::stod(atributos.at(a)); }
};

struct Malformado : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// El elemento raíz; lanza Malformado con lo que dijo libxml2 y la línea si no está bien formado.
std::unique_ptr<Nodo> leerXml(std::string_view documento);

}  // namespace pruebas
