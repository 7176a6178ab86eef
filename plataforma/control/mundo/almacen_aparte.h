// Un almacén de preferencias fuera de los procesos del mundo, sobre una carpeta cualquiera: el
// de otro programa del usuario que escribe las mismas listas. Los procesos del mundo nunca
// corren a la vez; éste sí puede, en hilos o procesos de verdad, para ejercitar el cerrojo que
// excluye a los escritores de una carpeta.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "plataforma/valores.h"

namespace sim {

class AlmacenAparte {
 public:
  AlmacenAparte(std::filesystem::path carpeta, std::string idHost);
  ~AlmacenAparte();
  AlmacenAparte(const AlmacenAparte&) = delete;
  AlmacenAparte& operator=(const AlmacenAparte&) = delete;

  // En el dominio de la aplicación para cualquier host, como copiarValor y los suyos.
  std::optional<plataforma::Valor> copiar(std::string_view app, std::string_view clave);
  void poner(std::string_view app, std::string_view clave, std::optional<plataforma::Valor> valor);
  bool sincronizar(std::string_view app);

 private:
  struct Estado;
  std::unique_ptr<Estado> estado_;
};

}  // namespace sim
