// The app in its real window: entering the Map screen (to its map view shown and to the first
// frame with tiles) against entering the Control screen, and memory on Home against memory with
// the Map screen open. Tiles come from a loopback server through a folder of provider
// definitions, as the app ships them; the position from a short NMEA log.
//
//   app_map_window [--rounds N] >/dev/null   (the figures go to standard error, the app's console
//   lines to standard output; offscreen with the software scene graph unless told otherwise)
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QQuickView>
#include <QTest>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cctype>
#include <fstream>
#include <sstream>

#include "app/startup.h"
#include "engines/qt/qt_window.h"
#include "state/myapp.h"
#include "store/settings_store.h"
#include "tests/engines/qt/loopback_http.h"

namespace {
using namespace veyrol;

double statusMb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0) return std::atof(line.c_str() + std::strlen(field)) / 1024.0;
  return 0;
}

// Resident memory of the mappings whose file name holds one of the words, and of the rest.
struct Split {
  double matching = 0, anonymous = 0, otherFiles = 0;
};
Split residentBy(std::initializer_list<const char*> words) {
  std::ifstream smaps("/proc/self/smaps");
  std::string line, name;
  Split split;
  while (std::getline(smaps, line)) {
    if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) && line.find('-') < 17) {
      // "start-end perms offset dev inode   path"
      std::istringstream fields(line);
      std::string range, perms, offset, dev, inode;
      fields >> range >> perms >> offset >> dev >> inode;
      std::getline(fields, name);
      name.erase(0, name.find_first_not_of(' '));
    } else if (line.rfind("Rss:", 0) == 0) {
      const double mb = std::atof(line.c_str() + 4) / 1024.0;
      bool match = false;
      for (const char* w : words) match = match || name.find(w) != std::string::npos;
      (match ? split.matching : name.empty() || name[0] == '[' ? split.anonymous : split.otherFiles) += mb;
    }
  }
  return split;
}

QByteArray tilePng() {
  QImage tile(256, 256, QImage::Format_RGB32);
  tile.fill(QColor(240, 236, 226));
  for (int i = 0; i < 256; i += 32) {
    for (int j = 0; j < 256; ++j) {
      tile.setPixel(i, j, 0xffffffff);
      tile.setPixel(j, i, 0xffffffff);
    }
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  tile.save(&buffer, "PNG");
  return bytes;
}
}  // namespace

