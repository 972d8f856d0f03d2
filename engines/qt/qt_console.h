#pragma once
// Console lines to standard output, and to a listener (the script driver) when one is set.

#include <functional>
#include <string>
#include <string_view>

#include "services/console.h"

namespace veyrol::qt {

class QtConsole : public platform::Console {
 public:
  void writeLine(std::string_view line) override;
  void setListener(std::function<void(const std::string&)> listener) { listener_ = std::move(listener); }

 private:
  std::function<void(const std::string&)> listener_;
};

}  // namespace veyrol::qt
