// El guion que corre la sesión cuando no se le da ninguno: un minuto de uso que enseña todo lo
// que hace Vadrilo.
#pragma once

namespace sesion {

// The session plays this text when the command line names no script; main copies it into a string
// stream, checks it whole, rewinds it and runs it. LectorGuion cuts each line at '#', skips what
// is then blank and rejects a configuration line that follows an order, so sistema, acceso-inicial
// and pantalla must stay on top. The second screen starts at x = 1440, where the first, 1440 wide,
// ends. The literal closes at the first parenthesis followed by a double quote, so the text cannot
// contain that pair.
inline constexpr const char* guionPorDefecto =
    R"(# Un minuto con Vadrilo en Mac OS X 10.5, con dos pantallas.
sistema 10.5
acceso-inicial no
pantalla 0 0 1440 900
pantalla 1440 0 1280 1024

# Instalar: el panel escribe el LaunchAgent y launchd arranca el agente, que aún no tiene acceso.
abrir-panel
esperar 3
acceso si
esperar 5
abrir-panel
esperar 1

# La rueda: cinco líneas por muesca, luego suave, un cambio de sentido a mitad, y lo que sólo
# se invierte (con un modificador, o de un trackpad).
menu modo 1
deslizador lineas 5
esperar 1
rueda 1
esperar 1
menu modo 2
esperar 1
rueda 1
esperar 0.05
rueda -1
esperar 1
casilla invertirV
esperar 1
rueda 1 mayus
rueda 2 continua
esperar 1

# Los botones: atrás, doble clic, un atajo grabado y una aplicación.
menu accion3 4
menu accion1 12
menu accion2 10
atajo 2 k 40 comando
menu accion4 11
elegir-app 4 Calculadora
esperar 1
boton 3 clic
boton 1 clic
boton 2 clic
boton 4 clic
esperar 1

# El puntero: la curva propia a prueba, y el acorde de emergencia que la quita.
casilla curva
esperar 0.5
mover 1 0
mover 3 4
mover 20 0
esperar 2
modificadores control opcion comando mayus
esperar 1

# Una prueba del puntero sin guardar (la deshace el agente) y otra guardada.
casilla controlarPuntero
deslizador velocidad 3 3.5 4
esperar 17
casilla controlarPuntero
deslizador velocidad 2.5
esperar 3
pulsar guardar
esperar 2

# El panel como se ve ahora, y desinstalar.
dibujar panel.svg
pulsar desinstalar
hoja 1
esperar 2
)";

}  // namespace sesion