int main(int argc, char** argv) {
  int rounds = 3;
  for (int i = 1; i + 1 < argc; ++i)
    if (!std::strcmp(argv[i], "--rounds")) rounds = std::max(1, std::atoi(argv[++i]));
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
  QGuiApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  QTemporaryDir temp;

  const QByteArray tile = tilePng();
  qt::testing_http::LoopbackHttp server(
      [&](const qt::testing_http::Request&) -> qt::testing_http::Response { return {200, "image/png", tile}; });
  if (!server.listen()) return 1;
  for (const char* layer : {"", "labels/"})
    for (const char* type : {"street", "satellite", "cycle", "transit", "night-transit", "terrain", "hiking"}) {
      QDir().mkpath(temp.path() + "/repo/" + layer);
      QFile file(temp.path() + "/repo/" + layer + type);
      if (!file.open(QIODevice::WriteOnly)) return 1;
      file.write("{\"UrlTemplate\":\"" + server.url().toUtf8() +
                 "/tiles/%z/%x/%y.png\",\"ImageFormat\":\"png\",\"QImageFormat\":\"RGB32\",\"ID\":\"b-" + type +
                 "\",\"MaximumZoomLevel\":19,\"MapCopyRight\":\"b\",\"DataCopyRight\":\"b\"}");
    }
  {
    QFile nmea(temp.path() + "/fix.nmea");
    if (!nmea.open(QIODevice::WriteOnly)) return 1;
    nmea.write("$GPRMC,101500.00,A,4808.24358,N,01134.52688,E,000.0,000.0,240626,,,A*55\r\n"
               "$GPGGA,101500.00,4808.24358,N,01134.52688,E,1,08,0.9,519.0,M,47.0,M,,*6C\r\n");
  }
  // Quiet console: the figures are the output.
  store::SettingsStore(store::KeyValueFileStore((temp.path() + "/data").toStdString())).writeValue("debugMode", false);

  qt::QtWindowOptions options;
  options.dataDir = (temp.path() + "/data").toStdString();
  options.assetDir = VEYROL_ASSET_DIR;
  options.mapProviders = (temp.path() + "/repo").toStdString();
  options.mapCache = (temp.path() + "/cache").toStdString();
  options.nmeaFile = (temp.path() + "/fix.nmea").toStdString();
  qt::QtWindow window(options);
  std::string lastScene;
  bool mapShown = false;
  window.runtime().events().setListener([&](const display::TraceEvent& e) {
    if (auto* scene = std::get_if<display::SceneShown>(&e)) lastScene = scene->name;
    if (auto* map = std::get_if<display::MapEvent>(&e); map && map->kind == display::MapEvent::Kind::Shown) mapShown = true;
  });
  App veyrolApp(window.runtime());
  veyrolApp.start();
  window.show();
  if (!QTest::qWaitForWindowExposed(&window.view())) return 1;
  if (!window.waitForFirstFrame()) return 1;
  window.skipTime(1500);
  auto settled = [&](const char* scene) {
    return QTest::qWaitFor([&] { return lastScene == scene && !veyrolApp.scenes().transitioning(); }, 10000);
  };
  if (!settled("menu")) return 1;
  window.waitForFrame();
  std::fprintf(stderr, "Home: RSS %.1f MB, peak %.1f MB\n", statusMb("VmRSS:"), statusMb("VmHWM:"));
  // QtLocation, QtPositioning and their plugins; the network's bearer plugins and D-Bus, which
  // the map's network access brings.
  const auto mapLibraries = {"Location", "Positioning", "geoservices", "position", "bearer", "DBus", "dbus"};
  const Split onHome = residentBy(mapLibraries);;

  for (int round = 1; round <= rounds; ++round) {
    QElapsedTimer t;
    t.start();
    (*appState().showScreen(2))();
    settled("control");
    window.waitForFrame();
    const double control = t.nsecsElapsed() / 1e6;
    (*appState().showScreen(1))();
    settled("menu");

    mapShown = false;
    const int tilesBefore = server.countPathsStartingWith("/tiles/");
    t.restart();
    (*appState().showScreen(4))();
    if (!QTest::qWaitFor([&] { return mapShown; }, 10000)) std::fprintf(stderr, "the map view never showed\n");
    const double shown = t.nsecsElapsed() / 1e6;
    // Tiles come from the server on the first visit, from the cache later.
    if (!QTest::qWaitFor(
            [&] { return window.waitForFrame(100) && (round > 1 || server.countPathsStartingWith("/tiles/") > tilesBefore); },
            10000))
      std::fprintf(stderr, "no tiles came\n");
    const double tiles = t.nsecsElapsed() / 1e6;
    std::fprintf(stderr, "round %d: Control on display after %.1f ms; Map view shown after %.1f ms (the cross-fade is 250), "
                "first frame with its tiles after %.1f ms; RSS with the Map screen %.1f MB, peak %.1f MB\n",
                round, control, shown, tiles, statusMb("VmRSS:"), statusMb("VmHWM:"));;
    if (round == 1) {
      const Split withMap = residentBy(mapLibraries);
      std::fprintf(stderr,
                   "         where it went: QtLocation, QtPositioning, their plugins, bearer plugins and D-Bus %+.1f MB, "
                   "heap and other anonymous memory %+.1f MB, other files %+.1f MB\n",
                   withMap.matching - onHome.matching, withMap.anonymous - onHome.anonymous,
                   withMap.otherFiles - onHome.otherFiles);
    }
    (*appState().showScreen(1))();
    settled("menu");
    window.waitForFrame();
    std::fprintf(stderr, "         back on Home: RSS %.1f MB\n", statusMb("VmRSS:"));
  }
  return 0;
}
