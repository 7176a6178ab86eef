// El banco de las pruebas del agente en un núcleo de verdad (dentro del invitado de linux/vm, como
// root): cada prueba tiene su carpeta de ajustes, crea su "hardware" por uinput, arranca el
// vadrilo-agente de la compilación como ana (con un bus de sesión de ana para toda la tanda y una
// terminal para su registro) y lee lo que sale de sus dispositivos virtuales dos veces: en crudo
// con libevdev y por libinput, como lo recibiría una aplicación.
//
// El agente se sincroniza por su registro: las líneas que escribe al agarrar un ratón, al tener
// su tap y al leer los ajustes dicen que ya pasó lo que se espera; nada espera un rato fijo.
#pragma once

#include <gtest/gtest.h>
#include <linux/input.h>
#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lector_evdev.h"
#include "lector_libinput.h"
#include "plataforma/valores.h"
#include "plazo.h"
#include "proceso.h"
#include "raton_virtual.h"

namespace prueba_linux {

// Lo que sale del agente: su ratón y su teclado virtuales, en crudo y por libinput (un contexto
// para cada uno, para que cada uno se lea en su orden).
struct Salida {
  std::string nodoRaton, nodoTeclado;
  std::unique_ptr<LectorEvdev> raton, teclado;
  std::unique_ptr<LectorLibinput> ratonLibinput, tecladoLibinput;
};

// Los nodos de los dispositivos virtuales del agente que corre (su fabricante y su marca en
// "phys"); vacíos si no los hay.
struct NodosVirtuales {
  std::string raton, teclado;
};
NodosVirtuales buscarVirtuales();

// Una carpeta de ana con ese modo (creada si no existe).
bool carpetaDeAna(const std::string& ruta, mode_t modo);

// Un botón pulsado y soltado como lo haría una persona: el antirrebote de libinput retiene una
// suelta a menos de 25 ms de su pulsación, y los botones de verdad salen del agente sin espera.
inline constexpr Plazo pulsacionHumana{40};
int clic(DispositivoUinput& d, std::uint16_t boton);

// El valor de un código en una trama leída; nada si no viene.
std::optional<std::int32_t> valorEn(const std::vector<input_event>& trama, std::uint16_t tipo,
                                    std::uint16_t codigo);
// Una trama en palabras, para los mensajes.
std::string describir(const std::vector<input_event>& trama);
// Los milisegundos entre las horas (del núcleo) de dos tramas.
double msEntre(const std::vector<input_event>& a, const std::vector<input_event>& b);

// Los eventos de libinput de un tipo hasta tener `cuantos` o agotar el plazo.
std::vector<EventoLibinput> eventosLibinput(LectorLibinput& l, libinput_event_type tipo,
                                            std::size_t cuantos, Plazo plazo = plazoPorOmision);

class PruebaAgente : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // La regla de Vadrilo (linux/udev) y la del invitado, puestas en udev y aplicadas a lo que ya
  // existe: ana puede abrir /dev/uinput y los ratones y teclados.
  static bool reglaPuesta();
  static bool ponerRegla();

  // Los ajustes con que arrancará el agente, escritos de una vez en su archivo (con el tipo de la
  // tabla de ajustes, como los guarda vadrilo-preferencia, pero sin lanzarlo por cada uno).
  bool ajustesIniciales(const std::vector<std::pair<std::string, std::string>>& ajustes);
  // Guarda un ajuste como ana con vadrilo-preferencia; con el agente en marcha, espera a que lo
  // haya leído (su línea de ajustes siguiente).
  bool ajustar(const std::string& clave, const std::string& valor);
  // La línea de ajustes de la última lectura que esperó ajustar.
  std::optional<Linea> ultimaLectura_;
  // El valor guardado en el archivo de ajustes; nada si no está.
  std::optional<plataforma::Valor> guardado(const std::string& clave) const;
  std::optional<bool> guardadoBooleano(const std::string& clave) const;
  std::optional<double> guardadoReal(const std::string& clave) const;
  std::string archivoAjustes() const;

  // Lanza el agente como ana.
  bool lanzarAgente();
  // Espera su línea de tap activo y abre su salida.
  bool esperarTap(Plazo plazo = plazoPorOmision);
  bool arrancarAgente() { return lanzarAgente() && esperarTap(); }
  // SIGTERM y su fin, con 0.
  bool pararAgente();

  // Un dispositivo nuevo, ya tratado por udev. Con el agente en marcha y esperarAgarre, también
  // agarrado por él.
  DispositivoUinput* conectar(const DescripcionDispositivo& d, bool esperarAgarre = true);

  // La primera línea del registro del agente con ese texto detrás de las ya vistas.
  std::optional<Linea> esperarRegistro(std::string_view texto, Plazo plazo = plazoPorOmision);
  // Todo su registro, para los mensajes.
  std::string registro() const;

  // Sin la regla puesta en SetUp (el caso sin permiso la pone él).
  bool conRegla_ = true;
  std::string carpeta_;  // de esta prueba, de ana
  std::unique_ptr<Hijo> agente_;
  std::size_t vistas_ = 0;  // líneas del registro ya vistas
  Salida salida_;
  std::vector<std::unique_ptr<DispositivoUinput>> dispositivos_;

 private:
  std::vector<std::string> entornoDeAna() const;
};

}  // namespace prueba_linux
