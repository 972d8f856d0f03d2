// The Map tab pressed, to the first frame that shows the map's tiles: the app in its real window
// (a first visit, then later ones from Home), or with --least the least QML Map (QtLocation's osm
// plugin on the same kind of loopback provider definitions) made on demand in a window of the
// same size, to compare with. Tiles come from a loopback server; a frame counts once two points of
// the map area show the tile's colour, read back from that very frame. tools/bench-map.sh runs
// both side by side.
//
//   map_visit_window [--least] [--visits N]
//   prints a line a visit, the first and N later ones: "visit K: map MS tiles MS view MS pressed MS",
//   the app's times from the end of the cross-fade (when the screen asks for its map) to the first
//   frame with the map, to the first with its tiles there, to the map view made, and the first from
//   the press; the least program's from its request for the map. MAP_VISIT_TRACE=1 prints every
//   request the loopback server gets, with its time.
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QScreen>
#include <QSGRendererInterface>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <clocale>
#include <mutex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/startup.h"
#include "engines/qt/qt_location.h"
#include "engines/qt/qt_window.h"
#include "state/myapp.h"
#include "store/settings_store.h"
#include "tests/engines/qt/loopback_http.h"

namespace {
using namespace veyrol;

const QColor kTile(30, 160, 90);

QByteArray tilePng() {
  QImage tile(256, 256, QImage::Format_RGB32);
  tile.fill(kTile);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  tile.save(&buffer, "PNG");
  return bytes;
}

bool near(QRgb c, QColor want) {
  return std::abs(qRed(c) - want.red()) < 8 && std::abs(qGreen(c) - want.green()) < 8 &&
         std::abs(qBlue(c) - want.blue()) < 8;
}
bool isTile(QRgb c) { return near(c, kTile); }
// A QML Map's own colour, drawn before its tiles come.
bool isMap(QRgb c) { return isTile(c) || near(c, QColor::fromRgbF(0.9, 0.9, 0.9)); }

// Watches the window's frames from arm() on: the time of the first one swapped whose pixels at
// the probe points are the map's (its own colour or a tile's), and of the first with tiles there.
// With OpenGL the pixels are read from the frame before its swap, on the render thread; with the
// software scene graph from the window's surface after it.
class TileFrameProbe {
 public:
  enum Level { kNothing, kMap, kTiles };
  explicit TileFrameProbe(QQuickWindow& window) : window_(window) {
    clock_.start();
    const bool gl = window.rendererInterface()->graphicsApi() == QSGRendererInterface::OpenGL;
    std::printf("scene graph: %s\n", gl ? "OpenGL" : "software");
    if (gl) {
      QObject::connect(&window, &QQuickWindow::afterRendering, &window, [this] {
        if (!armed_ || tilesAt_) return;
        QOpenGLFunctions* f = QOpenGLContext::currentContext()->functions();
        const int h = static_cast<int>(window_.height() * window_.effectiveDevicePixelRatio());
        std::vector<QRgb> pixels;
        for (const QPoint& p : points_) {
          uchar rgba[4] = {};
          f->glReadPixels(p.x(), h - 1 - p.y(), 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
          pixels.push_back(qRgb(rgba[0], rgba[1], rgba[2]));
        }
        inFrame_ = level(pixels);
      }, Qt::DirectConnection);
      QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [this] {
        if (armed_) note(inFrame_);
      }, Qt::DirectConnection);
    } else {
      QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [this] {
        if (!armed_ || tilesAt_) return;
        std::vector<QRgb> pixels;
        for (const QPoint& p : points_) {
          const QImage pixel = window_.screen()->grabWindow(window_.winId(), p.x(), p.y(), 1, 1).toImage();
          pixels.push_back(pixel.isNull() ? 0 : pixel.pixel(0, 0));
        }
        note(level(pixels));
      }, Qt::DirectConnection);
    }
  }
  // Window pixels inside the map, away from its centre (a marker) and its corners (copyright).
  void setArea(const QRectF& r) {
    const qreal dpr = window_.effectiveDevicePixelRatio();
    points_ = {QPoint(int((r.x() + r.width() * 0.25) * dpr), int((r.y() + r.height() * 0.3) * dpr)),
               QPoint(int((r.x() + r.width() * 0.75) * dpr), int((r.y() + r.height() * 0.6) * dpr))};
  }
  // The map item is in the scene from now on: the screen under it may have the map's colour
  // before.
  void viewMade() { viewMade_ = true; }
  qint64 arm() {
    {
      std::lock_guard<std::mutex> lock(framesLock_);
      frames_.clear();
    }
    viewMade_ = false;
    mapAt_ = tilesAt_ = 0;
    inFrame_ = kNothing;
    armed_ = true;
    return now();
  }
  void disarm() { armed_ = false; }
  qint64 now() const { return clock_.nsecsElapsed(); }
  qint64 mapAt() const { return mapAt_; }    // 0: not yet
  // Every frame swapped since arm(): its time and what the probe points showed.
  std::vector<std::pair<qint64, int>> frames() {
    std::lock_guard<std::mutex> lock(framesLock_);
    return frames_;
  }
  qint64 tilesAt() const { return tilesAt_; }

