#pragma once
// Console lines to standard output.

#include <string_view>

#include "platform/api/console.h"

namespace veyrol::qt {

using namespace veyrol::platform;

class QtConsole : public Console {
 public:
  void writeLine(std::string_view line) override;
};

}  // namespace veyrol::qt
