// Las aplicaciones que trae el sistema: cada mundo empieza con las de un usuario de 10.4 o de
// 10.5 en /Applications (y unas pocas en Utilities), paquetes de verdad con su Info.plist y su
// ejecutable, para que el panel de abrir tenga qué listar y abrir una funcione. Sus programas
// sólo esperan en su bucle, como una aplicación a la que nadie toca.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "almacen_preferencias.h"
#include "estado_mundo.h"
#include "launchd.h"
#include "plataforma/bucle.h"

namespace plataforma::interno {
namespace {

namespace fs = std::filesystem;

// One row per bundle. carpeta may include a subfolder, so "Utilities/Console.app" lands in
// Applications/Utilities/Console.app. ejecutable serves as the file name under MacOS and as both
// CFBundleExecutable and CFBundleName, which keeps the three in agreement.
struct AplicacionDelSistema {
  const char* carpeta;  // dentro de /Applications
  const char* ejecutable;
  const char* identificador;
  const char* version104;  // nulo: no viene con 10.4
  const char* version105;  // nulo: no viene con 10.5
};

// clang-format off
constexpr AplicacionDelSistema aplicaciones[] = {
//  carpeta                           ejecutable           identificador                   10.4     10.5
  {"Address Book.app",               "Address Book",      "com.apple.AddressBook",        "4.0",   "4.1"},
  {"Automator.app",                  "Automator",         "com.apple.Automator",          "1.0",   "2.0"},
  {"Calculator.app",                 "Calculator",        "com.apple.calculator",         "4.0",   "4.2"},
  {"Chess.app",                      "Chess",             "com.apple.Chess",              "2.1",   "2.4"},
  {"Dashboard.app",                  "Dashboard",         "com.apple.dashboardlauncher",  "1.0",   "1.6"},
  {"Dictionary.app",                 "Dictionary",        "com.apple.Dictionary",         "1.0",   "2.0"},
  {"DVD Player.app",                 "DVD Player",        "com.apple.DVDPlayer",          "4.6",   "5.0"},
  {"Font Book.app",                  "Font Book",         "com.apple.FontBook",           "2.0",   "2.1"},
  {"Front Row.app",                  "Front Row",         "com.apple.frontrowlauncher",   nullptr, "2.0"},
  {"iCal.app",                       "iCal",              "com.apple.iCal",               "2.0",   "3.0"},
  {"iChat.app",                      "iChat",             "com.apple.iChat",              "3.0",   "4.0"},
  {"Image Capture.app",              "Image Capture",     "com.apple.Image_Capture",      "4.0",   "5.0"},
  {"Internet Connect.app",           "Internet Connect",  "com.apple.InternetConnect",    "1.4",   nullptr},
  {"iSync.app",                      "iSync",             "com.apple.isync",              "2.1",   "3.0"},
  {"iTunes.app",                     "iTunes",            "com.apple.iTunes",             "6.0",   "7.5"},
  {"Mail.app",                       "Mail",              "com.apple.mail",               "2.0",   "3.0"},
  {"Photo Booth.app",                "Photo Booth",       "com.apple.PhotoBooth",         nullptr, "2.0"},
  {"Preview.app",                    "Preview",           "com.apple.Preview",            "3.0",   "4.0"},
  {"QuickTime Player.app",           "QuickTime Player",  "com.apple.quicktimeplayer",    "7.0",   "7.3"},
  {"Safari.app",                     "Safari",            "com.apple.Safari",             "2.0",   "3.0"},
  {"Sherlock.app",                   "Sherlock",          "com.apple.Sherlock",           "3.6",   nullptr},
  {"Spaces.app",                     "Spaces",            "com.apple.spaceslauncher",     nullptr, "1.0"},
  {"Stickies.app",                   "Stickies",          "com.apple.Stickies",           "5.0",   "6.0"},
  {"System Preferences.app",         "System Preferences","com.apple.systempreferences",  "3.4",   "7.0"},
  {"TextEdit.app",                   "TextEdit",          "com.apple.TextEdit",           "1.4",   "1.5"},
  {"Time Machine.app",               "Time Machine",      "com.apple.backup.launcher",    nullptr, "1.0"},
  {"Utilities/Activity Monitor.app", "Activity Monitor",  "com.apple.ActivityMonitor",    "1.5",   "10.5"},
  {"Utilities/Console.app",          "Console",           "com.apple.Console",            "1.5",   "10.5"},
  {"Utilities/Disk Utility.app",     "Disk Utility",      "com.apple.DiskUtility",        "10.5",  "11.0"},
  {"Utilities/Terminal.app",         "Terminal",          "com.apple.Terminal",           "1.5",   "2.0"},
};
// clang-format on

// Una aplicación del sistema abierta: sólo espera en su bucle.
int programaDeAplicacion(int, char**) {
  // Blocks here until the loop ends, and only then does the program exit with 0. The arguments are
  // ignored, which lets one function serve every row of the table.
  correrBucle();
  return 0;
}

// Un archivo del sistema que no se puede escribir deja el mundo a medias: no hay con qué seguir.
void escribirDelSistema(const fs::path& ruta, std::string_view bytes, mode_t modo) {
  // The error is not looked at here: if the folder could not be made, the open below fails too and
  // ends in the abort.
  std::error_code ec;
  fs::create_directories(ruta.parent_path(), ec);
  // O_EXCL demands that the file not exist yet, so installing twice under the same root aborts
  // instead of overwriting. The process umask still trims modo: 0755 under umask 077 leaves 0700.
  int fd = ::open(ruta.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, modo);
  // A short write counts as a failure and is not retried.
  bool bien =
      fd >= 0 && ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  // The close stands to the left of && so that the descriptor is released even when the write
  // failed, and an error from close itself also counts.
  if (fd >= 0) bien = ::close(fd) == 0 && bien;
  if (!bien) {
    std::fprintf(stderr, "vadrilo: no se pudo escribir %s\n", ruta.c_str());
    std::abort();
  }
}

// Writes Info.plist first, then the executable, and last ties the executable's path to the
// function that plays its part. For Calculator with version "4.0" that gives
// Calculator.app/Contents/Info.plist and Calculator.app/Contents/MacOS/Calculator.
void instalarAplicacion(EstadoMundo& m, const AplicacionDelSistema& a, const char* version) {
  const fs::path contents = m.raiz / "Applications" / a.carpeta / "Contents";
  Diccionario info;
  info.emplace("CFBundleExecutable", Valor::cadena(a.ejecutable));
  info.emplace("CFBundleIdentifier", Valor::cadena(a.identificador));
  info.emplace("CFBundleInfoDictionaryVersion", Valor::cadena("6.0"));
  info.emplace("CFBundleName", Valor::cadena(a.ejecutable));
  info.emplace("CFBundlePackageType", Valor::cadena("APPL"));
  info.emplace("CFBundleShortVersionString", Valor::cadena(version));
  // info is moved away here, so any further key has to be added above this line.
  escribirDelSistema(contents / "Info.plist",
                     serializarLista(Valor::diccionario(std::move(info))).value(), 0644);
  const fs::path ejecutable = contents / "MacOS" / a.ejecutable;
  // The content is plain text, not a program; the behaviour comes from the function registered
  // below. The mode adds the execute bits that Info.plist does not get.
  escribirDelSistema(ejecutable, "programa del sistema simulado\n", 0755);
  // The key is the full path under m.raiz, so a lookup has to spell it the same way. An entry
  // already present for that path is replaced.
  m.programas.insert_or_assign(ejecutable.string(), &programaDeAplicacion);
}

}  // namespace

// Needs m.raiz and m.opciones already set, since the paths and the choice of column come from
// them. Of the 30 rows, 26 are installed for tiger and 28 otherwise.
void instalarAplicacionesDelSistema(EstadoMundo& m) {
  // Any system other than tiger takes the 10.5 column, so a further value of Sistema would
  // silently get those versions.
  const bool tiger = m.opciones.sistema == sim::Sistema::tiger;
  for (const AplicacionDelSistema& a : aplicaciones) {
    // A null version skips the row: Front Row is left out on tiger, Sherlock on the other.
    if (const char* version = tiger ? a.version104 : a.version105)
      instalarAplicacion(m, a, version);
  }
}

}  // namespace plataforma::interno