 private:
  static int level(const std::vector<QRgb>& pixels) {
    bool tiles = true, map = true;
    for (QRgb c : pixels) {
      tiles = tiles && isTile(c);
      map = map && isMap(c);
    }
    return tiles ? kTiles : map ? kMap : kNothing;
  }
  void note(int level) {
    const qint64 t = clock_.nsecsElapsed();
    {
      std::lock_guard<std::mutex> lock(framesLock_);
      frames_.push_back({t, level});
    }
    if (level >= kMap && !mapAt_ && viewMade_) mapAt_ = t;
    if (level >= kTiles && !tilesAt_) tilesAt_ = t;
  }
  QQuickWindow& window_;
  QElapsedTimer clock_;
  std::vector<QPoint> points_;
  std::atomic<bool> armed_{false}, viewMade_{false};
  std::atomic<int> inFrame_{kNothing};
  std::atomic<qint64> mapAt_{0}, tilesAt_{0};
  std::mutex framesLock_;
  std::vector<std::pair<qint64, int>> frames_;
};

// Runs the event loop as the app's own does until the condition holds or the time is up.
// (QTest's waits sleep 10 ms between their turns of the loop: a frame due meanwhile would come
// late, and the figures would be the wait's, not the program's.)
bool runUntil(const std::function<bool()>& done, int timeoutMs) {
  if (done()) return true;
  QEventLoop loop;
  QTimer poll, deadline;
  poll.setTimerType(Qt::PreciseTimer);
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  deadline.setSingleShot(true);
  QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
  poll.start(1);
  deadline.start(timeoutMs);
  loop.exec();
  return done();
}
void runFor(int ms) {
  QElapsedTimer t;
  t.start();
  runUntil([&] { return t.elapsed() >= ms; }, ms + 1000);
}

void writeProviders(const QString& folder, const QString& tilesUrl) {
  for (const char* layer : {"", "labels/"})
    for (const char* type : {"street", "satellite", "cycle", "transit", "night-transit", "terrain", "hiking"}) {
      QDir().mkpath(folder + "/" + layer);
      QFile file(folder + "/" + layer + type);
      if (!file.open(QIODevice::WriteOnly)) std::exit(1);
      file.write("{\"UrlTemplate\":\"" + tilesUrl.toUtf8() +
                 "/tiles/%z/%x/%y.png\",\"ImageFormat\":\"png\",\"QImageFormat\":\"RGB32\",\"ID\":\"b-" + type +
                 "\",\"MaximumZoomLevel\":19,\"MapCopyRight\":\"b\",\"DataCopyRight\":\"b\"}");
    }
}

// The map area of the app's Map screen in this window, as the app lays it out.
QRectF g_mapArea;

