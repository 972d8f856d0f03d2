/*
 * Stores each console line first, then hands it to the output if set.
 */
#include "engines/headless/headless_console.h"

namespace veyrol::headless {

using namespace veyrol::platform;

void HeadlessConsole::writeLine(std::string_view line) {
  lines_.emplace_back(line);
  if (out_) out_(std::string(line));
}

}  // namespace veyrol::headless
