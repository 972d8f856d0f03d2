#pragma once
// Console lines kept in order and passed on to the script's output.

#include <functional>
#include <string>
#include <vector>

#include "services/console.h"

namespace veyrol::headless {

// Lines for scripts: console lines and "@..." event lines, in the order they happen.
using OutputLine = std::function<void(const std::string&)>;

class HeadlessConsole : public platform::Console {
 public:
  void writeLine(std::string_view line) override;
  const std::vector<std::string>& lines() const { return lines_; }
  void setOutput(OutputLine out) { out_ = std::move(out); }

 private:
  std::vector<std::string> lines_;
  OutputLine out_;
};

}  // namespace veyrol::headless
