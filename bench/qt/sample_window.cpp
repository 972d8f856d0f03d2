// The window with the sample scene: for looking at the backend, and for timing its start-up
// against a bare Qt Quick window (tools/bench-qt-startup.sh).
#include <QString>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/qt/sample_scene.h"
#include "platform/qt/window_runner.h"

int main(int argc, char** argv) {
  using namespace veyrol;
  std::vector<std::string> args(argv + 1, argv + argc);
  qt::QtWindowOptions options;
  std::string error;
  if (!qt::takeQtWindowArguments(args, options, error)) {
    std::fprintf(stderr, "qt_sample_window: %s\n", error.c_str());
    return 2;
  }
  // --make-assets DIR writes the scene's images and stops.
  if (args.size() == 2 && args[0] == "--make-assets")
    return qt::sample::writeAssets(QString::fromStdString(args[1])) ? 0 : 1;
  return qt::runQtWindow(argc, argv, options, [&](display::Runtime& runtime, platform::Engine& engine) {
    (void)engine;
    if (options.assetDir.empty()) std::fprintf(stderr, "qt_sample_window: no --assets, images left out\n");
    qt::sample::buildHomeLikeScene(runtime.stage(), runtime.contentWidth(), runtime.contentHeight());
  });
}
