#pragma once
// The headless engine and a runtime on it, without the app: for tests of the display list,
// the widgets and the messaging, which build their own objects.

#include <filesystem>
#include <vector>

#include "base/console.h"
#include "platform/display/runtime.h"
#include "platform/headless/headless_engine.h"

namespace veyrol::test {

// Console lines go to standard output again, diagnostics on, as a launch finds them.
inline void resetConsole() {
  setConsoleSink({});
  setDiagnosticOutput(true);
}

// A configuration that touches no files.
inline headless::HeadlessConfig widgetTestConfig() {
  headless::HeadlessConfig c;
  c.documentsDirectory = std::filesystem::temp_directory_path();
  c.assetDirectory = std::filesystem::temp_directory_path();
  return c;
}

struct HeadlessRig {
  explicit HeadlessRig(headless::HeadlessConfig config = widgetTestConfig())
      : engine(std::move(config)), runtime(engine.services()) {
    engine.attach(runtime);
  }
  void advance(double ms) { engine.advance(runtime, ms); }
  // The alerts on display, oldest first.
  std::vector<platform::AlertContent> openAlerts() const {
    std::vector<platform::AlertContent> open;
    for (auto& shown : engine.alerts().shown()) open.push_back(shown.content);
    return open;
  }

  headless::HeadlessEngine engine;
  display::Runtime runtime;
};

}  // namespace veyrol::test
