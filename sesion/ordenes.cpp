/*
 * Holds the vocabulary of the scripts: a constant table ties the word of each order to its class,
 * its argument limits, the function that analyses it and the form shown to the user. buscarOrden
 * turns the word of an order into its row, and the caller takes the limits and the function from
 * there; nothing here counts arguments or calls analizar. Those functions check the words and
 * return the Hacer that the session runs. The helpers at the end read words that several orders
 * share, such as modifier keys and button rows.
 */
#include "ordenes.h"

#include <array>
#include <map>
#include <vector>

#include "agent/nombres.h"

namespace sesion::lectura {

namespace {

// Short names that keep the class column narrow. Three rows carry config: sistema, acceso-inicial
// and pantalla; the rest are orders.
constexpr Clase config = Clase::configuracion;
constexpr Clase orden = Clase::orden;

// clang-format off
const OrdenGuion tabla[] = {
//  nombre            clase   argumentos    analizador                forma
  {"sistema",         config, 1, 1,         configurarSistema,        "sistema 10.4|10.5"},
  {"acceso-inicial",  config, 1, 1,         configurarAccesoInicial,  "acceso-inicial si|no"},
  {"pantalla",        config, 4, 4,         configurarPantalla,       "pantalla X Y ANCHO ALTO"},
  {"esperar",         orden,  1, 1,         ordenEsperar,             "esperar SEGUNDOS"},
  {"hasta",           orden,  1, 1,         ordenHasta,               "hasta SEGUNDOS"},
  {"acceso",          orden,  1, 1,         ordenAcceso,              "acceso si|no"},
  {"abrir-panel",     orden,  0, 0,         ordenAbrirPanel,          "abrir-panel"},
  {"dejar-panel",     orden,  0, 0,         ordenDejarPanel,          "dejar-panel"},
  {"rueda",           orden,  1, 8,         ordenRueda,               "rueda DV [DH] [mayus|control|opcion|comando|bloqmayus...] [continua]"},
  {"mover",           orden,  2, 2,         ordenMover,               "mover DX DY"},
  {"boton",           orden,  2, 2,         ordenBoton,               "boton N bajar|soltar|clic (N: 0 izquierdo, 1 derecho, 2 central, 3, 4...)"},
  {"arrastrar",       orden,  3, 3,         ordenArrastrar,           "arrastrar N DX DY"},
  {"modificadores",   orden,  0, sinTope,   ordenModificadores,       "modificadores [mayus|control|opcion|comando|bloqmayus...]"},
  {"evento",          orden,  1, sinTope,   ordenEvento,              "evento TIPO [CAMPO=VALOR...] [banderas=B] [en X Y] [marcado]"},
  {"casilla",         orden,  1, 1,         ordenCasilla,             "casilla CAMPO"},
  {"deslizador",      orden,  2, 50,        ordenDeslizador,          "deslizador CAMPO VALOR [VALOR...]"},
  {"menu",            orden,  2, 2,         ordenMenu,                "menu modo INDICE | menu accionN CODIGO"},
  {"pulsar",          orden,  1, 1,         ordenPulsar,              "pulsar guardar|restablecer|desinstalar"},
  {"atajo",           orden,  3, 8,         ordenAtajo,               "atajo N TECLA CODIGO [mayus|control|opcion|comando|bloqmayus...]"},
  {"elegir-app",      orden,  2, 4,         ordenElegirApp,           "elegir-app N NOMBRE|RUTA|cancelar [tras SEGUNDOS]",
                                                                      "con tras, el panel de abrir sigue abierto ese tiempo"},
  {"hoja",            orden,  1, 1,         ordenHoja,                "hoja N|retorno|escape"},
  {"clic",            orden,  1, 1,         ordenClic,                "clic CAMPO"},
  {"foco",            orden,  1, 1,         ordenFoco,                "foco CAMPO|ninguno"},
  {"teclear",         orden,  2, 7,         ordenTeclear,             "teclear TECLA CODIGO [mayus|control|opcion|comando|bloqmayus...]"},
  {"ver",             orden,  1, 1,         ordenVer,                 "ver CAMPO"},
  {"salir-preferencias", orden, 0, 0,       ordenSalirPreferencias,   "salir-preferencias"},
  {"preferencia",     orden,  2, 3,         ordenPreferencia,         "preferencia CLAVE [bool|entero|real|texto] VALOR | preferencia CLAVE borrar",
                                                                      "sin tipo, el del ajuste"},
  {"valor",           orden,  3, sinTope,   ordenValor,               "valor vadrilo|global|atajos|inicio|DOMINIO CLAVE JSON|borrar"},
  {"archivo",         orden,  2, sinTope,   ordenArchivo,             "archivo texto ~/RUTA TEXTO... | archivo hex ~/RUTA BYTES | archivo borrar ~/RUTA"},
  {"carpeta",         orden,  2, 2,         ordenCarpeta,             "carpeta ~/RUTA solo-lectura|escribible"},
  {"ver-archivo",     orden,  1, 1,         ordenVerArchivo,          "ver-archivo ~/RUTA"},
  {"agente",          orden,  1, 1,         ordenAgente,              "agente parar|matar|arrancar"},
  {"aviso",           orden,  1, 2,         ordenAviso,               "aviso NOMBRE [OBJETO]"},
  {"tap",             orden,  1, 1,         ordenTap,                 "tap desactivar-tiempo|desactivar-usuario"},
  {"hid",             orden,  1, 2,         ordenHid,                 "hid bien|sin-abrir|error CODIGO"},
  {"dock",            orden,  1, 1,         ordenDock,                "dock con-funcion|sin-funcion"},
  {"fallar",          orden,  2, 2,         ordenFallar,              "fallar eventos N | fallar lista-procesos|launchctl|lanzar|papelera si|no"},
  {"relojes",         orden,  1, 1,         ordenRelojes,             "relojes agente|panel"},
  {"sesion",          orden,  1, 1,         ordenSesion,              "sesion cerrar|abrir"},
  {"dibujar",         orden,  1, 1,         ordenDibujar,             "dibujar RUTA.svg"},
  {"grafica",         orden,  2, 2,         ordenGrafica,             "grafica desplazamiento|curva RUTA.svg",
                                                                      "de lo que llegó a las aplicaciones"},
};
// clang-format on

}  // namespace

// The span points straight at tabla, which lives as long as the program, so callers may keep it
// and pointers to its rows.
std::span<const OrdenGuion> ordenes() {
  return tabla;
}

const OrdenGuion* buscarOrden(const std::string& nombre) {
  // Se busca una vez por línea del guion: por su primera letra, entre las pocas que la comparten.
  static const auto porLetra = [] {
    // One bucket for each value of a byte, so the index is in range whatever the word starts with.
    // It is filled on the first call and only read afterwards.
    std::array<std::vector<const OrdenGuion*>, 256> i;
    // The cast matters where char is signed: the first byte of «ñ» in UTF-8, 0xC3, would be -61
    // and fall outside the array; as unsigned char it is 195. Buckets keep the table order: h
    // holds hasta, hoja and hid.
    for (const OrdenGuion& o : tabla) i[static_cast<unsigned char>(o.nombre[0])].push_back(&o);
    return i;
  }();
  if (nombre.empty()) return nullptr;
  for (const OrdenGuion* o : porLetra[static_cast<unsigned char>(nombre[0])]) {
    // The whole word has to match: «acceso» and «acceso-inicial» share a bucket, and neither
    // stands for the other.
    if (nombre == o->nombre) return o;
  }
  return nullptr;
}

// Gives one flag for one word; ordenAtajo joins several with |, so repeating a modifier changes
// nothing. The match is exact, so «Mayus» is refused. A new modifier needs its entry here and its
// name in the message, which is written by hand.
plataforma::BanderasEvento modificador(const std::string& m) {
  static const std::map<std::string, plataforma::BanderasEvento> nombres = {
      {"mayus", vadrilo::modMayusculas},
      {"control", vadrilo::modControl},
      {"opcion", vadrilo::modOpcion},
      {"comando", vadrilo::modComando},
      {"bloqmayus", vadrilo::modBloqMayus}};
  auto it = nombres.find(m);
  if (it == nombres.end()) {
    throw Fallo{"modificador desconocido «" + m + "» (mayus, control, opcion, comando, bloqmayus)"};
  }
  return it->second;
}

// Keeps the number within the rows of the panel before it becomes part of a control name: 3 ends
// up in «grabador3», «accion3» or «elegirApp3».
int filaBoton(const std::string& s) {
  return enteroInt(s, "la fila de botón", 1, 4);
}

}  // namespace sesion::lectura