int runApp(qt::testing_http::LoopbackHttp& server, const QString& dir, int visits) {
  writeProviders(dir + "/repo", server.url());
  {
    QFile nmea(dir + "/fix.nmea");
    if (!nmea.open(QIODevice::WriteOnly)) return 1;
    nmea.write("$GPRMC,101500.00,A,4808.24358,N,01134.52688,E,000.0,000.0,240626,,,A*55\r\n"
               "$GPGGA,101500.00,4808.24358,N,01134.52688,E,1,08,0.9,519.0,M,47.0,M,,*6C\r\n");
  }
  store::SettingsStore(store::KeyValueFileStore((dir + "/data").toStdString())).writeValue("debugMode", false);
  qt::QtWindowOptions options;
  options.dataDir = (dir + "/data").toStdString();
  options.assetDir = VEYROL_ASSET_DIR;
  options.mapProviders = (dir + "/repo").toStdString();
  options.mapCache = (dir + "/cache").toStdString();
  options.nmeaFile = (dir + "/fix.nmea").toStdString();
  qt::QtWindow window(options);
  std::string lastScene;
  qint64 shownAt = 0;
  TileFrameProbe* watching = nullptr;
  window.runtime().events().setListener([&](const display::TraceEvent& e) {
    if (auto* scene = std::get_if<display::SceneShown>(&e)) lastScene = scene->name;
    if (auto* map = std::get_if<display::MapEvent>(&e); map && map->kind == display::MapEvent::Kind::Shown && watching) {
      shownAt = watching->now();
      watching->viewMade();
    }
  });
  App veyrolApp(window.runtime());
  veyrolApp.start();
  window.show();
  if (!QTest::qWaitForWindowExposed(&window.view())) return 1;
  if (!window.waitForFirstFrame()) return 1;
  window.skipTime(1500);
  auto settled = [&](const char* scene) {
    return runUntil([&] { return lastScene == scene && !veyrolApp.scenes().transitioning(); }, 10000);
  };
  if (!settled("menu")) return 1;
  for (int i = 0; i < 3; ++i) window.waitForFrame(200);
  TileFrameProbe probe(window.view());
  watching = &probe;
  probe.setArea(g_mapArea);
  for (int visit = 0; visit <= visits; ++visit) {
    shownAt = 0;
    qint64 fadeEnd = 0;
    const qint64 pressed = probe.arm();
    // Due with the cross-fade's end and made before it, so it runs first: when the screen is
    // built and the map asked for.
    auto fade = window.runtime().after(250, [&] { fadeEnd = probe.now(); });
    (*appState().showScreen(4))();
    if (!runUntil([&] { return probe.tilesAt() != 0; }, 10000)) {
      std::fprintf(stderr, "map_visit_window: no frame with tiles on visit %d\n", visit + 1);
      return 1;
    }
    probe.disarm();
    // The cross-fade's frames: the longest time between two of them, from the first frame of the
    // new screen to the fade's end (the screen asks for its map after that).
    const auto frames = probe.frames();
    qint64 fadeGap = 0;
    for (std::size_t i = 1; i < frames.size() && frames[i].first <= fadeEnd; ++i)
      fadeGap = std::max(fadeGap, frames[i].first - frames[i - 1].first);
    std::printf("visit %d: map %.2f tiles %.2f view %.2f pressed %.2f fade %.2f\n", visit + 1,
                (probe.mapAt() - fadeEnd) / 1e6, (probe.tilesAt() - fadeEnd) / 1e6, (shownAt - fadeEnd) / 1e6,
                (probe.mapAt() - pressed) / 1e6, fadeGap / 1e6);
    if (qEnvironmentVariableIsSet("MAP_VISIT_FRAMES"))
      for (const auto& [at, level] : frames)
        std::fprintf(stderr, "  frame %8.2f ms from the fade's end: %s\n", (at - fadeEnd) / 1e6,
                     level == TileFrameProbe::kTiles ? "tiles" : level == TileFrameProbe::kMap ? "map" : "-");
    if (visit == 0) {
      // The real map item's place, for the later visits and for --least.
      auto* item = window.engine().maps().current() ? window.engine().maps().current()->item() : nullptr;
      if (item) {
        const QRectF r = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        std::printf("map area: %.1f %.1f %.1f %.1f\n", r.x(), r.y(), r.width(), r.height());
      }
    }
    settled("mapscene");
    for (int i = 0; i < 3; ++i) window.waitForFrame(100);
    (*appState().showScreen(1))();
    settled("menu");
    for (int i = 0; i < 3; ++i) window.waitForFrame(100);
  }
  return 0;
}

