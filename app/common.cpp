#include "app/common.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <unistd.h>

namespace veyrol {

std::string numberText(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  if (value == 0) return "0";  // also -0
  // %.14g picks plain or exponent notation exactly as the owner should read it; to_chars does
  // the same without looking at the locale.
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 14);
  if (ec != std::errc{}) return "0";
  return std::string(buffer, end);
}

LocationRecord& locationRecord() {
  static LocationRecord record;
  return record;
}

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

void writeConsoleLine(std::string_view line) {
  if (sink()) {
    sink()(line);
    return;
  }
  std::string out(line);
  out += '\n';
  // write(2) directly: unbuffered, and no interleaving with stdio buffers.
  ssize_t ignored = ::write(STDOUT_FILENO, out.data(), out.size());
  (void)ignored;
}

}  // namespace veyrol
