// The script driver's line parser on any bytes: it never crashes, and what it reads back as
// words, quoted again as event lines quote them, reads as the same words.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "driver/driver.h"
#include "driver/event_lines.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using veyrol::script::ScriptDriver;
  const std::string line(reinterpret_cast<const char*>(data), size);
  ScriptDriver::Args words;
  std::string error;
  if (!ScriptDriver::parseLine(line, words, error)) {
    if (error.empty()) std::abort();  // a refusal always says why
    return 0;
  }
  std::string again;
  for (const auto& w : words) again += (again.empty() ? "" : " ") + veyrol::script::quoteText(w);
  ScriptDriver::Args reread;
  if (!ScriptDriver::parseLine(again, reread, error) || reread != words) std::abort();
  return 0;
}
