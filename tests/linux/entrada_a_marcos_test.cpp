// De los eventos que salen a marcos del ratón y del teclado virtuales: botones contados, la rueda
// en alta resolución con su muesca en cada 120, las teclas por la tabla con sus modificadores
// (⌘← es KEY_BACK) y los píxeles a v120 sin perder nada.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "entrada/a_marcos.h"
#include "entrada_ayudas.h"

namespace pruebas_entrada {
namespace {

constexpr BanderasEvento mayus = 0x20000, control = 0x40000, opcion = 0x80000, comando = 0x100000,
                         bloqMayus = 0x10000;

Evento evento(TipoEvento tipo, std::vector<std::pair<CampoEvento, std::int64_t>> campos = {},
              BanderasEvento banderas = 0) {
  Evento e;
  e.tipo = tipo;
  e.banderas = banderas;
  for (auto [c, v] : campos) e.campos[c] = v;
  return e;
}

Evento tecla(bool abajo, std::int64_t codigo, BanderasEvento banderas) {
  return evento(abajo ? tipoTeclaAbajo : tipoTeclaArriba, {{campoCodigoTecla, codigo}}, banderas);
}

Evento pixeles(std::int64_t v, std::int64_t h = 0) {
  return evento(tipoRueda,
                {{campoRuedaContinua, 1}, {campoRuedaPuntos1, v}, {campoRuedaPuntos2, h}});
}

Evento lineasFijas(std::int64_t fijoV, std::int64_t fijoH = 0) {
  return evento(tipoRueda, {{campoRuedaFijo1, fijoV}, {campoRuedaFijo2, fijoH}});
}

struct Caso {
  const char* nombre;
  std::vector<Evento> eventos;  // cada uno publicado: en su propio marco
  std::vector<std::string> marcos;
};

void PrintTo(const Caso& c, std::ostream* os) {
  *os << c.nombre;
}

class AMarcos : public ::testing::TestWithParam<Caso> {};

TEST_P(AMarcos, DaLosMarcos) {
  SumideroQueApunta s;
  Emisor emisor(s);
  for (const Evento& e : GetParam().eventos) emisor.emitir(e, true);
  EXPECT_EQ(s.marcos, GetParam().marcos);
  EXPECT_TRUE(s.todosConSyn);
}

INSTANTIATE_TEST_SUITE_P(
    Eventos, AMarcos,
    ::testing::Values(
        Caso{"movimiento",
             {evento(tipoMovido, {{campoDeltaX, 3}, {campoDeltaY, -2}})},
             {"raton: REL_X 3 REL_Y -2"}},
        Caso{"arrastre_sin_botones",
             {evento(tipoOtroArrastrado, {{campoNumeroBoton, 3}, {campoDeltaY, 7}})},
             {"raton: REL_Y 7"}},
        // Dos que pulsan el izquierdo (el de verdad y uno cambiado en él): una pulsación, y se
        // suelta cuando lo suelta el último.
        Caso{"pulsaciones_contadas",
             {evento(tipoIzquierdoAbajo), evento(tipoIzquierdoAbajo), evento(tipoIzquierdoArriba),
              evento(tipoIzquierdoArriba), evento(tipoIzquierdoArriba)},
             {"raton: BTN_LEFT 1", "raton: BTN_LEFT 0"}},
        Caso{"izquierdo_y_derecho_por_su_tipo",
             {evento(tipoIzquierdoAbajo, {{campoNumeroBoton, 5}}),
              evento(tipoDerechoAbajo, {{campoNumeroBoton, 0}})},
             {"raton: BTN_LEFT 1", "raton: BTN_RIGHT 1"}},
        Caso{"los_otros_por_su_numero",
             {evento(tipoOtroAbajo, {{campoNumeroBoton, 2}}),
              evento(tipoOtroAbajo, {{campoNumeroBoton, 3}}),
              evento(tipoOtroArriba, {{campoNumeroBoton, 7}}),
              evento(tipoOtroAbajo, {{campoNumeroBoton, 7}}),
              evento(tipoOtroAbajo, {{campoNumeroBoton, 8}})},
             {"raton: BTN_MIDDLE 1", "raton: BTN_SIDE 1", "raton: BTN_TASK 1"}},
        Caso{"muesca", {lineasFijas(65536)}, {"raton: REL_WHEEL_HI_RES 120 REL_WHEEL 1"}},
        // El eje 2 de la plataforma, positivo a la izquierda: REL_HWHEEL negativo.
        Caso{"muesca_horizontal_a_la_izquierda",
             {lineasFijas(0, 65536)},
             {"raton: REL_HWHEEL_HI_RES -120 REL_HWHEEL -1"}},
        Caso{"tres_lineas_por_muesca",
             {lineasFijas(-3 * 65536)},
             {"raton: REL_WHEEL_HI_RES -360 REL_WHEEL -3"}},
        Caso{
            "media_linea_acumulada",
            {lineasFijas(98304), lineasFijas(98304)},
            {"raton: REL_WHEEL_HI_RES 180 REL_WHEEL 1", "raton: REL_WHEEL_HI_RES 180 REL_WHEEL 2"}},
        // Una línea en dieciséis trozos de coma fija: 7,5 v120 cada uno, con el resto arrastrado
        // (7, 8, 7, 8...) y la muesca justo al final.
        Caso{"coma_fija_con_su_resto",
             std::vector<Evento>(16, lineasFijas(4096)),
             {"raton: REL_WHEEL_HI_RES 7", "raton: REL_WHEEL_HI_RES 8", "raton: REL_WHEEL_HI_RES 7",
              "raton: REL_WHEEL_HI_RES 8", "raton: REL_WHEEL_HI_RES 7", "raton: REL_WHEEL_HI_RES 8",
              "raton: REL_WHEEL_HI_RES 7", "raton: REL_WHEEL_HI_RES 8", "raton: REL_WHEEL_HI_RES 7",
              "raton: REL_WHEEL_HI_RES 8", "raton: REL_WHEEL_HI_RES 7", "raton: REL_WHEEL_HI_RES 8",
              "raton: REL_WHEEL_HI_RES 7", "raton: REL_WHEEL_HI_RES 8", "raton: REL_WHEEL_HI_RES 7",
              "raton: REL_WHEEL_HI_RES 8 REL_WHEEL 1"}},
        // La muesca suave del agente (60 px por defecto): 120 v120, una muesca en su último tic.
        Caso{"muesca_suave_de_60_px",
             {pixeles(16), pixeles(11), pixeles(9), pixeles(6), pixeles(5), pixeles(3), pixeles(3),
              pixeles(2), pixeles(1), pixeles(1), pixeles(1), pixeles(1), pixeles(1)},
             {"raton: REL_WHEEL_HI_RES 32", "raton: REL_WHEEL_HI_RES 22",
              "raton: REL_WHEEL_HI_RES 18", "raton: REL_WHEEL_HI_RES 12",
              "raton: REL_WHEEL_HI_RES 10", "raton: REL_WHEEL_HI_RES 6",
              "raton: REL_WHEEL_HI_RES 6", "raton: REL_WHEEL_HI_RES 4", "raton: REL_WHEEL_HI_RES 2",
              "raton: REL_WHEEL_HI_RES 2", "raton: REL_WHEEL_HI_RES 2", "raton: REL_WHEEL_HI_RES 2",
              "raton: REL_WHEEL_HI_RES 2 REL_WHEEL 1"}},
        Caso{"pixeles_en_los_dos_ejes",
             {pixeles(-40, 30), pixeles(-20, 30)},
             {"raton: REL_WHEEL_HI_RES -80 REL_HWHEEL_HI_RES -60",
              "raton: REL_WHEEL_HI_RES -40 REL_WHEEL -1 REL_HWHEEL_HI_RES -60 REL_HWHEEL -1"}},
        // Los píxeles de un evento continuo mandan; sus líneas (el equivalente grueso) no.
        Caso{"continuo_por_sus_pixeles",
             {evento(tipoRueda, {{campoRuedaContinua, 1},
                                 {campoRuedaPuntos1, 5},
                                 {campoRuedaDelta1, 1},
                                 {campoRuedaFijo1, 65536}})},
             {"raton: REL_WHEEL_HI_RES 10"}},
        Caso{"tecla_con_comando",
             {tecla(true, 40, comando), tecla(false, 40, comando)},
             {"teclado: KEY_LEFTMETA 1", "teclado: KEY_K 1", "teclado: KEY_K 0",
              "teclado: KEY_LEFTMETA 0"}},
        Caso{"comando_izquierda_es_atras",
             {tecla(true, 123, comando), tecla(false, 123, comando)},
             {"teclado: KEY_BACK 1", "teclado: KEY_BACK 0"}},
        Caso{"comando_derecha_es_adelante",
             {tecla(true, 124, comando | bloqMayus), tecla(false, 124, comando | bloqMayus)},
             {"teclado: KEY_FORWARD 1", "teclado: KEY_FORWARD 0"}},
        // Con otro modificador más, ya no es "atrás": es la flecha con sus modificadores.
        Caso{"comando_mayusculas_izquierda_es_la_flecha",
             {tecla(true, 123, comando | mayus), tecla(false, 123, comando | mayus)},
             {"teclado: KEY_LEFTSHIFT 1", "teclado: KEY_LEFTMETA 1", "teclado: KEY_LEFT 1",
              "teclado: KEY_LEFT 0", "teclado: KEY_LEFTMETA 0", "teclado: KEY_LEFTSHIFT 0"}},
        Caso{"los_cuatro_modificadores_en_orden",
             {tecla(true, 122, mayus | control | opcion | comando),
              tecla(false, 122, mayus | control | opcion | comando)},
             {"teclado: KEY_LEFTCTRL 1", "teclado: KEY_LEFTALT 1", "teclado: KEY_LEFTSHIFT 1",
              "teclado: KEY_LEFTMETA 1", "teclado: KEY_F1 1", "teclado: KEY_F1 0",
              "teclado: KEY_LEFTMETA 0", "teclado: KEY_LEFTSHIFT 0", "teclado: KEY_LEFTALT 0",
              "teclado: KEY_LEFTCTRL 0"}},
        // La subida suelta lo que pulsó su bajada, aunque traiga otras banderas.
        Caso{"subida_con_otras_banderas",
             {tecla(true, 123, comando), tecla(false, 123, 0)},
             {"teclado: KEY_BACK 1", "teclado: KEY_BACK 0"}},
        Caso{"letras_cifras_y_funciones",
             {tecla(true, 0, 0), tecla(true, 11, 0), tecla(true, 29, 0), tecla(true, 101, 0),
              tecla(true, 126, 0)},
             {"teclado: KEY_A 1", "teclado: KEY_B 1", "teclado: KEY_0 1", "teclado: KEY_F9 1",
              "teclado: KEY_UP 1"}},
        Caso{"sin_tecla_en_linux",
             {tecla(true, 127, 0), tecla(false, 127, 0), tecla(true, 900, 0)},
             {}},
        Caso{"dos_bajadas_una_pulsacion",
             {tecla(true, 0, 0), tecla(true, 0, 0), tecla(false, 0, 0), tecla(false, 0, 0)},
             {"teclado: KEY_A 1", "teclado: KEY_A 0"}},
        Caso{"lo_demas_no_sale",
             {evento(tipoBanderasCambiadas, {}, comando), evento(tipoNulo)},
             {}}),
    [](const auto& i) { return std::string(i.param.nombre); });

// Lo que sale de un mismo marco del ratón de verdad va en un marco; lo publicado, en el suyo.
TEST(AMarcos, UnMarcoDelRatonEsUnMarco) {
  SumideroQueApunta s;
  Emisor emisor(s);
  emisor.emitir(evento(tipoMovido, {{campoDeltaX, 1}}), false);
  emisor.emitir(evento(tipoIzquierdoAbajo), false);
  emisor.emitir(lineasFijas(65536), false);
  emisor.emitir(evento(tipoOtroAbajo, {{campoNumeroBoton, 3}}), true);
  emisor.emitir(evento(tipoMovido, {{campoDeltaY, 1}}), false);
  emisor.cerrar();
  EXPECT_EQ(s.marcos,
            (std::vector<std::string>{"raton: REL_X 1 BTN_LEFT 1 REL_WHEEL_HI_RES 120 REL_WHEEL 1",
                                      "raton: BTN_SIDE 1", "raton: REL_Y 1"}));
  EXPECT_EQ(s.transiciones, (std::vector<bool>{true, true, false}));
}

// Un botón que baja y sube en un marco no lo ve nadie: van en dos.
TEST(AMarcos, UnCodigoRepetidoEmpiezaOtroMarco) {
  SumideroQueApunta s;
  Emisor emisor(s);
  emisor.emitir(evento(tipoDerechoAbajo), false);
  emisor.emitir(evento(tipoDerechoArriba), false);
  emisor.cerrar();
  EXPECT_EQ(s.marcos, (std::vector<std::string>{"raton: BTN_RIGHT 1", "raton: BTN_RIGHT 0"}));
}

// Un movimiento tragado mueve igual; un botón tragado no sale.
TEST(AMarcos, ElMovimientoTragadoMueve) {
  SumideroQueApunta s;
  Emisor emisor(s);
  emisor.moverTragado(evento(tipoOtroArrastrado, {{campoNumeroBoton, 3}, {campoDeltaX, -4}}));
  emisor.moverTragado(evento(tipoOtroAbajo, {{campoNumeroBoton, 3}}));
  emisor.cerrar();
  EXPECT_EQ(s.marcos, (std::vector<std::string>{"raton: REL_X -4"}));
}

// Las teclas de un receptor combinado y los otros ejes pasan contadas: dos que pulsan la misma
// tecla la pulsan una vez.
TEST(AMarcos, LoQueNoSeReescribePasaContado) {
  SumideroQueApunta s;
  Emisor emisor(s);
  const input_event a[] = {ev(EV_REL, REL_DIAL, -1), ev(EV_KEY, KEY_VOLUMEUP, 1),
                           ev(EV_KEY, BTN_0, 1)};
  const input_event b[] = {ev(EV_KEY, KEY_VOLUMEUP, 1)};
  const input_event c[] = {ev(EV_KEY, KEY_VOLUMEUP, 0), ev(EV_KEY, BTN_0, 0)};
  const input_event d[] = {ev(EV_KEY, KEY_VOLUMEUP, 0)};
  emisor.pasar(a, 3);
  emisor.pasar(b, 1);
  emisor.pasar(c, 2);
  emisor.pasar(d, 1);
  emisor.cerrar();
  EXPECT_EQ(s.marcos, (std::vector<std::string>{"raton: REL_DIAL -1", "teclado: KEY_VOLUMEUP 1",
                                                "raton: BTN_0 1", "raton: BTN_0 0",
                                                "teclado: KEY_VOLUMEUP 0"}));
}

// Un atajo del escritorio: los modificadores, la tecla, y al revés.
TEST(AMarcos, TeclearUnAtajo) {
  SumideroQueApunta s;
  Emisor emisor(s);
  emisor.teclear(TeclaEvdev{KEY_S, 8});
  EXPECT_EQ(s.marcos, (std::vector<std::string>{"teclado: KEY_LEFTMETA 1", "teclado: KEY_S 1",
                                                "teclado: KEY_S 0", "teclado: KEY_LEFTMETA 0"}));
}

}  // namespace
}  // namespace pruebas_entrada
