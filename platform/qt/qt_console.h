#pragma once
// Console lines to standard output.

#include <string_view>

#include "platform/api/console.h"

namespace veyrol::qt {

class QtConsole : public platform::Console {
 public:
  void writeLine(std::string_view line) override;
};

}  // namespace veyrol::qt
