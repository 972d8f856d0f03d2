// The window with the sample scene: for looking at the backend, and for timing its start-up
// against a bare Qt Quick window (tools/bench-qt-startup.sh).
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/qt/sample_scene.h"
#include "platform/qt/window_runner.h"

namespace {
// The window's options this program takes: --assets DIR, --scale S, --exit-after MS,
// --exit-after-first-frame.
bool takeOptions(std::vector<std::string>& args, veyrol::qt::QtWindowOptions& options, std::string& error) {
  std::vector<std::string> rest;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&]() -> const std::string* {
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return nullptr;
      }
      return &args[++i];
    };
    if (a == "--assets") {
      const std::string* v = value();
      if (!v) return false;
      options.assetDir = *v;
    } else if (a == "--scale" || a == "--exit-after") {
      const std::string* v = value();
      if (!v) return false;
      char* end = nullptr;
      const double number = std::strtod(v->c_str(), &end);
      if (end == v->c_str() || *end != '\0' || number <= 0) {
        error = a + " needs a positive number";
        return false;
      }
      (a == "--scale" ? options.scale : options.exitAfterMs) = number;
    } else if (a == "--exit-after-first-frame") {
      options.exitAfterFirstFrame = true;
    } else {
      rest.push_back(a);
    }
  }
  args = std::move(rest);
  return true;
}
}  // namespace

int main(int argc, char** argv) {
  using namespace veyrol;
  std::vector<std::string> args(argv + 1, argv + argc);
  qt::QtWindowOptions options;
  std::string error;
  if (!takeOptions(args, options, error)) {
    std::fprintf(stderr, "qt_sample_window: %s\n", error.c_str());
    return 2;
  }
  // --make-assets DIR writes the scene's images and stops.
  if (args.size() == 2 && args[0] == "--make-assets")
    return qt::sample::writeAssets(QString::fromStdString(args[1])) ? 0 : 1;
  int qtArgc = 1;
  return qt::runQtWindow(qtArgc, argv, options, [&](display::Runtime& runtime) {
    if (options.assetDir.empty()) std::fprintf(stderr, "qt_sample_window: no --assets, images left out\n");
    qt::sample::buildHomeLikeScene(runtime.stage(), runtime.contentWidth(), runtime.contentHeight());
  });
}
