// The Data tab pressed on Home, to the window's next frame, in the app's real window, on the
// notebook in DIR/data.json. Each round leaves the Data screen for Home again, after the screen
// has done the rest of its building, so every round builds it anew.
//
//   data_tab_window --data-dir DIR [--rounds N]
//   (one line per round on standard output, "data tab first frame after MS ms"; the app's console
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
    (*appState().showScreen(5))();
    while (window.framesDrawn() == before && t.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    const double firstFrame = t.nsecsElapsed() / 1e6;
    std::printf("data tab first frame after %.2f ms\n", firstFrame);
    std::fflush(stdout);
    if (!settled("database")) return 1;
    window.waitForFrame();
    (*appState().showScreen(1))();
    if (!settled("menu")) return 1;
    veyrolApp.scenes().removeHidden();
    window.waitForFrame();
  }
  setConsoleSink({});
  return 0;
}