int runLeast(qt::testing_http::LoopbackHttp& server, const QString& dir, int visits) {
  QQuickView view;
  view.setColor(Qt::white);
  view.resize(320, 568);
  view.show();
  if (!QTest::qWaitForWindowExposed(&view)) return 1;
  QQmlComponent rootComponent(view.engine());
  rootComponent.setData("import QtQuick 2.15\nItem {}\n", QUrl());
  auto* root = qobject_cast<QQuickItem*>(rootComponent.create());
  if (!root) return 1;
  root->setParentItem(view.contentItem());
  runFor(60);
  TileFrameProbe probe(view);
  probe.setArea(g_mapArea);
  const QString repo = server.url() + "/repo/";
  for (int visit = 0; visit <= visits; ++visit) {
    const qint64 asked = probe.arm();
    if (qEnvironmentVariableIsSet("MAP_VISIT_TRACE")) std::fprintf(stderr, "visit %d\n", visit + 1);
    QQmlComponent c(view.engine());
    c.setData(QStringLiteral("import QtQuick 2.15\nimport QtLocation 5.15\nimport QtPositioning 5.15\n"
                             "Map {\n x: %1; y: %2; width: %3; height: %4\n"
                             " plugin: Plugin { name: \"osm\"\n"
                             "  PluginParameter { name: \"osm.useragent\"; value: \"least\" }\n"
                             "  PluginParameter { name: \"osm.mapping.providersrepository.address\"; value: \"%5\" }\n"
                             "  PluginParameter { name: \"osm.mapping.cache.directory\"; value: \"%6\" } }\n"
                             " zoomLevel: 16; center: QtPositioning.coordinate(48.1374, 11.5755)\n}\n")
                  .arg(g_mapArea.x())
                  .arg(g_mapArea.y())
                  .arg(g_mapArea.width())
                  .arg(g_mapArea.height())
                  .arg(repo, dir + "/cache")
                  .toUtf8(),
              QUrl());
    // In the window before it completes, as a Map wants it.
    auto* map = qobject_cast<QQuickItem*>(c.beginCreate(view.engine()->rootContext()));
    if (!map) {
      std::fprintf(stderr, "map_visit_window: %s\n", qPrintable(c.errorString()));
      return 1;
    }
    map->setParentItem(root);
    c.completeCreate();
    probe.viewMade();
    const double made = (probe.now() - asked) / 1e6;
    if (!runUntil([&] { return probe.tilesAt() != 0; }, 10000)) {
      std::fprintf(stderr, "map_visit_window: no frame with tiles on visit %d\n", visit + 1);
      return 1;
    }
    probe.disarm();
    std::printf("visit %d: map %.2f tiles %.2f view %.2f\n", visit + 1, (probe.mapAt() - asked) / 1e6,
                (probe.tilesAt() - asked) / 1e6, made);
    runFor(300);
    delete map;
    runFor(300);
  }
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  bool least = false;
  int visits = 10;
  g_mapArea = QRectF(4.8, 170, 310.4, 313);
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--least")) least = true;
    else if (!std::strcmp(argv[i], "--visits") && i + 1 < argc) visits = std::max(0, std::atoi(argv[++i]));
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qgetenv("QT_QPA_PLATFORM") == "offscreen" && qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
    qputenv("QT_QUICK_BACKEND", "software");
  QGuiApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  QTemporaryDir temp;
  const QByteArray tile = tilePng();
  QByteArray definition;
  QElapsedTimer sinceStart;
  sinceStart.start();
  const bool trace = qEnvironmentVariableIsSet("MAP_VISIT_TRACE");
  qt::testing_http::LoopbackHttp server([&](const qt::testing_http::Request& r) -> qt::testing_http::Response {
    if (trace) std::fprintf(stderr, "%9.1f ms %s\n", sinceStart.nsecsElapsed() / 1e6, r.target.constData());
    if (r.path().startsWith("/repo/")) return {200, "application/json", definition};
    return {200, "image/png", tile};
  });
  if (!server.listen()) return 1;
  definition = "{\"UrlTemplate\":\"" + server.url().toUtf8() +
               "/tiles/%z/%x/%y.png\",\"ImageFormat\":\"png\",\"QImageFormat\":\"RGB32\",\"ID\":\"b-least\","
               "\"MaximumZoomLevel\":19,\"MapCopyRight\":\"b\",\"DataCopyRight\":\"b\"}";
  return least ? runLeast(server, temp.path(), visits) : runApp(server, temp.path(), visits);
}
