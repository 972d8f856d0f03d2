#pragma once
// Console lines to standard output.

#include <string_view>

#include "services/console.h"

namespace veyrol::qt {

class QtConsole : public platform::Console {
 public:
  void writeLine(std::string_view line) override;
};

}  // namespace veyrol::qt
