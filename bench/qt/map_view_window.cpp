// Measures the map view in the real window against a loopback tile server: start-up without
// QtLocation, the first map view (QML compiled, QtLocation and QtPositioning loaded) to its
// tiles on screen, a second one, the event loop's longest stall while tiles come in, and the
// tile cache's size against its cap after panning over many tiles.
//
//   map_view_window [--cache-cap-mb N] [--pan-steps N]
#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "engines/qt/qt_window.h"
#include "tests/engines/qt/loopback_http.h"

namespace {
using namespace veyrol;
using qt::testing_http::LoopbackHttp;
using qt::testing_http::Request;
using qt::testing_http::Response;

double statusMb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0) return std::atof(line.c_str() + std::strlen(field)) / 1024.0;
  return 0;
}

bool loaded(const char* library) {
  std::ifstream maps("/proc/self/maps");
  std::stringstream all;
  all << maps.rdbuf();
  return all.str().find(library) != std::string::npos;
}

// Tiles of noise do not compress: each costs the cache about its raw size.
QByteArray noiseTile() {
  QImage tile(256, 256, QImage::Format_RGB32);
  auto* rng = QRandomGenerator::global();
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) tile.setPixel(x, y, 0xff000000u | (rng->generate() & 0xffffffu));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  tile.save(&buffer, "PNG");
  return bytes;
}

qint64 folderBytes(const QString& dir) {
  qint64 total = 0;
  QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    it.next();
    total += it.fileInfo().size();
  }
  return total;
}

// The longest gap between two runs of a zero timer: how long the event thread was held.
class StallMeter : public QObject {
 public:
  void start() {
    longest_ = 0;
    last_.start();
    timer_.setInterval(0);
    connect(&timer_, &QTimer::timeout, this, [this] {
      longest_ = std::max(longest_, last_.nsecsElapsed() / 1e6);
      last_.restart();
    });
    timer_.start();
  }
  double stop() {
    timer_.stop();
    return longest_;
  }

 private:
  QTimer timer_;
  QElapsedTimer last_;
  double longest_ = 0;
};
}  // namespace

