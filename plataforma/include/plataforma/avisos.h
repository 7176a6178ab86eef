// El centro de avisos distribuidos del usuario: avisos por nombre entre procesos.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace plataforma {

class CentroAvisos;

// El centro que entrega, el observador dado al registrarse, el nombre y el objeto (o nulo).
using AlAviso = void (*)(CentroAvisos& centro, void* observador, std::string_view nombre,
                         const std::string* objeto);

class CentroAvisos {
 public:
  // Observa un nombre para cualquier remitente; la entrega es inmediata.
  void observar(void* observador, AlAviso alAviso, std::string_view nombre);
  void dejarDeObservar(void* observador, std::string_view nombre);
  void dejarDeObservar(void* observador);

  // Publica sin información de usuario. Cada observador de cada proceso del usuario lo recibe
  // después de que termine la llamada de vuelta en curso, en el orden de publicación.
  void publicar(std::string_view nombre, std::optional<std::string_view> objeto = std::nullopt);

 protected:
  CentroAvisos() = default;
  ~CentroAvisos() = default;
};

// El centro distribuido visto desde el proceso actual.
CentroAvisos& centroDistribuido();

}  // namespace plataforma
