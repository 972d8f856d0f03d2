#pragma once
// A headless engine's configuration for widget tests, which touch no files.

#include <filesystem>

#include "platform/headless/headless_engine.h"

namespace veyrol {

inline headless::HeadlessConfig widgetTestConfig() {
  headless::HeadlessConfig c;
  c.documentsDirectory = std::filesystem::temp_directory_path();
  c.assetDirectory = std::filesystem::temp_directory_path();
  return c;
}

}  // namespace veyrol