int main(int argc, char** argv) {
  int cacheCapMb = 2, panSteps = 40;
  for (int i = 1; i + 1 < argc; ++i) {
    if (!std::strcmp(argv[i], "--cache-cap-mb")) cacheCapMb = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--pan-steps")) panSteps = std::atoi(argv[++i]);
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
  QElapsedTimer sinceStart;
  sinceStart.start();
  QGuiApplication app(argc, argv);
  QTemporaryDir temp;
  // VEYROL_BENCH_KEEP=1 leaves the cache folder behind for a look.
  if (qEnvironmentVariableIsSet("VEYROL_BENCH_KEEP")) {
    temp.setAutoRemove(false);
    std::printf("folder: %s\n", qPrintable(temp.path()));
  }

  const QByteArray tile = noiseTile();
  LoopbackHttp server;
  server.setHandler([&](const Request&) -> Response { return {200, "image/png", tile}; });
  if (!server.listen()) return 1;

  qt::QtWindowOptions options;
  options.dataDir = (temp.path() + "/data").toStdString();
  options.mapCache = (temp.path() + "/cache").toStdString();
  options.mapCacheBytes = static_cast<long long>(cacheCapMb) * 1024 * 1024;
  // The definitions in a folder, as the app ships them, pointing at the loopback tiles.
  for (const char* layer : {"", "labels/"})
    for (const char* type : {"street", "satellite", "cycle", "transit", "night-transit", "terrain", "hiking"}) {
      QDir().mkpath(temp.path() + "/repo/" + layer);
      QFile file(temp.path() + "/repo/" + layer + type);
      QByteArray name = (QByteArray(layer) + type);
      name.replace('/', '-');
      if (!file.open(QIODevice::WriteOnly)) return 1;
      file.write("{\"UrlTemplate\":\"" + server.url().toUtf8() + "/tiles/" + name +
                 "/%z/%x/%y.png\",\"ImageFormat\":\"png\",\"QImageFormat\":\"RGB32\",\"ID\":\"bench-" + name +
                 "\",\"MaximumZoomLevel\":19,\"MapCopyRight\":\"bench\",\"DataCopyRight\":\"bench\"}");
    }
  options.mapProviders = (temp.path() + "/repo").toStdString();
  options.width = 320;
  options.height = 568;
  qt::QtWindow window(options);
  double firstFrame = -1;
  QObject::connect(&window, &qt::QtWindow::firstFrameDrawn, [&](double) { firstFrame = sinceStart.nsecsElapsed() / 1e6; });
  window.show();
  if (!QTest::qWaitFor([&] { return firstFrame >= 0; }, 10000)) return 1;
  std::printf("start-up: first frame %.1f ms, RSS %.1f MB, QtLocation loaded: %s, QtPositioning loaded: %s\n",
              firstFrame, statusMb("VmRSS:"), loaded("libQt" QT_STRINGIFY(QT_VERSION_MAJOR) "Location") ? "yes" : "no",
              loaded("libQt" QT_STRINGIFY(QT_VERSION_MAJOR) "Positioning") ? "yes" : "no");

  const platform::RectF area{0, 114, 320, 356};
  auto tilesShown = [&](int before) {
    return QTest::qWaitFor([&] { return server.countPathsStartingWith("/tiles/") > before && window.waitForFrame(200); },
                           20000);
  };
  for (int round = 1; round <= 2; ++round) {
    const int before = server.countPathsStartingWith("/tiles/");
    StallMeter stalls;
    QElapsedTimer t;
    t.start();
    auto view = window.engine().maps().create(area);
    const double created = t.nsecsElapsed() / 1e6;
    if (!view) return 1;
    view->centerOn(48.137 + round, 11.575);
    stalls.start();
    const bool shown = tilesShown(before);
    const double drawn = t.nsecsElapsed() / 1e6;
    for (int i = 0; i < 5; ++i) window.waitForFrame(200);
    std::printf("map view %d: create() %.1f ms, first frame with fetched tiles after %.1f ms%s, %d tiles fetched, "
                "longest event-loop stall after create() %.1f ms, RSS %.1f MB (peak %.1f MB)\n",
                round, created, drawn, shown ? "" : " (timed out)", server.countPathsStartingWith("/tiles/") - before,
                stalls.stop(), statusMb("VmRSS:"), statusMb("VmHWM:"));
  }

  // Panning: every step shows tiles the cache has not seen.
  auto view = window.engine().maps().create(area);
  view->centerOn(0, 0);
  StallMeter stalls;
  stalls.start();
  qint64 largest = 0;
  for (int step = 0; step < panSteps; ++step) {
    const int before = server.countPathsStartingWith("/tiles/");
    view->centerOn(-60 + step * 3.0, -170 + step * 8.0);
    tilesShown(before);
    largest = std::max(largest, folderBytes(temp.path() + "/cache"));
  }
  for (int i = 0; i < 10; ++i) window.waitForFrame(200);
  const int fetched = server.countPathsStartingWith("/tiles/");
  const double stall = stalls.stop();
  QTest::qWait(200);  // lets the cache finish writing before it is measured
  largest = std::max(largest, folderBytes(temp.path() + "/cache"));
  view.reset();
  std::printf("tile cache: cap %d MB (+%d MB labels), %d tiles of %.0f KB fetched in all; cache folder %.1f MB "
              "at its largest during the visit, %.1f MB once the view is gone; longest stall while panning %.1f ms\n",
              cacheCapMb, cacheCapMb / 4, fetched, tile.size() / 1024.0, largest / 1048576.0,
              folderBytes(temp.path() + "/cache") / 1048576.0, stall);
  return 0;
}
