// The window with the sample scene: for looking at the backend, and for timing its start-up
// against a bare Qt Quick window (tools/bench-qt-startup.sh). Takes the app's window options.
#include <QString>
#include <cstdio>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "bench/qt/sample_scene.h"
#include "engines/qt/window_runner.h"

int main(int argc, char** argv) {
  using namespace veyrol;
  std::vector<std::string> args(argv + 1, argv + argc);
  // --make-assets DIR writes the scene's images and stops.
  if (args.size() == 2 && args[0] == "--make-assets")
    return qt::sample::writeAssets(QString::fromStdString(args[1])) ? 0 : 1;
  std::string error;
  CommandLine cl = parseCommandLine(args, error);
  if (!error.empty()) {
    std::fprintf(stderr, "qt_sample_window: %s\n", error.c_str());
    return 2;
  }
  qt::QtWindowOptions options;
  options.dataDir = cl.dataDir;
  options.assetDir = cl.assetDir;
  options.width = cl.width;
  options.height = cl.height;
  options.scale = cl.scale > 0 ? cl.scale : 1;
  options.exitAfterFirstFrame = cl.exitAfterFirstFrame;
  options.exitAfterMs = cl.exitAfterMs;
  int qtArgc = 1;
  return qt::runQtWindow(qtArgc, argv, options, [&](display::Runtime& runtime) {
    if (options.assetDir.empty()) std::fprintf(stderr, "qt_sample_window: no --assets, images left out\n");
    qt::sample::buildHomeLikeScene(runtime.stage(), runtime.contentWidth(), runtime.contentHeight());
  });
}
