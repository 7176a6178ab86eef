// Sin permiso: el agente como ana sin la regla de udev no abre /dev/uinput ni los ratones; lo
// dice una vez y lo reintenta. Cuando root pone la regla (y udev la aplica a lo que ya existe),
// el siguiente intento tiene el tap, agarra el ratón y trabaja.
//
// El invitado arranca sin la regla y ninguna prueba la quita (udev no devuelve a root un nodo
// que la regla dio a ana): este archivo va el primero de la lista, y su caso corre el primero.
#include <fcntl.h>
#include <gtest/gtest.h>

#include "agente_prueba.h"

namespace prueba_linux {
namespace {

class SinPermiso : public PruebaAgente {
 protected:
  SinPermiso() { conRegla_ = false; }
};

TEST_F(SinPermiso, ElAgenteLoDiceReintentaYConLaReglaAgarraYTrabaja) {
  ASSERT_FALSE(reglaPuesta()) << "este caso ha de correr antes que los que ponen la regla";
  ASSERT_FALSE(anaPuedeAbrir("/dev/uinput", O_WRONLY));
  auto* raton = conectar(DescripcionDispositivo::ratonCincoBotones("Vadrilo prueba sin permiso"));
  ASSERT_NE(raton, nullptr);
  ASSERT_FALSE(anaPuedeAbrir(dispositivos_.back()->nodo(), O_RDONLY));

  ASSERT_TRUE(lanzarAgente());
  ASSERT_TRUE(esperarRegistro("entrada: sin acceso a /dev/uinput")) << registro();
  ASSERT_TRUE(esperarRegistro("Vadrilo: sin tap;")) << registro();
  ASSERT_TRUE(ponerRegla());
  ASSERT_TRUE(anaPuedeAbrir("/dev/uinput", O_WRONLY));
  ASSERT_TRUE(anaPuedeAbrir(raton->nodo(), O_RDONLY));

  // El agente reintenta cada 5 s: dentro de un intento más (y algo de margen), tiene el tap.
  ASSERT_TRUE(esperarTap(Plazo{12000}));
  ASSERT_TRUE(esperarRegistro("ratón agarrado: Vadrilo prueba sin permiso (")) << registro();
  ASSERT_EQ(raton->escribirTrama({{EV_REL, REL_X, 5}, {EV_REL, REL_Y, -2}}), 0);
  auto t = salida_.raton->trama();
  EXPECT_EQ(valorEn(t, EV_REL, REL_X), 5) << describir(t);
  EXPECT_EQ(valorEn(t, EV_REL, REL_Y), -2) << describir(t);
  auto e = salida_.ratonLibinput->esperar(LIBINPUT_EVENT_POINTER_MOTION);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->dxCrudo, 5);
  EXPECT_EQ(e->dyCrudo, -2);

  // Los reintentos fueron en silencio: cada aviso, una sola vez.
  std::size_t desde = 0;
  int avisos = 0;
  while (agente_->esperarLinea("Vadrilo: sin tap;", desde, Plazo{0})) ++avisos;
  EXPECT_EQ(avisos, 1) << registro();
}

}  // namespace
}  // namespace prueba_linux
