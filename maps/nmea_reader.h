#pragma once
// Positions from an NMEA 0183 stream (a receiver's serial line or a log of one). Bytes come in
// pieces of any size; complete sentences come out parsed. A sentence gives a position only when
// it says itself that it is a fix: nothing is carried over from one sentence to the next, so a
// receiver that keeps sending its last coordinates while it has no fix never moves the position.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace veyrol::nmea {

struct Position {
  double latitude = 0, longitude = 0;  // degrees, north and east positive
};

struct Sentence {
  enum class Kind { Rmc, Gga, Gns, Zda, Other };
  Kind kind = Kind::Other;
  std::string talker;  // "GP", "GN", "BD", ...
  // UTC time of day, when the sentence carries a well-formed one.
  std::optional<std::chrono::milliseconds> timeOfDay;
  // Set only when the sentence says it is a fix and carries well-formed coordinates.
  std::optional<Position> fix;
};

// One sentence, without its line ending. Nothing when it is not a well-formed sentence: a
// checksum that does not match (a sentence without one is taken as it is), no "$", a bad
// address, or a proprietary one.
std::optional<Sentence> parseSentence(std::string_view line);

// Cuts a byte stream into candidate sentences: each starts at "$" and ends at a line ending.
// Bytes outside a sentence (NULs, binary protocols, noise) are skipped without a look at each
// one; a sentence that holds a byte no sentence may hold, or runs longer than any sentence can,
// is dropped whole. A "$" inside a sentence starts a new one, so a line cut off in the middle
// loses only itself.
class LineSplitter {
 public:
  // The longest sentence kept, line ending excluded (the standard's 82 with room for receivers
  // that run over it).
  static constexpr std::size_t kMaxLine = 160;

  // Calls onLine(std::string_view) for every sentence the bytes complete.
  template <class OnLine>
  void feed(std::string_view bytes, OnLine&& onLine) {
    std::size_t i = 0;
    while (i < bytes.size()) {
      if (!inLine_) {
        const std::size_t start = bytes.find('$', i);
        if (start == std::string_view::npos) return;
        begin();
        i = start + 1;
        continue;
      }
      const char c = bytes[i++];
      if (c == '\r' || c == '\n') {
        inLine_ = false;
        onLine(std::string_view(line_));
      } else if (c == '$') {
        begin();
      } else if (c < 0x20 || c > 0x7e || line_.size() >= kMaxLine) {
        inLine_ = false;
      } else {
        line_.push_back(c);
      }
    }
  }
  // The stream ended: a last sentence without a line ending still counts.
  template <class OnLine>
  void finish(OnLine&& onLine) {
    if (inLine_ && line_.size() > 1) onLine(std::string_view(line_));
    inLine_ = false;
  }

 private:
  void begin() {
    inLine_ = true;
    line_.assign(1, '$');
  }
  bool inLine_ = false;
  std::string line_;
};

// The pace of a replayed log: how long to wait before a sentence, from the time stamps of the
// position sentences. A step backwards or a jump forwards of more than kMaxStep is a cut in the
// log (or a stamp that is off) and costs no wait, so one stray stamp never holds back the fixes
// after it; midnight is a step of its own size.
class Pace {
 public:
  static constexpr std::chrono::milliseconds kMaxStep{10000};
  std::chrono::milliseconds waitBefore(const Sentence& sentence);

 private:
  std::optional<std::chrono::milliseconds> last_;
};

}  // namespace veyrol::nmea
