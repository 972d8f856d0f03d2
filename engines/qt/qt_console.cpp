/*
 * Writes each line to standard output first, then gives the listener its own copy.
 */
#include "engines/qt/qt_console.h"

#include <unistd.h>

#include "base/console.h"

namespace veyrol::qt {

using namespace veyrol::platform;

void QtConsole::writeLine(std::string_view line) {
  writeLineTo(STDOUT_FILENO, line);
  if (listener_) listener_(std::string(line));
}

}  // namespace veyrol::qt
