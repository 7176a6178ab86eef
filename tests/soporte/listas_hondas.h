// Listas de propiedades muy hondas, hechas byte a byte (sin libplist, que recursaría al
// escribirlas): un diccionario raíz con la clave "Hondo" y dentro arreglos anidados, `niveles`
// contenedores en total contando la raíz.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pruebas {

inline std::string xmlHondo(std::size_t niveles) {
  std::string x =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST "
      "1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist "
      "version=\"1.0\">\n<dict><key>Hondo</key>";
  x.reserve(x.size() + 15 * niveles + 20);
  for (std::size_t i = 1; i < niveles; ++i) x += "<array>";
  for (std::size_t i = 1; i < niveles; ++i) x += "</array>";
  return x + "</dict>\n</plist>\n";
}

namespace detalle {
inline void anadirGrande(std::string& s, std::uint64_t v, int bytes) {
  for (int k = bytes - 1; k >= 0; --k) s += static_cast<char>((v >> (8 * k)) & 0xFF);
}
}  // namespace detalle

// Objetos: 0 la raíz {1: 2}, 1 la clave, y de 2 a niveles los arreglos, cada uno con el
// siguiente dentro; el último vacío. Posiciones y referencias de 4 bytes.
inline std::string binariaHonda(std::size_t niveles) {
  using detalle::anadirGrande;
  const std::uint64_t objetos = niveles + 1;
  std::string b = "bplist00";
  std::vector<std::uint64_t> posiciones;
  posiciones.push_back(b.size());
  b += static_cast<char>(0xD1);
  anadirGrande(b, 1, 4);
  anadirGrande(b, 2, 4);
  posiciones.push_back(b.size());
  b += "\x55Hondo";
  for (std::uint64_t i = 2; i <= niveles; ++i) {
    posiciones.push_back(b.size());
    if (i == niveles) {
      b += static_cast<char>(0xA0);
    } else {
      b += static_cast<char>(0xA1);
      anadirGrande(b, i + 1, 4);
    }
  }
  const std::uint64_t tabla = b.size();
  for (std::uint64_t p : posiciones) anadirGrande(b, p, 4);
  b += std::string(6, '\0');
  b += static_cast<char>(4);  // bytes de cada posición
  b += static_cast<char>(4);  // bytes de cada referencia
  anadirGrande(b, objetos, 8);
  anadirGrande(b, 0, 8);  // la raíz
  anadirGrande(b, tabla, 8);
  return b;
}

// Las dos formas, para recorrer las pruebas con cada una.
struct FormaHonda {
  const char* nombre;
  std::string (*hacer)(std::size_t);
};
inline const FormaHonda formasHondas[] = {{"xml", xmlHondo}, {"binaria", binariaHonda}};

// Tan honda que leerla entera con recursión desbordaría la pila de cualquier hilo.
inline constexpr std::size_t nivelesDeMas = 100000;

}  // namespace pruebas
