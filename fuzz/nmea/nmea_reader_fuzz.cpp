// NMEA from a receiver or a log, whatever the bytes: the same sentences come out whether the
// stream arrives whole or cut anywhere; every sentence is one the splitter may give (a "$",
// printable text, bounded); every position lies on the globe; every time of day lies in a day;
// and no replay waits longer than one step.

#include "fuzz/store/fuzz_support.h"
#include "maps/nmea_reader.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using veyrol::fuzz::require;
using namespace veyrol::nmea;

std::vector<std::string> linesOf(std::string_view bytes, std::size_t cut) {
  std::vector<std::string> lines;
  LineSplitter splitter;
  auto onLine = [&](std::string_view line) { lines.emplace_back(line); };
  splitter.feed(bytes.substr(0, cut), onLine);
  splitter.feed(bytes.substr(cut), onLine);
  splitter.finish(onLine);
  return lines;
}

void checkLine(const std::string& line) {
  require(!line.empty() && line[0] == '$', "a sentence starts with $");
  require(line.size() <= LineSplitter::kMaxLine, "a sentence is bounded");
  for (char c : line) require(c >= 0x20 && c <= 0x7e, "a sentence is printable");
}

void checkSentence(const Sentence& s, Pace& pace) {
  if (s.fix) {
    require(std::isfinite(s.fix->latitude) && std::isfinite(s.fix->longitude), "a fix is a number");
    require(s.fix->latitude >= -90 && s.fix->latitude <= 90, "a latitude on the globe");
    require(s.fix->longitude >= -180 && s.fix->longitude <= 180, "a longitude on the globe");
    require(s.kind != Sentence::Kind::Zda && s.kind != Sentence::Kind::Other, "only position sentences fix");
  }
  if (s.timeOfDay) {
    require(s.timeOfDay->count() >= 0 && s.timeOfDay->count() < 86401000, "a time within a day");
  }
  require(s.talker.size() == 2, "a talker of two letters");
  const auto wait = pace.waitBefore(s);
  require(wait.count() >= 0 && wait <= Pace::kMaxStep, "a wait of one step at most");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> whole = linesOf(bytes, bytes.size());
  const std::size_t cut = size == 0 ? 0 : data[0] % (size + 1);
  require(linesOf(bytes, cut) == whole, "cut anywhere, the same sentences");

  // Byte by byte, as a slow serial line delivers it.
  {
    std::vector<std::string> slow;
    LineSplitter splitter;
    auto onLine = [&](std::string_view line) { slow.emplace_back(line); };
    for (std::size_t i = 0; i < bytes.size(); ++i) splitter.feed(bytes.substr(i, 1), onLine);
    splitter.finish(onLine);
    require(slow == whole, "byte by byte, the same sentences");
  }

  Pace pace;
  for (const std::string& line : whole) {
    checkLine(line);
    if (const auto s = parseSentence(line)) checkSentence(*s, pace);
  }
  // Each line also as a sentence on its own, the way a caller may hand one over.
  if (const auto s = parseSentence(bytes)) checkSentence(*s, pace);
  return 0;
}
