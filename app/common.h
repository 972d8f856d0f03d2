#pragma once
// Process-wide helpers every module may reach: the console writers, the text form of numbers
// and LocationRecord, the last known position and the Control clock's text.

#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>

namespace veyrol {

// Numbers as the owner reads them: at most 14 significant digits, no trailing zeros, exponent
// form only below 1e-4 or from 1e14 up. Independent of the process locale.
std::string numberText(double value);

struct LocationRecord {
  double currentLatitude = 0;
  double currentLongitude = 0;
  std::string timeStamp;
};
LocationRecord& locationRecord();

// Where console lines go. The engine installs its console here at start-up; until then lines go
// to standard output.
using ConsoleSink = std::function<void(std::string_view line)>;
void setConsoleSink(ConsoleSink sink);
void setDiagnosticOutput(bool on);
bool diagnosticOutput();
void writeConsoleLine(std::string_view line);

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

// Writes only while diagnostic output is on (decided once at start-up from debugMode).
template <typename... Args>
void print(const Args&... args) {
  if (diagnosticOutput()) writeConsoleLine(detail::consoleLine(args...));
}

}  // namespace veyrol
