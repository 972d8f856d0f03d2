// The Data tab clicked on Home, to the window's next frame, in the app's real window, on the
// notebook in DIR/data.json. Each round then waits until the screen has done the rest of its
// building and goes back to Home, as the owner would; the first round is the first visit, the
// later ones find the last visit's screen still to be dropped, as the app leaves it.
//
//   data_tab_window --data-dir DIR [--rounds N]
//   (one line per round on standard output, "data tab first frame after MS ms (first visit)" or
//   "(later visit)"; the app's console
//   is quiet; offscreen with the software scene graph unless told otherwise)
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickView>
#include <QTest>
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/startup.h"
#include "base/console.h"
#include "engines/qt/qt_window.h"
#include "runtime/scene_manager.h"
#include "state/myapp.h"

int main(int argc, char** argv) {
  using namespace veyrol;
  int rounds = 5;
  std::string dataDir;
  for (int i = 1; i + 1 < argc; ++i) {
    if (!std::strcmp(argv[i], "--rounds")) rounds = std::max(1, std::atoi(argv[++i]));
    else if (!std::strcmp(argv[i], "--data-dir")) dataDir = argv[++i];
  }
  if (dataDir.empty()) {
    std::fprintf(stderr, "usage: data_tab_window --data-dir DIR [--rounds N]\n");
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
  QGuiApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");

  qt::QtWindowOptions options;
  options.dataDir = dataDir;
  options.assetDir = VEYROL_ASSET_DIR;
  qt::QtWindow window(options);
  std::string lastScene;
  window.runtime().events().setListener([&](const display::TraceEvent& e) {
    if (auto* scene = std::get_if<display::SceneShown>(&e)) lastScene = scene->name;
  });
  App veyrolApp(window.runtime());
  veyrolApp.start();
  setConsoleSink([](std::string_view) {});
  window.show();
  if (!QTest::qWaitForWindowExposed(&window.view())) return 1;
  if (!window.waitForFirstFrame()) return 1;
  window.skipTime(1500);
  auto settled = [&](const char* scene) {
    return QTest::qWaitFor([&] { return lastScene == scene && !veyrolApp.scenes().transitioning(); }, 20000);
  };
  if (!settled("menu")) return 1;
  window.waitForFrame();

  for (int round = 1; round <= rounds; ++round) {
    const int before = window.framesDrawn();
    QElapsedTimer t;
    t.start();
    // A click on the Data tab (the fifth of six across the tab bar at the bottom), as the owner's.
    QTest::mouseClick(&window.view(), Qt::LeftButton, {},
                      window.toWindow(window.runtime().contentWidth() * 9 / 12, window.runtime().contentHeight() - 25).toPoint());
    while (window.framesDrawn() == before && t.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    const double firstFrame = t.nsecsElapsed() / 1e6;
    std::printf("data tab first frame after %.2f ms (%s visit)\n", firstFrame, round == 1 ? "first" : "later");
    std::fflush(stdout);
    if (!settled("database")) return 1;
    window.waitForFrame();
    (*appState().showScreen(1))();
    if (!settled("menu")) return 1;
    // Home on display and still, a moment as the owner would take before the next press.
    QTest::qWait(300);
  }
  setConsoleSink({});
  return 0;
}
