#pragma once
// The console writers every module may reach: reallyPrint always writes, print only while
// diagnostic output is on (decided once at start-up from debugMode). Both write their arguments
// as text separated by tabs, one line per call. The arguments are written as they are: text from
// outside goes in through plainText, so that it cannot end the line or reach the terminal.

#include <functional>
#include <string>
#include <string_view>
#include <type_traits>

#include "base/line_text.h"
#include "base/number_text.h"

namespace veyrol {

// Where console lines go. The engine's console is installed here at start-up; until then lines
// go to standard output.
using ConsoleSink = std::function<void(std::string_view line)>;
void setConsoleSink(ConsoleSink sink);
void setDiagnosticOutput(bool on);
bool diagnosticOutput();
void writeConsoleLine(std::string_view line);

// The one way a line reaches a descriptor: a single write of the line and its line break, so
// nothing waits in a buffer and lines never interleave. Answers false when it could not.
bool writeLineTo(int fd, std::string_view line);

namespace detail {
inline std::string consoleText(const std::string& v) { return v; }
inline std::string consoleText(std::string_view v) { return std::string(v); }
inline std::string consoleText(const char* v) { return v ? v : "nil"; }
inline std::string consoleText(bool v) { return v ? "true" : "false"; }
inline std::string consoleText(char v) { return std::string(1, v); }
template <typename T>
  requires std::is_arithmetic_v<T>
std::string consoleText(T v) {
  return numberText(static_cast<double>(v));
}
template <typename... Args>
std::string consoleLine(const Args&... args) {
  std::string line;
  bool first = true;
  ((line += (first ? "" : "\t"), line += consoleText(args), first = false), ...);
  return line;
}
}  // namespace detail

// Always writes: its arguments as text, tab-separated, one line.
template <typename... Args>
void reallyPrint(const Args&... args) {
  writeConsoleLine(detail::consoleLine(args...));
}

// Writes only while diagnostic output is on.
template <typename... Args>
void print(const Args&... args) {
  if (diagnosticOutput()) writeConsoleLine(detail::consoleLine(args...));
}

}  // namespace veyrol
