// NMEA sentences to positions: which sentences are fixes, receiver logs fed in pieces of any
// size, junk between and inside sentences, and the pace of a replay.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "maps/nmea_reader.h"

namespace {

using namespace veyrol::nmea;
using std::chrono::milliseconds;

// "$<body>*<checksum>" as a receiver writes it.
std::string sentence(const std::string& body) {
  // The checksum is the XOR of the characters between $ and *, neither of which is included. For
  // the body "AB" that is 0x41 ^ 0x42 = 0x03, giving "$AB*03".
  unsigned char sum = 0;
  for (char c : body) sum ^= static_cast<unsigned char>(c);
  // The star, two hex digits and the closing NUL take four bytes. The zero padding matters,
  // because a checksum of one digit is refused.
  char tail[8];
  std::snprintf(tail, sizeof tail, "*%02X", sum);
  return "$" + body + tail;
}

// ---- single sentences -----------------------------------------------------------------------

struct SentenceCase {
  const char* name;
  // The line is passed without its line ending, as LineSplitter's callback would get it.
  std::string line;
  // Whether parseSentence returns a Sentence at all. A sound sentence that reports no position
  // still counts as well formed.
  bool wellFormed;
  // Empty both for a rejected line and for a well-formed one without a usable position; wellFormed
  // tells the two apart.
  std::optional<Position> fix;
};

// GoogleTest prints a parameter through this operator, so a failure shows the row's name instead
// of the struct's bytes.
std::ostream& operator<<(std::ostream& os, const SentenceCase& c) { return os << c.name; }

class SentenceTest : public testing::TestWithParam<SentenceCase> {};

// The checks go from the outside in: first whether the line is a sentence, then whether it has a
// fix, then where the fix is.
TEST_P(SentenceTest, GivesAPositionOnlyForAFix) {
  const SentenceCase& c = GetParam();
  const std::optional<Sentence> s = parseSentence(c.line);
  // This must be an ASSERT, since the lines below dereference s. Once it has passed, an empty s
  // means the row expected a rejection and there is nothing left to compare.
  ASSERT_EQ(s.has_value(), c.wellFormed) << c.line;
  if (!s) return;
  ASSERT_EQ(s->fix.has_value(), c.fix.has_value()) << c.line;
  if (!c.fix) return;
  // The last digit of the minutes in these rows is worth at least 0.00001 / 60, about 1.7e-7
  // degrees. A tolerance of 1e-9 therefore absorbs floating-point rounding but still notices one
  // wrong digit.
  EXPECT_NEAR(s->fix->latitude, c.fix->latitude, 1e-9);
  EXPECT_NEAR(s->fix->longitude, c.fix->longitude, 1e-9);
}

// NMEA writes degrees and minutes run together, with two degree digits for latitude and three for
// longitude. "4808.24358" is 48 degrees and 8.24358 minutes, about 48.137393, and "01134.52688" is
// 11 degrees and 34.52688 minutes, about 11.575448.
const Position kMarienplatz{48 + 8.24358 / 60, 11 + 34.52688 / 60};
// South and west are negative, and the minus covers the minutes as well: -(22 + 54.5 / 60) is
// about -22.908, whereas -22 + 54.5 / 60 would be about -21.092.
const Position kRio{-(22 + 54.5 / 60), -(43 + 10.25 / 60)};

// Coordinates alone never make a fix. RMC needs status A and, where a mode letter is present, not
// N; GGA is taken with quality 1, 2 or 8 but not 0 or 9; GNS needs one system with a fix, so "NA"
// passes, while the unknown letter in "AX" spoils it. A missing checksum is accepted, but one that
// is present must be complete and match. Broken framing, a bad checksum or a bad address rejects
// the line, whereas a bad coordinate such as 61 minutes or 91 degrees only costs the fix.
INSTANTIATE_TEST_SUITE_P(
    Nmea, SentenceTest,
    testing::Values(
        SentenceCase{"RmcActive", sentence("GPRMC,101500.00,A,4808.24358,N,01134.52688,E,0.0,0.0,240626,,,A"), true, kMarienplatz},
        SentenceCase{"RmcVoidStillCarryingCoordinates", sentence("GPRMC,101500.00,V,4808.24358,N,01134.52688,E,0.0,0.0,240626,,,N"), true, std::nullopt},
        SentenceCase{"RmcActiveButModeNotValid", sentence("GPRMC,101500.00,A,4808.24358,N,01134.52688,E,0.0,0.0,240626,,,N"), true, std::nullopt},
        SentenceCase{"RmcWithoutDate", sentence("GPRMC,101500.00,A,4808.24358,N,01134.52688,E,,,,,"), true, kMarienplatz},
        SentenceCase{"RmcBeforeModeLetters", sentence("GPRMC,101500,A,4808.24358,N,01134.52688,E,0.0,0.0,240626,,"), true, kMarienplatz},
        SentenceCase{"GgaQualityZeroStillCarryingCoordinates", sentence("GPGGA,101500.00,4808.24358,N,01134.52688,E,0,00,99.9,,,,,,"), true, std::nullopt},
        SentenceCase{"GgaQualityOne", sentence("GPGGA,101500.00,4808.24358,N,01134.52688,E,1,08,0.9,519.0,M,47.0,M,,"), true, kMarienplatz},
        SentenceCase{"GgaQualityDifferential", sentence("GNGGA,101500.00,4808.24358,N,01134.52688,E,2,12,0.7,519.0,M,47.0,M,,"), true, kMarienplatz},
        SentenceCase{"GgaQualityEight", sentence("GPGGA,101500.00,4808.24358,N,01134.52688,E,8,00,,,,,,,"), true, kMarienplatz},
        SentenceCase{"GgaQualityNineIsNoFix", sentence("GPGGA,101500.00,4808.24358,N,01134.52688,E,9,00,,,,,,,"), true, std::nullopt},
        SentenceCase{"GgaFixWithoutCoordinates", sentence("GPGGA,101500.00,,,,,1,08,0.9,,,,,,"), true, std::nullopt},
        SentenceCase{"GnsModeNoFix", sentence("GNGNS,101500.00,4808.24358,N,01134.52688,E,NN,00,,,,,"), true, std::nullopt},
        SentenceCase{"GnsOneSystemFixed", sentence("GNGNS,101500.00,4808.24358,N,01134.52688,E,NA,09,1.0,519.0,47.0,,"), true, kMarienplatz},
        SentenceCase{"GnsUnknownModeLetter", sentence("GNGNS,101500.00,4808.24358,N,01134.52688,E,AX,09,1.0,519.0,47.0,,"), true, std::nullopt},
        SentenceCase{"GlonassTalker", sentence("GLRMC,101500.00,A,4808.24358,N,01134.52688,E,0.0,0.0,240626,,,A"), true, kMarienplatz},
        SentenceCase{"GalileoTalker", sentence("GAGGA,101500.00,4808.24358,N,01134.52688,E,1,08,0.9,519.0,M,47.0,M,,"), true, kMarienplatz},
        SentenceCase{"BeidouTalkerGB", sentence("GBGNS,101500.00,4808.24358,N,01134.52688,E,A,09,1.0,519.0,47.0,,"), true, kMarienplatz},
        SentenceCase{"BeidouTalkerBD", sentence("BDRMC,101500.00,A,4808.24358,N,01134.52688,E,0.0,0.0,240626,,,A"), true, kMarienplatz},
        SentenceCase{"SouthWest", sentence("GPRMC,120000,A,2254.5000,S,04310.2500,W,0.0,0.0,010126,,,A"), true, kRio},
        SentenceCase{"NoChecksumTakenAsItIs", "$GPGGA,101500.00,4808.24358,N,01134.52688,E,1,08,0.9,519.0,M,47.0,M,,", true, kMarienplatz},
        SentenceCase{"LowerCaseChecksum", "$GPRMC,101500.00,A,4808.24358,N,01134.52688,E,000.0,000.0,240626,,,A*55", true, kMarienplatz},
        SentenceCase{"WrongChecksum", "$GPRMC,101500.00,A,4808.24358,N,01134.52688,E,000.0,000.0,240626,,,A*56", false, std::nullopt},
        SentenceCase{"ChecksumNotHex", "$GPRMC,101500.00,A,4808.24358,N,01134.52688,E,000.0,000.0,240626,,,A*5G", false, std::nullopt},
        SentenceCase{"ChecksumCutShort", "$GPRMC,101500.00,A,4808.24358,N,01134.52688,E,000.0,000.0,240626,,,A*5", false, std::nullopt},
        SentenceCase{"ProprietarySentence", sentence("PUBX,00,101500.00,4808.24358,N,01134.52688,E,519.0,G3"), false, std::nullopt},
        SentenceCase{"BadAddress", sentence("GP-RMC,101500.00,A,4808.24358,N,01134.52688,E"), false, std::nullopt},
        SentenceCase{"OtherSentenceType", sentence("GPGSA,A,3,04,05,09,12,,,,,,,,,2.5,1.3,2.1"), true, std::nullopt},
        SentenceCase{"MinutesOutOfRange", sentence("GPRMC,101500.00,A,4861.00000,N,01134.52688,E,0.0,0.0,240626,,,A"), true, std::nullopt},
        SentenceCase{"LatitudeOverNinety", sentence("GPRMC,101500.00,A,9100.00000,N,01134.52688,E,0.0,0.0,240626,,,A"), true, std::nullopt},
        SentenceCase{"LongitudeOverOneEighty", sentence("GPRMC,101500.00,A,4808.24358,N,18100.00000,E,0.0,0.0,240626,,,A"), true, std::nullopt},
        SentenceCase{"MissingHemisphere", sentence("GPRMC,101500.00,A,4808.24358,,01134.52688,E,0.0,0.0,240626,,,A"), true, std::nullopt},
        SentenceCase{"WrongHemisphereLetter", sentence("GPRMC,101500.00,A,4808.24358,E,01134.52688,N,0.0,0.0,240626,,,A"), true, std::nullopt},
        SentenceCase{"SignedCoordinate", sentence("GPRMC,101500.00,A,-4808.24358,N,01134.52688,E,0.0,0.0,240626,,,A"), true, std::nullopt},
        SentenceCase{"ExponentCoordinate", sentence("GPRMC,101500.00,A,48e2,N,01134.52688,E,0.0,0.0,240626,,,A"), true, std::nullopt},
        SentenceCase{"AddressOnly", "$GPRMC", true, std::nullopt},
        SentenceCase{"NoDollar", "GPRMC,101500.00,A,4808.24358,N,01134.52688,E,,,,,", false, std::nullopt}),
    [](const testing::TestParamInfo<SentenceCase>& info) { return std::string(info.param.name); });

// ---- receiver logs --------------------------------------------------------------------------

std::string lines(const std::vector<std::string>& sentences, const char* ending = "\r\n") {
  std::string all;
  // The ending follows the last sentence too, so a log made here is always complete; rows that
  // need an open last line use sentence() directly.
  for (const auto& s : sentences) all += s + ending;
  return all;
}

// The fixes a stream gives, in order, fed in pieces of `piece` bytes (0: all at once).
std::vector<Position> fixesOf(const std::string& bytes, std::size_t piece = 0) {
  std::vector<Position> fixes;
  // One splitter serves the whole stream, because it has to carry an unfinished line from one
  // piece to the next.
  LineSplitter splitter;
  auto onLine = [&](std::string_view line) {
    // Rejected lines and sentences without a fix are dropped silently, so a row sees only the
    // positions. Repeated positions are kept.
    if (auto s = parseSentence(line); s && s->fix) fixes.push_back(*s->fix);
  };
  // A step of zero would never advance the loop. One more than the size covers everything in one
  // go: 10 bytes give a step of 11 and a single feed.
  if (piece == 0) piece = bytes.size() + 1;
  // substr cuts the last piece to what is left, so 10 bytes in pieces of 7 are fed as 7 and then
  // 3.
  for (std::size_t at = 0; at < bytes.size(); at += piece)
    splitter.feed(std::string_view(bytes).substr(at, piece), onLine);
  // Hands over a last line that has no ending; without this call the row LastLineWithoutEnding
  // would give no fix.
  splitter.finish(onLine);
  return fixes;
}

const Position kA{48 + 8.2 / 60, 11 + 34.5 / 60};
const Position kB{48 + 8.3 / 60, 11 + 34.6 / 60};
const Position kOld{53 + 33.0 / 60, 9 + 59.0 / 60};  // where the receiver was last switched off

struct LogCase {
  const char* name;
  std::string bytes;
  // In the order of the log and with repeats: an RMC and a GGA for the same second count as two
  // fixes.
  std::vector<Position> fixes;
};

std::ostream& operator<<(std::ostream& os, const LogCase& c) { return os << c.name; }

class LogTest : public testing::TestWithParam<LogCase> {};

TEST_P(LogTest, GivesTheFixesItReports) {
  const LogCase& c = GetParam();
  // The result may not depend on where the stream is cut. Single bytes part each \r from its \n
  // and each $ from its address, and 7 and 64 cut sentences at shifting places.
  for (std::size_t piece : {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{64}}) {
    SCOPED_TRACE("pieces of " + std::to_string(piece));
    const std::vector<Position> got = fixesOf(c.bytes, piece);
    EXPECT_EQ(got.size(), c.fixes.size());
    // The size check above does not stop the test, so the shorter length keeps the loop inside
    // both vectors, and a missing fix still shows which positions came through.
    for (std::size_t i = 0; i < std::min(got.size(), c.fixes.size()); ++i) {
      EXPECT_NEAR(got[i].latitude, c.fixes[i].latitude, 1e-9) << "fix " << i;
      EXPECT_NEAR(got[i].longitude, c.fixes[i].longitude, 1e-9) << "fix " << i;
    }
  }
}

// The count constructor is needed, as a literal would end at its first NUL. Fed byte by byte,
// these 3145728 bytes also mean over three million calls to the splitter.
const std::string kNul(3 * 1024 * 1024, '\0');

// A $ starts a sentence afresh wherever it stands. In BadChecksumsAndJunk the RMC broken off after
// "53" therefore does not harm the GGA glued to it, and that GGA gives the first kB. The megabytes
// of NUL have no line ending before the next $, yet the sentence behind them counts, whereas the
// 400 nines after a $ are dropped as overlong up to their line feed. Void sentences give nothing
// even when they carry coordinates, and a date sentence neither gives a fix nor holds back later
// ones. The binary junk needs its explicit length of 6 because it begins with NULs.
INSTANTIATE_TEST_SUITE_P(
    Nmea, LogTest,
    testing::Values(
        LogCase{"VoidThenFix",
                lines({sentence("GPRMC,101500.00,V,5333.000,N,00959.000,E,,,240626,,,N"),
                       sentence("GPGGA,101500.00,5333.000,N,00959.000,E,0,00,99.9,,,,,,"),
                       sentence("GPRMC,101501.00,A,4808.200,N,01134.500,E,0.0,0.0,240626,,,A"),
                       sentence("GPGGA,101501.00,4808.200,N,01134.500,E,1,06,1.2,519.0,M,47.0,M,,")}),
                {kA, kA}},
        LogCase{"FixThenLossThenVoid",
                lines({sentence("GPRMC,101500.00,A,4808.200,N,01134.500,E,0.0,0.0,240626,,,A"),
                       sentence("GPGGA,101501.00,4808.300,N,01134.600,E,0,00,99.9,,,,,,"),
                       sentence("GPRMC,101501.00,V,4808.300,N,01134.600,E,,,240626,,,N"),
                       sentence("GPRMC,101502.00,V,,,,,,,240626,,,N")}),
                {kA}},
        LogCase{"GgaOnly",
                lines({sentence("GPGGA,101500.00,4808.200,N,01134.500,E,1,06,1.2,519.0,M,47.0,M,,"),
                       sentence("GPGGA,101501.00,4808.300,N,01134.600,E,1,06,1.2,519.0,M,47.0,M,,")}),
                {kA, kB}},
        LogCase{"GgaGsaZdaDateFirst",
                lines({sentence("GPZDA,101500.00,24,06,2026,00,00"),
                       sentence("GPGGA,101500.00,4808.200,N,01134.500,E,1,06,1.2,519.0,M,47.0,M,,"),
                       sentence("GPGSA,A,3,04,05,09,12,,,,,,,,,2.5,1.3,2.1")}),
                {kA}},
        LogCase{"GgaGsaZdaDateAtAnotherSecond",
                lines({sentence("GNGGA,101500.00,4808.200,N,01134.500,E,1,06,1.2,519.0,M,47.0,M,,"),
                       sentence("GNGSA,A,3,04,05,09,12,,,,,,,,,2.5,1.3,2.1"),
                       sentence("GNZDA,101501.00,24,06,2026,00,00"),
                       sentence("GNGGA,101502.00,4808.300,N,01134.600,E,1,06,1.2,519.0,M,47.0,M,,")}),
                {kA, kB}},
        LogCase{"LoneDateFarAhead",
                lines({sentence("GPRMC,101500.00,A,4808.200,N,01134.500,E,0.0,0.0,240626,,,A"),
                       sentence("GPZDA,101544.00,24,06,2026,00,00"),
                       sentence("GPRMC,101501.00,A,4808.300,N,01134.600,E,0.0,0.0,240626,,,A")}),
                {kA, kB}},
        LogCase{"BadChecksumsAndJunk",
                lines({sentence("GPRMC,101500.00,A,4808.200,N,01134.500,E,0.0,0.0,240626,,,A"),
                       "$GPRMC,101501.00,A,5333.000,N,00959.000,E,0.0,0.0,240626,,,A*00",
                       "garbage, not a sentence at all",
                       "$GPGGA,101501.00,5333.000,N,00959.0\x01\x02\xff,E,1,06,1.2,,,,,,",
                       "$GPRMC,101501.00,A,53$" + sentence("GPGGA,101502.00,4808.300,N,01134.600,E,1,06,1.2,519.0,M,47.0,M,,"),
                       std::string("\0\0\xb5\x62\x01\x07", 6) + "$$$***,,,",
                       sentence("GPGGA,101503.00,4808.300,N,01134.600,E,1,06,1.2,519.0,M,47.0,M,,")}),
                {kA, kB, kB}},
        LogCase{"MegabytesOfNulBetweenFixes",
                sentence("GPGGA,101500.00,4808.200,N,01134.500,E,1,06,1.2,519.0,M,47.0,M,,") + "\n" + kNul +
                    sentence("GPGGA,101501.00,4808.300,N,01134.600,E,1,06,1.2,519.0,M,47.0,M,,") + "\n",
                {kA, kB}},
        LogCase{"OverlongLineDropped",
                "$GPGGA," + std::string(400, '9') + "\n" +
                    sentence("GPGGA,101501.00,4808.300,N,01134.600,E,1,06,1.2,519.0,M,47.0,M,,") + "\n",
                {kB}},
        LogCase{"BareLineFeeds", lines({sentence("GPGGA,101500.00,4808.200,N,01134.500,E,1,06,1.2,,,,,,")}, "\n"), {kA}},
        LogCase{"BareCarriageReturns", lines({sentence("GPGGA,101500.00,4808.200,N,01134.500,E,1,06,1.2,,,,,,"),
                                               sentence("GPGGA,101501.00,4808.300,N,01134.600,E,1,06,1.2,,,,,,")}, "\r"),
                {kA, kB}},
        LogCase{"LastLineWithoutEnding", sentence("GPGGA,101500.00,4808.200,N,01134.500,E,1,06,1.2,,,,,,"), {kA}},
        LogCase{"BothHemispheres",
                lines({sentence("GPRMC,120000,A,2254.5000,S,04310.2500,W,0.0,0.0,010126,,,A"),
                       sentence("GPRMC,120001,A,3351.5000,S,15112.5000,E,0.0,0.0,010126,,,A"),
                       sentence("GPRMC,120002,A,4042.7000,N,07400.3000,W,0.0,0.0,010126,,,A")}),
                {kRio, {-(33 + 51.5 / 60), 151 + 12.5 / 60}, {40 + 42.7 / 60, -(74 + 0.3 / 60)}}}),
    [](const testing::TestParamInfo<LogCase>& info) { return std::string(info.param.name); });

// ---- the pace of a replay -------------------------------------------------------------------

struct PaceCase {
  const char* name;
  // Each has to be well formed, but none needs a fix: a void sentence still carries a time stamp.
  std::vector<std::string> sentences;
  std::vector<long long> waits;  // milliseconds before each sentence
};

std::ostream& operator<<(std::ostream& os, const PaceCase& c) { return os << c.name; }

class PaceTest : public testing::TestWithParam<PaceCase> {};

TEST_P(PaceTest, WaitsAsTheStampsStep) {
  const PaceCase& c = GetParam();
  // Pace remembers the time between calls, so each row gets a fresh one and its sentences must be
  // passed in order.
  Pace pace;
  std::vector<long long> waits;
  for (const auto& line : c.sentences) {
    const auto s = parseSentence(line);
    // Stops the row before the dereference below, as an unreadable sentence would also shift the
    // later waits.
    ASSERT_TRUE(s) << line;
    waits.push_back(pace.waitBefore(*s).count());
  }
  // Comparing whole vectors also checks their length, so waits needs one entry per sentence,
  // including the 0 for the first.
  EXPECT_EQ(waits, c.waits);
}

// The position is the same each time, since only the stamp matters here. The text goes into the
// field unchanged, so "" makes a sentence without a stamp.
std::string gga(const char* time) { return sentence(std::string("GPGGA,") + time + ",4808.200,N,01134.500,E,1,06,1.2,,,,,,"); }
std::string rmcVoid(const char* time) { return sentence(std::string("GPRMC,") + time + ",V,,,,,,,240626,,,N"); }
std::string zda(const char* time) { return sentence(std::string("GPZDA,") + time + ",24,06,2026,00,00"); }

// A step is waited out only if it is short and forward: one second is, 44 seconds are not. The
// refused stamp still becomes the new reference: after :00 and :44, the step to :01 goes backwards
// and costs nothing, and only :02 waits 1000 again. A date sentence or a missing stamp leaves the
// reference alone, so :01 is then measured from :00 and waits 1000. From 235959 to 000000 is one
// second once a day of 86400 seconds is added.
INSTANTIATE_TEST_SUITE_P(
    Nmea, PaceTest,
    testing::Values(
        PaceCase{"OneHertz", {gga("101500.00"), gga("101501.00"), gga("101502.00")}, {0, 1000, 1000}},
        PaceCase{"SameSecondNoWait", {gga("101500.00"), rmcVoid("101500.00"), gga("101501.00")}, {0, 0, 1000}},
        PaceCase{"FiveHertz", {gga("101500.00"), gga("101500.20"), gga("101500.40")}, {0, 200, 200}},
        PaceCase{"VoidSentencesKeepThePace", {gga("101500"), rmcVoid("101501"), rmcVoid("101502"), gga("101503")}, {0, 1000, 1000, 1000}},
        PaceCase{"DateSentenceFarAheadNeverWaits", {gga("101500"), zda("101544"), gga("101501"), gga("101502")}, {0, 0, 1000, 1000}},
        PaceCase{"StampFarAheadCostsNoWait", {gga("101500"), rmcVoid("101544"), gga("101501"), gga("101502")}, {0, 0, 0, 1000}},
        PaceCase{"StepBackwardsCostsNoWait", {gga("101510"), gga("101500"), gga("101501")}, {0, 0, 1000}},
        PaceCase{"OverMidnight", {gga("235959"), gga("000000"), gga("000001")}, {0, 1000, 1000}},
        PaceCase{"NoStamp", {gga("101500"), gga(""), gga("101501")}, {0, 0, 1000}}),
    [](const testing::TestParamInfo<PaceCase>& info) { return std::string(info.param.name); });

}  // namespace
