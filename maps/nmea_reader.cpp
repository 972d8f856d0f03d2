/*
 * Turns one line of NMEA text into a Sentence, and the times of successive sentences into replay
 * waits. A line passes the checksum first, is then split at its commas, and its three-letter type
 * decides which fields hold the time, the fix indicator and the coordinates. Coordinates are read
 * only after the indicator reports a fix, so a sentence without one can still carry a time.
 * Parsing keeps no state; Pace remembers the last time it was given, so it needs the sentences in
 * log order and one object per log.
 */
#include "maps/nmea_reader.h"

#include <charconv>
#include <cmath>
#include <vector>

namespace veyrol::nmea {

namespace {

using std::chrono::milliseconds;

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }

// Empty fields are kept, because the meaning of a field lies in its position: "A,,B" gives three.
// There is at least one field even for empty input, which lets parseSentence read fields[0]
// unchecked. The views point into the caller's text and must not outlive it.
std::vector<std::string_view> splitFields(std::string_view body) {
  std::vector<std::string_view> fields;
  std::size_t from = 0;
  for (;;) {
    const std::size_t comma = body.find(',', from);
    if (comma == std::string_view::npos) {
      fields.push_back(body.substr(from));
      return fields;
    }
    fields.push_back(body.substr(from, comma - from));
    from = comma + 1;
  }
}

// A sentence may end early; a missing field reads as empty, just like one sent without a value.
std::string_view field(const std::vector<std::string_view>& fields, std::size_t index) {
  return index < fields.size() ? fields[index] : std::string_view{};
}

// Digits with at most one decimal point, nothing else: no sign, no exponent, no "inf".
std::optional<double> plainDecimal(std::string_view text) {
  if (text.empty() || text.size() > 20) return std::nullopt;
  int points = 0, digits = 0;
  for (char c : text) {
    if (c == '.') {
      ++points;
    } else if (isDigit(c)) {
      ++digits;
    } else {
      return std::nullopt;
    }
  }
  // "5." and ".5" pass, a lone "." does not. The character check comes first because from_chars
  // alone would also take "-5", "1e5" and "inf".
  if (points > 1 || digits == 0) return std::nullopt;
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// hhmmss with an optional fraction of a second.
std::optional<milliseconds> timeOfDay(std::string_view text) {
  if (text.size() < 6) return std::nullopt;
  for (int i = 0; i < 6; ++i) {
    if (!isDigit(text[i])) return std::nullopt;
  }
  const int hours = (text[0] - '0') * 10 + (text[1] - '0');
  const int minutes = (text[2] - '0') * 10 + (text[3] - '0');
  const int seconds = (text[4] - '0') * 10 + (text[5] - '0');
  // Second 60 is let through for leap seconds, so "235960" gives 86,400,000 ms, a full day.
  if (hours > 23 || minutes > 59 || seconds > 60) return std::nullopt;
  double fraction = 0;
  if (text.size() > 6) {
    if (text[6] != '.') return std::nullopt;
    if (text.size() > 7) {
      // The text passed on keeps its point: "123519.50" hands over ".50" and ends as 45,319,500
      // ms. A point with nothing after it counts as no fraction.
      const auto f = plainDecimal(text.substr(6));
      if (!f) return std::nullopt;
      fraction = *f;
    }
  }
  return milliseconds((hours * 3600LL + minutes * 60LL + seconds) * 1000LL + std::llround(fraction * 1000));
}

// One coordinate, "ddmm.mmm" or "dddmm.mmm" with its hemisphere letter.
std::optional<double> coordinate(std::string_view text, std::string_view hemisphere, std::size_t degreeDigits,
                                 double maxDegrees, char positive, char negative) {
  if (hemisphere.size() != 1 || (hemisphere[0] != positive && hemisphere[0] != negative)) return std::nullopt;
  const std::size_t point = text.find('.');
  const std::size_t whole = point == std::string_view::npos ? text.size() : point;
  // Receivers write the degrees with or without leading zeros; the minutes always take two digits.
  if (whole < 3 || whole > degreeDigits + 2) return std::nullopt;
  const auto value = plainDecimal(text);
  if (!value) return std::nullopt;
  // Degrees and minutes share one number, with the degrees in the hundreds. "4807.038" splits into
  // 48 and 7.038, and 48 + 7.038 / 60 = 48.1173; with "S" the result is negative.
  const double degrees = std::floor(*value / 100);
  const double minutes = *value - degrees * 100;
  if (minutes >= 60) return std::nullopt;
  const double result = degrees + minutes / 60;
  // Tested after the minutes are added, so "9000.000" is a valid latitude and "9000.600" is not.
  if (result > maxDegrees) return std::nullopt;
  return hemisphere[0] == negative ? -result : result;
}

std::optional<Position> position(const std::vector<std::string_view>& fields, std::size_t first) {
  const auto latitude = coordinate(field(fields, first), field(fields, first + 1), 2, 90, 'N', 'S');
  const auto longitude = coordinate(field(fields, first + 2), field(fields, first + 3), 3, 180, 'E', 'W');
  if (!latitude || !longitude) return std::nullopt;
  return Position{*latitude, *longitude};
}

// GGA's quality: 1 to 8 are fixes of one kind or another, 0 is none.
bool ggaFix(std::string_view quality) { return quality.size() == 1 && quality[0] >= '1' && quality[0] <= '8'; }

// GNS gives one mode letter per satellite system; "N" for each that has no fix.
bool gnsFix(std::string_view mode) {
  // One system with a fix is enough: "AN" passes, while "NN" and an empty field do not. An unknown
  // letter rejects the whole field, whatever stands before it.
  bool any = false;
  for (char c : mode) {
    if (std::string_view("ADPRFEMS").find(c) != std::string_view::npos) {
      any = true;
    } else if (c != 'N') {
      return false;
    }
  }
  return any;
}

// RMC: status "A"; from NMEA 2.3 on a mode letter follows the magnetic variation, "N" when the
// data are not valid.
bool rmcFix(std::string_view status, std::string_view mode) {
  if (status != "A") return false;
  // An empty mode passes, since older sentences end before that field; status "A" alone then
  // decides.
  return mode != "N";
}

}  // namespace

std::optional<Sentence> parseSentence(std::string_view line) {
  if (line.size() < 6 || line[0] != '$') return std::nullopt;
  std::string_view body = line.substr(1);
  const std::size_t star = body.find('*');
  if (star != std::string_view::npos) {
    const std::string_view sum = body.substr(star + 1);
    if (sum.size() != 2) return std::nullopt;
    const int high = hexDigit(sum[0]), low = hexDigit(sum[1]);
    if (high < 0 || low < 0) return std::nullopt;
    unsigned char computed = 0;
    // The checksum is the XOR of the characters between "$" and "*", both excluded.
    for (char c : body.substr(0, star)) computed ^= static_cast<unsigned char>(c);
    if (computed != high * 16 + low) return std::nullopt;
    body = body.substr(0, star);
  }
  const std::vector<std::string_view> fields = splitFields(body);
  const std::string_view address = fields[0];
  // Two letters of talker and three of type; "P..." addresses are a maker's own sentences.
  if (address.size() != 5 || address[0] == 'P') return std::nullopt;
  for (char c : address) {
    if (!isUpper(c)) return std::nullopt;
  }
  Sentence s;
  s.talker = std::string(address.substr(0, 2));
  const std::string_view type = address.substr(2);
  if (type == "RMC") {
    s.kind = Sentence::Kind::Rmc;
    s.timeOfDay = timeOfDay(field(fields, 1));
    // The fix stays empty too when either coordinate is malformed; the sentence itself is still
    // returned with its time.
    if (rmcFix(field(fields, 2), field(fields, 12))) s.fix = position(fields, 3);
  } else if (type == "GGA") {
    s.kind = Sentence::Kind::Gga;
    s.timeOfDay = timeOfDay(field(fields, 1));
    if (ggaFix(field(fields, 6))) s.fix = position(fields, 2);
  } else if (type == "GNS") {
    s.kind = Sentence::Kind::Gns;
    s.timeOfDay = timeOfDay(field(fields, 1));
    if (gnsFix(field(fields, 6))) s.fix = position(fields, 2);
  } else if (type == "ZDA") {
    s.kind = Sentence::Kind::Zda;
    s.timeOfDay = timeOfDay(field(fields, 1));
  }
  // A well-formed sentence of another type comes back as Other, with no time or fix, rather than
  // as nothing.
  return s;
}

milliseconds Pace::waitBefore(const Sentence& sentence) {
  using Kind = Sentence::Kind;
  const bool stepsTime = sentence.kind == Kind::Rmc || sentence.kind == Kind::Gga || sentence.kind == Kind::Gns;
  if (!stepsTime || !sentence.timeOfDay) return milliseconds(0);
  const milliseconds now = *sentence.timeOfDay;
  const std::optional<milliseconds> last = last_;
  // Stored before the step is judged, so after a cut in the log the next wait is measured from the
  // new time. Sentences without a usable time leave it alone.
  last_ = now;
  if (!last) return milliseconds(0);
  constexpr milliseconds kDay{24LL * 3600 * 1000};
  milliseconds step = now - *last;
  // From 23:59:59 to 00:00:00 the step is -86,399,000 ms; adding a day makes it 1,000. A step back
  // of a few seconds is above minus half a day, stays negative and costs no wait.
  if (step < -kDay / 2) step += kDay;
  if (step < milliseconds(0) || step > kMaxStep) return milliseconds(0);
  return step;
}

}  // namespace veyrol::nmea
