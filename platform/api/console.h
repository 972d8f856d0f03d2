#pragma once
// The console and the app's folders.

#include <filesystem>
#include <string_view>

namespace veyrol::platform {

class Console {
 public:
  virtual ~Console() = default;
  // One line per call, reaching the console at once.
  virtual void writeLine(std::string_view line) = 0;
};

class Files {
 public:
  virtual ~Files() = default;
  // Where settings.json and data.json live.
  virtual std::filesystem::path documentsDirectory() const = 0;
  // Where the app's images live (the folder holding images/, drawable-xhdpi/, Splash.jpg).
  virtual std::filesystem::path assetDirectory() const = 0;
};

}  // namespace veyrol::platform
