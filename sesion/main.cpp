// vadrilo-sesion: corre una sesión de escritorio simulada con el agente y el panel de verdad,
// siguiendo un guion (o el de por defecto), y escribe su línea de tiempo.
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <sstream>
#include <string>

#include "guion.h"
#include "guion_por_defecto.h"  // hecha al compilar con guion_por_defecto.guion
#include "sesion.h"

namespace {

int uso(std::FILE* f = stderr) {
  std::fprintf(f,
               "uso: vadrilo-sesion [GUION] [--json] [--svg RUTA]\n"
               "  GUION   archivo con una orden por línea (sin él, el guion de por defecto)\n"
               "  --json  un objeto JSON por línea en vez del texto\n"
               "  --svg   dibuja el panel al final en RUTA\n%s",
               sesion::ayudaOrdenes().c_str());
  return f == stderr ? 2 : 0;
}

struct Argumentos {
  std::string guion, svg;
  bool json = false;
};

bool leerArgumentos(int argc, char** argv, Argumentos& a) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--json") == 0) {
      a.json = true;
    } else if (std::strcmp(argv[i], "--svg") == 0 && i + 1 < argc) {
      a.svg = argv[++i];
    } else if (argv[i][0] != '-' && a.guion.empty()) {
      a.guion = argv[i];
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--ayuda") == 0) return uso(stdout);
  Argumentos a;
  if (!leerArgumentos(argc, argv, a)) return uso();
  std::ifstream archivo;
  std::istringstream porDefecto{std::string(sesion::guionPorDefecto)};
  std::istream* in = &porDefecto;
  std::string nombre = "(guion de por defecto)";
  if (!a.guion.empty()) {
    archivo.open(a.guion, std::ios::binary);
    if (!archivo) {
      std::fprintf(stderr, "vadrilo-sesion: no se puede leer el guion %s\n", a.guion.c_str());
      return 2;
    }
    in = &archivo;
    nombre = a.guion;
    // Una tubería no vuelve atrás: se lee entera, como antes.
    if (archivo.tellg() < 0) {
      std::ostringstream todo;
      todo << archivo.rdbuf();
      porDefecto.str(todo.str());
      in = &porDefecto;
    }
  }
  auto error = [&](const sesion::ErrorGuion& e) {
    std::fprintf(stderr, "vadrilo-sesion: %s, línea %d: %s\n", nombre.c_str(), e.linea,
                 e.mensaje.c_str());
    return 2;
  };
  // Se comprueba entero antes de correr nada, y se corre leyéndolo otra vez: el guion no se
  // guarda en memoria, sea lo largo que sea.
  if (auto e = sesion::comprobar(*in)) return error(*e);
  in->clear();
  in->seekg(0);
  try {
    if (auto e = sesion::correr(*in, stdout, a.json, a.svg)) return error(*e);
  } catch (const std::exception& e) {
    // Lo que no deja ni crear el mundo (una carpeta temporal que no sirve): una línea y fuera.
    std::fprintf(stderr, "vadrilo-sesion: %s\n", e.what());
    return 1;
  }
  return 0;
}
