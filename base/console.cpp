/*
 * Sends each console line to the installed sink, or to standard output while none is set; the sink
 * and the diagnostic switch are function-local statics, ready whenever first used.
 */
#include "base/console.h"

#include <unistd.h>

#include <cerrno>

namespace veyrol {

namespace {
ConsoleSink& sink() {
  static ConsoleSink s;
  return s;
}
bool& diagnostics() {
  static bool on = true;
  return on;
}
}  // namespace

void setConsoleSink(ConsoleSink s) { sink() = std::move(s); }
void setDiagnosticOutput(bool on) { diagnostics() = on; }
bool diagnosticOutput() { return diagnostics(); }

bool writeLineTo(int fd, std::string_view line) {
  std::string out(line);
  out += '\n';
  const char* p = out.data();
  std::size_t left = out.size();
  // A short write carries on from where it stopped, and one broken off by a signal is retried.
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

void writeConsoleLine(std::string_view line) {
  if (sink()) {
    sink()(line);
    return;
  }
  writeLineTo(STDOUT_FILENO, line);
}

}  // namespace veyrol
