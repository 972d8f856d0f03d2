// The texts of the four kinds of message, and the coordinates' text form in them.

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "base/console.h"
#include "base/number_text.h"
#include "messaging/message_bodies.h"
#include "tests/support/number_cases.h"

namespace veyrol {
namespace {

using messaging::coordinateText;
using messaging::parkingNoticeBody;
using messaging::relayCommandBody;
using messaging::sosMessageBody;
using messaging::startingNoticeBody;

// Compares the message bodies with expected strings written out in full. Parking and starting
// notices run over one shared table of positions, whose rows carry the second line expected from
// each, so a new position needs both. The same fixed clock text goes into the parking, starting
// and SOS bodies, while relay commands carry no time. One fixture switches the locale of the whole
// process and puts "C" back afterwards.
const std::string kClock = "09:05:00 hrs";

// Coordinates go into the bodies in the number form the console uses.
TEST(CoordinateTextTest, TheNumberForm) {
  for (const auto& c : test::kNumberCases) EXPECT_EQ(coordinateText(c.value), c.text) << "value " << c.value;
}

// A decimal-comma locale in the process changes none of the texts.
class DecimalCommaLocaleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // setlocale returns null for a locale that is not installed and leaves the current one alone,
    // so the first name that works ends the search. Installed names vary between systems, hence
    // the several spellings.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "de_DE"})
      if (std::setlocale(LC_ALL, name)) return;
    GTEST_SKIP() << "no decimal-comma locale installed";
  }
  // Runs after a skip too. The locale belongs to the process, so without this the comma would
  // carry over into later tests.
  void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

TEST_F(DecimalCommaLocaleTest, NumbersAndBodiesKeepTheDecimalPoint) {
  // Stops here if a point is still in force, since the checks below would then pass without
  // proving anything.
  ASSERT_STREQ(std::localeconv()->decimal_point, ",") << "the locale in force must use a comma";
  for (const auto& c : test::kNumberCases) EXPECT_EQ(numberText(c.value), c.text) << "value " << c.value;
  EXPECT_EQ(parkingNoticeBody(-2, kClock, coordinateText(48.1374), coordinateText(11.5755)),
            "Parked at Level -2 at 09:05:00 hrs\nLocation : 48.1374, 11.5755");
  std::vector<std::string> lines;
  setConsoleSink([&lines](std::string_view line) { lines.emplace_back(line); });
  reallyPrint(0.5);
  // The sink holds a reference to the local lines, so it has to go before the test ends.
  setConsoleSink({});
  EXPECT_EQ(lines, std::vector<std::string>{"0.5"});
}

struct PositionCase {
  const char* name;
  std::string latitude, longitude;
  std::string parkingSecondLine, startingSecondLine;
};

// A coordinate of "0" counts as unknown and is left out. The parking notice keeps its label and
// comma whatever is missing, while the starting notice writes "from Location : " and " , " only
// along with a latitude: 0 and 11.5755 give the bare "11.5755".
const PositionCase kPositions[] = {
    {"no position", "0", "0", "Location : , ", ""},
    {"both known", "48.1374", "11.5755", "Location : 48.1374, 11.5755", "from Location : 48.1374 , 11.5755"},
    {"latitude 0 only", "0", "11.5755", "Location : , 11.5755", "11.5755"},
    {"longitude 0 only", "48.1374", "0", "Location : 48.1374, ", "from Location : 48.1374 , "},
    {"negative", "-33.8688", "-151.2093", "Location : -33.8688, -151.2093", "from Location : -33.8688 , -151.2093"},
};

TEST(ParkingNoticeBodyTest, LevelClockAndKnownCoordinates) {
  for (const auto& p : kPositions) {
    // Level 0 is printed as a number like the others, unlike a coordinate of 0.
    for (int level : {-2, 0, 1, 6}) {
      EXPECT_EQ(parkingNoticeBody(level, kClock, p.latitude, p.longitude),
                "Parked at Level " + std::to_string(level) + " at " + kClock + "\n" + p.parkingSecondLine)
          << p.name << ", level " << level;
    }
  }
}

TEST(StartingNoticeBodyTest, SecondLineByWhichCoordinatesAreKnown) {
  for (const auto& p : kPositions)
    EXPECT_EQ(startingNoticeBody(kClock, p.latitude, p.longitude), "Starting at " + kClock + "\n" + p.startingSecondLine)
        << p.name;
}

TEST(RelayCommandBodyTest, AllEightCommands) {
  const struct {
    int relay;
    bool on;
    const char* body;
  } cases[] = {
      {1, true, "r1on"}, {1, false, "r1off"}, {2, true, "r2on"}, {2, false, "r2off"},
      {3, true, "r3on"}, {3, false, "r3off"}, {4, true, "r4on"}, {4, false, "r4off"},
  };
  for (const auto& c : cases) EXPECT_EQ(relayCommandBody(c.relay, c.on), c.body) << c.relay << " " << c.on;
}

// With an empty location the line break before "at" stays, so that body starts with an empty line.
TEST(SosMessageBodyTest, LocationTextThenTheTime) {
  const struct {
    const char* name;
    std::string location, body;
  } cases[] = {
      {"empty location", "", "\nat : 09:05:00 hrs"},
      {"position", "Current location:\n48.1374, 11.5755", "Current location:\n48.1374, 11.5755\nat : 09:05:00 hrs"},
      {"position and address", "Current location:\n48.1374, 11.5755\nMarienplatz 1\n80331 München",
       "Current location:\n48.1374, 11.5755\nMarienplatz 1\n80331 München\nat : 09:05:00 hrs"},
  };
  for (const auto& c : cases) EXPECT_EQ(sosMessageBody(c.location, kClock), c.body) << c.name;
}

}  // namespace
}  // namespace veyrol
