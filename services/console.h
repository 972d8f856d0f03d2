#pragma once
// The console.

#include <string_view>

namespace veyrol::platform {

class Console {
 public:
  virtual ~Console() = default;
  // One line per call, reaching the console at once.
  virtual void writeLine(std::string_view line) = 0;
};

}  // namespace veyrol::platform
