// Del ratón agarrado a los eventos de la plataforma: marcos de evdev escritos a mano, juntados
// como los da libevdev (con sus SYN_REPORT y, si toca, un SYN_DROPPED y lo que libevdev dice que
// cambió), y los eventos que salen, en texto: tipo, campos no nulos, posición y banderas.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "entrada/de_marcos.h"
#include "entrada_ayudas.h"

namespace pruebas_entrada {
namespace {

constexpr BanderasEvento comando = 0x100000;

struct Caso {
  const char* nombre;
  std::vector<input_event> eventos;  // como los da libevdev, marcos con su SYN_REPORT
  std::vector<std::string> esperados;
  BanderasEvento banderas = 0;
};

// Una pantalla de 1920×1080: el cursor empieza en su centro, 960,540.
std::vector<std::string> traducir(const std::vector<input_event>& eventos, BanderasEvento banderas,
                                  EstadoRaton& estado,
                                  std::vector<input_event>* pasantes = nullptr) {
  Cursor cursor({Rect{{0, 0}, {1920, 1080}}});
  Ensamblador marcos;
  Traduccion t;
  std::vector<std::string> salida;
  for (const input_event& e : eventos) {
    if (!marcos.meter(e)) continue;
    traducirMarco(estado, marcos.datos(), marcos.cuantos(), banderas, cursor, t);
    for (std::size_t i = 0; i < t.eventos; ++i) salida.push_back(describir(t.evento[i]));
    if (pasantes != nullptr)
      pasantes->insert(pasantes->end(), t.pasante.begin(),
                       t.pasante.begin() + static_cast<long>(t.pasantes));
  }
  return salida;
}

void PrintTo(const Caso& c, std::ostream* os) {
  *os << c.nombre;
}

class DeMarcos : public ::testing::TestWithParam<Caso> {};

TEST_P(DeMarcos, DaLosEventos) {
  EstadoRaton estado;
  EXPECT_EQ(traducir(GetParam().eventos, GetParam().banderas, estado), GetParam().esperados);
}

// Campos: 3 botón, 4/5 deltas, 11/12 líneas, 88 continuo, 93/94 coma fija, 96/97 píxeles.
INSTANTIATE_TEST_SUITE_P(
    Marcos, DeMarcos,
    ::testing::Values(
        Caso{"movimiento",
             {ev(EV_REL, REL_X, 5), ev(EV_REL, REL_Y, -3), syn()},
             {"5 4=5 5=-3 @965,537"}},
        Caso{"sin_salir_de_la_pantalla",
             {ev(EV_REL, REL_X, 5000), ev(EV_REL, REL_Y, -5000), syn()},
             {"5 4=5000 5=-5000 @1919,0"}},
        // El movimiento va primero aunque venga detrás: el clic cae en el sitio nuevo, y
        // todavía no es un arrastre.
        Caso{"orden_movimiento_botones_rueda",
             {ev(EV_KEY, BTN_LEFT, 1), ev(EV_REL, REL_WHEEL, 1), ev(EV_REL, REL_X, 3), syn()},
             {"5 4=3 @963,540", "1 @963,540", "22 11=1 93=65536 96=10 @963,540"}},
        // Soltar en el mismo marco: el movimiento es aún el arrastre del botón.
        Caso{"arrastre_y_soltar",
             {ev(EV_KEY, BTN_LEFT, 1), syn(), ev(EV_REL, REL_X, 2), ev(EV_KEY, BTN_LEFT, 0), syn()},
             {"1 @960,540", "6 4=2 @962,540", "2 @962,540"}},
        // El arrastre es del izquierdo si lo está, si no del derecho, si no del menor.
        Caso{"arrastre_del_derecho_antes_que_el_central",
             {ev(EV_KEY, BTN_MIDDLE, 1), ev(EV_KEY, BTN_RIGHT, 1), syn(), ev(EV_REL, REL_Y, 1),
              syn()},
             {"25 3=2 @960,540", "3 3=1 @960,540", "7 3=1 5=1 @960,541"}},
        Caso{"arrastre_del_menor_de_los_otros",
             {ev(EV_KEY, BTN_EXTRA, 1), ev(EV_KEY, BTN_SIDE, 1), syn(), ev(EV_REL, REL_X, -1),
              syn()},
             {"25 3=4 @960,540", "25 3=3 @960,540", "27 3=3 4=-1 @959,540"}},
        Caso{"los_ocho_botones",
             {ev(EV_KEY, BTN_LEFT, 1), ev(EV_KEY, BTN_RIGHT, 1), ev(EV_KEY, BTN_MIDDLE, 1),
              ev(EV_KEY, BTN_SIDE, 1), ev(EV_KEY, BTN_EXTRA, 1), ev(EV_KEY, BTN_FORWARD, 1),
              ev(EV_KEY, BTN_BACK, 1), ev(EV_KEY, BTN_TASK, 1), syn(), ev(EV_KEY, BTN_LEFT, 0),
              ev(EV_KEY, BTN_RIGHT, 0), ev(EV_KEY, BTN_TASK, 0), syn()},
             {"1 @960,540", "3 3=1 @960,540", "25 3=2 @960,540", "25 3=3 @960,540",
              "25 3=4 @960,540", "25 3=5 @960,540", "25 3=6 @960,540", "25 3=7 @960,540",
              "2 @960,540", "4 3=1 @960,540", "26 3=7 @960,540"}},
        // Lo que ya estaba así no es una transición.
        Caso{"pulsar_lo_pulsado",
             {ev(EV_KEY, BTN_SIDE, 1), syn(), ev(EV_KEY, BTN_SIDE, 1), syn(),
              ev(EV_KEY, BTN_SIDE, 0), syn(), ev(EV_KEY, BTN_SIDE, 0), syn()},
             {"25 3=3 @960,540", "26 3=3 @960,540"}},
        Caso{"muesca_de_rueda_sin_alta_resolucion",
             {ev(EV_REL, REL_WHEEL, -1), syn()},
             {"22 11=-1 93=-65536 96=-10 @960,540"}},
        // La muesca del núcleo junto a su alta resolución es un solo giro.
        Caso{"muesca_con_alta_resolucion_no_se_dobla",
             {ev(EV_REL, REL_WHEEL_HI_RES, 120), ev(EV_REL, REL_WHEEL, 1), syn()},
             {"22 11=1 93=65536 96=10 @960,540"}},
        Caso{"dos_muescas_en_un_marco",
             {ev(EV_REL, REL_WHEEL_HI_RES, 240), ev(EV_REL, REL_WHEEL, 2), syn()},
             {"22 11=2 93=131072 96=20 @960,540"}},
        // Fracciones: 1 px = 2 v120, y las líneas gruesas a 60 px (al menos una).
        Caso{"fraccion_en_pixeles",
             {ev(EV_REL, REL_WHEEL_HI_RES, 30), syn()},
             {"22 11=1 88=1 93=16384 96=15 @960,540"}},
        Caso{"medio_pixel_arrastrado",
             {ev(EV_REL, REL_WHEEL_HI_RES, 15), syn(), ev(EV_REL, REL_WHEEL_HI_RES, 15), syn(),
              ev(EV_REL, REL_WHEEL_HI_RES, -15), syn(), ev(EV_REL, REL_WHEEL_HI_RES, -15), syn()},
             {"22 11=1 88=1 93=7645 96=7 @960,540", "22 11=1 88=1 93=8738 96=8 @960,540",
              "22 11=-1 88=1 93=-7645 96=-7 @960,540", "22 11=-1 88=1 93=-8738 96=-8 @960,540"}},
        Caso{"un_v120_solo_no_mueve_hasta_el_segundo",
             {ev(EV_REL, REL_WHEEL_HI_RES, 1), syn(), ev(EV_REL, REL_WHEEL_HI_RES, 1), syn()},
             {"22 11=1 88=1 93=1092 96=1 @960,540"}},
        // Dos medias muescas de alta resolución: dos fracciones de 30 px; el REL_WHEEL que el
        // núcleo emula al completar la muesca no cuenta.
        Caso{"media_muesca_y_su_emulacion",
             {ev(EV_REL, REL_WHEEL_HI_RES, 60), syn(), ev(EV_REL, REL_WHEEL_HI_RES, 60),
              ev(EV_REL, REL_WHEEL, 1), syn()},
             {"22 11=1 88=1 93=32768 96=30 @960,540", "22 11=1 88=1 93=32768 96=30 @960,540"}},
        // Quien ya mandó alta resolución en un eje no cuenta sus REL_WHEEL sueltos.
        Caso{"muesca_sola_tras_alta_resolucion",
             {ev(EV_REL, REL_WHEEL_HI_RES, 120), syn(), ev(EV_REL, REL_WHEEL, 1), syn()},
             {"22 11=1 93=65536 96=10 @960,540"}},
        // El eje 2 es positivo hacia la izquierda; REL_HWHEEL, hacia la derecha.
        Caso{"horizontal_a_la_derecha",
             {ev(EV_REL, REL_HWHEEL, 1), syn()},
             {"22 12=-1 94=-65536 97=-10 @960,540"}},
        Caso{"horizontal_fraccion_a_la_izquierda",
             {ev(EV_REL, REL_HWHEEL_HI_RES, -30), syn()},
             {"22 12=1 88=1 94=16384 97=15 @960,540"}},
        Caso{"dos_ejes_muesca_y_fraccion",
             {ev(EV_REL, REL_WHEEL_HI_RES, 120), ev(EV_REL, REL_HWHEEL_HI_RES, 30), syn()},
             {"22 11=1 93=65536 96=10 @960,540", "22 12=-1 88=1 94=-16384 97=-15 @960,540"}},
        Caso{"dos_ejes_en_muescas",
             {ev(EV_REL, REL_WHEEL, 1), ev(EV_REL, REL_HWHEEL, -1), syn()},
             {"22 11=1 12=1 93=65536 94=65536 96=10 97=10 @960,540"}},
        Caso{"modificadores_en_cada_evento",
             {ev(EV_REL, REL_X, 1), ev(EV_KEY, BTN_RIGHT, 1), ev(EV_REL, REL_WHEEL, 1), syn()},
             {"5 4=1 @961,540 ^0x100000", "3 3=1 @961,540 ^0x100000",
              "22 11=1 93=65536 96=10 @961,540 ^0x100000"},
             comando},
        // Un SYN_DROPPED tira lo juntado del marco; lo que libevdev da al resincronizar (el
        // izquierdo se soltó, el derecho bajó) sale como botones; el movimiento perdido, no.
        Caso{"resincronizar_tras_perder_eventos",
             {ev(EV_KEY, BTN_LEFT, 1), syn(), ev(EV_REL, REL_X, 40), ev(EV_SYN, SYN_DROPPED, 0),
              ev(EV_KEY, BTN_LEFT, 0), ev(EV_KEY, BTN_RIGHT, 1), syn()},
             {"1 @960,540", "2 @960,540", "3 3=1 @960,540"}}),
    [](const auto& i) { return std::string(i.param.nombre); });

// Lo que no se reescribe pasa tal cual; sus teclas pulsadas se recuerdan para soltarlas.
TEST(DeMarcos, LoQueNoSeReescribePasaAparte) {
  EstadoRaton estado;
  std::vector<input_event> pasantes;
  auto eventos = traducir({ev(EV_REL, REL_DIAL, 2), ev(EV_KEY, KEY_A, 1), ev(EV_MSC, MSC_SCAN, 4),
                           ev(EV_KEY, KEY_B, 2), syn()},
                          0, estado, &pasantes);
  EXPECT_TRUE(eventos.empty());
  ASSERT_EQ(pasantes.size(), 2u);
  EXPECT_EQ(pasantes[0].code, REL_DIAL);
  EXPECT_EQ(pasantes[0].value, 2);
  EXPECT_EQ(pasantes[1].code, KEY_A);
  EXPECT_TRUE(estado.teclasPasadas.test(KEY_A));
}

// Un ratón que se va con botones y teclas pulsados los suelta todos.
TEST(DeMarcos, LoPulsadoSeSueltaAlIrse) {
  EstadoRaton estado;
  traducir({ev(EV_KEY, BTN_LEFT, 1), ev(EV_KEY, BTN_SIDE, 1), ev(EV_KEY, KEY_VOLUMEUP, 1), syn()},
           0, estado);
  Cursor cursor({Rect{{0, 0}, {1920, 1080}}});
  Traduccion t;
  soltarLoPulsado(estado, comando, cursor, t);
  std::vector<std::string> eventos;
  for (std::size_t i = 0; i < t.eventos; ++i) eventos.push_back(describir(t.evento[i]));
  EXPECT_EQ(eventos,
            (std::vector<std::string>{"2 @960,540 ^0x100000", "26 3=3 @960,540 ^0x100000"}));
  ASSERT_EQ(t.pasantes, 1u);
  EXPECT_EQ(t.pasante[0].code, KEY_VOLUMEUP);
  EXPECT_EQ(t.pasante[0].value, 0);
  EXPECT_EQ(estado.botones, 0u);
  EXPECT_TRUE(estado.teclasPasadas.none());
}

// Un marco que no cabe sale en trozos sin perder nada.
TEST(DeMarcos, UnMarcoEnormeNoPierdeNada) {
  std::vector<input_event> eventos;
  for (int i = 0; i < 100; ++i) eventos.push_back(ev(EV_REL, REL_X, 1));
  eventos.push_back(ev(EV_KEY, BTN_LEFT, 1));
  eventos.push_back(syn());
  EstadoRaton estado;
  EXPECT_EQ(traducir(eventos, 0, estado),
            (std::vector<std::string>{"5 4=64 @1024,540", "5 4=36 @1060,540", "1 @1060,540"}));
}

}  // namespace
}  // namespace pruebas_entrada
