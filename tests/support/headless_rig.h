#pragma once
// The headless stack (engine, runtime, host, driver), without the app: for tests of the display list,
// the widgets and the messaging, which build their own objects.

#include <filesystem>
#include <vector>

#include "base/console.h"
#include "engines/headless/stack.h"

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

// The stack's engine and runtime are the rig's own members (rig.engine, rig.runtime).
struct HeadlessRig : headless::Stack {
  explicit HeadlessRig(headless::HeadlessConfig config = widgetTestConfig()) : headless::Stack(std::move(config)) {}
  // The alerts on display, oldest first.
  std::vector<platform::AlertContent> openAlerts() const {
    std::vector<platform::AlertContent> open;
    for (auto& shown : engine.alerts().shown()) open.push_back(shown.content);
    return open;
  }
};

}  // namespace veyrol::test
