// The window with the sample scene: for looking at the backend, and for timing its start-up
// against a bare Qt Quick window (tools/bench-qt-startup.sh).
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/qt/sample_scene.h"
#include "platform/qt/window_runner.h"

int main(int argc, char** argv) {
  using namespace veyrol;
  std::vector<std::string> args(argv + 1, argv + argc);
  qt::QtWindowOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool hasValue = i + 1 < args.size();
    if (a == "--make-assets" && hasValue) {
      // Writes the scene's images and stops.
      return qt::sample::writeAssets(QString::fromStdString(args[i + 1])) ? 0 : 1;
    } else if (a == "--assets" && hasValue) {
      options.assetDir = args[++i];
    } else if (a == "--scale" && hasValue) {
      options.scale = std::atof(args[++i].c_str());
    } else if (a == "--exit-after-first-frame") {
      options.exitAfterFirstFrame = true;
    } else if (a == "--exit-after" && hasValue) {
      options.exitAfterMs = std::atof(args[++i].c_str());
    } else {
      std::fprintf(stderr, "qt_sample_window: unknown option %s\n", a.c_str());
      return 2;
    }
  }
  if (options.scale <= 0) options.scale = 1;
  int qtArgc = 1;
  return qt::runQtWindow(qtArgc, argv, options, [&](display::Runtime& runtime) {
    if (options.assetDir.empty()) std::fprintf(stderr, "qt_sample_window: no --assets, images left out\n");
    qt::sample::buildHomeLikeScene(runtime.stage(), runtime.contentWidth(), runtime.contentHeight());
  });
}
