// Position acquisitions on the Map screen: up to eleven reads 1000 ms apart, a fix written to
// LocationRecord and shown at once, "No GPS Signal" once per acquisition that gives up, and a
// failed read that changes nothing.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/screens/map_fixture.h"

namespace veyrol {
namespace {

using test::MapFixture;

// Scripts what the position reads return with the gps command, moves engine time forward with
// advance, and checks the number of reads, the status line, the location text and LocationRecord.
// Entering tab 4 starts an acquisition, and so do the Refresh, Locate and SoS buttons. The first
// read happens during that entry or tap, so a test has to set gps beforehand to influence it.
// While a retry is pending, waitingRequests() counts it.
class MapAcquisitionTest : public MapFixture {};

TEST_F(MapAcquisitionTest, NoPositionForTenSecondsGivesUpAtTheEleventhReadWithOneAlert) {
  enterMap();
  EXPECT_EQ(location().reads(), 1) << "the first read comes as the screen appears";
  // The eleventh read is due 10 s after the screen appeared.
  advance(10000 - kSinceAppearedMs - 1);
  // enterMap returned 50 ms after the screen appeared, so the clock now stands at 50 + 9949 = 9999
  // ms. Reads at 0, 1000 and so on up to 9000 make ten; the next is due in one millisecond.
  EXPECT_EQ(location().reads(), 10);
  EXPECT_TRUE(alerts().empty());
  EXPECT_EQ(status(), "Veyrol Map");

  advance(1);
  EXPECT_EQ(location().reads(), 11);
  ASSERT_EQ(alerts().size(), 1u);
  EXPECT_EQ(alerts()[0].title, "No GPS Signal");
  EXPECT_EQ(alerts()[0].message, "Can't sync with GPS.");
  EXPECT_EQ(alerts()[0].buttons, std::vector<std::string>{"Okay"});
  EXPECT_EQ(status(), "No GPS Signal");
  EXPECT_EQ(map().locationText(), "");
  // With no fix written, the record keeps its zeros.
  EXPECT_EQ(locationRecord().currentLatitude, 0);
  EXPECT_EQ(locationRecord().currentLongitude, 0);

  // Long enough for twenty more reads if the retries were still running.
  advance(20000);
  EXPECT_EQ(location().reads(), 11) << "the acquisition has ended";
  EXPECT_EQ(h().alertHistory().size(), 1u);
  EXPECT_EQ(map().waitingRequests(), 0u);
}

TEST_F(MapAcquisitionTest, AFixOnTheFirstReadShowsAtOnceAndOutlivesTheVisitButNotTheLocationText) {
  // launch() and enter(4) are used instead of enterMap() so that gps can be set before the first
  // read.
  launch();
  run("gps 48.1374 11.5755");
  enter(4);
  EXPECT_EQ(location().reads(), 1);
  EXPECT_EQ(status(), "Current location:\n48.1374, 11.5755");
  EXPECT_EQ(map().locationText(), "Current location:\n48.1374, 11.5755");
  EXPECT_EQ(locationRecord().currentLatitude, 48.1374);
  EXPECT_EQ(locationRecord().currentLongitude, 11.5755);
  EXPECT_EQ(map().waitingRequests(), 0u) << "a fix ends the acquisition";

  // A fix never moves the map and never adds a marker.
  ASSERT_NE(mapView(), nullptr);
  EXPECT_FALSE(mapView()->centred());
  EXPECT_TRUE(mapView()->markers().empty());
  EXPECT_TRUE(lines("@map center").empty());
  EXPECT_TRUE(lines("@marker").empty());

  // Makes the read of the second visit fail, so that any text shown then could only be left over
  // from the first.
  run("gps none");
  enter(1);
  enter(4);
  EXPECT_EQ(map().locationText(), "") << "each entry starts with an empty location text";
  EXPECT_EQ(status(), "Veyrol Map");
  // LocationRecord outlives the visit, unlike the location text checked above.
  EXPECT_EQ(locationRecord().currentLatitude, 48.1374);
  EXPECT_EQ(locationRecord().currentLongitude, 11.5755);
}

// The gps field is the rest of the gps command; text is compared only when fix is true.
struct ReadCase {
  const char* name;
  const char* gps;
  bool fix;
  const char* text;
};
// A failing row is named by its case, not its bytes.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class MapReadTest : public MapFixture, public ::testing::WithParamInterface<ReadCase> {};

// A failed read shows in the retry left waiting, a fix in none. One zero coordinate is still a
// fix, so "0 11.5" counts, while "-0 0" fails because negative zero compares equal to zero.
TEST_P(MapReadTest, OnlyBothCoordinatesExactlyZeroIsAFailedRead) {
  const ReadCase& c = GetParam();
  launch();
  run(std::string("gps ") + c.gps);
  enter(4);
  if (c.fix) {
    EXPECT_EQ(status(), c.text);
    EXPECT_EQ(map().locationText(), c.text);
    EXPECT_EQ(map().waitingRequests(), 0u);
  } else {
    EXPECT_EQ(status(), "Veyrol Map");
    EXPECT_EQ(map().locationText(), "");
    EXPECT_EQ(map().waitingRequests(), 1u) << "a retry waits";
  }
}

// The expected texts also fix the number format: 51.50072919999999 is shown as 51.5007292 and
// 0.00001 as 1e-05. The case names become part of the test names, so they must be unique and made
// of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Reads, MapReadTest,
    ::testing::Values(ReadCase{"ZeroLatitude", "0 11.5", true, "Current location:\n0, 11.5"},
                      ReadCase{"ZeroLongitude", "-33.8688 0", true, "Current location:\n-33.8688, 0"},
                      ReadCase{"Tiny", "0.00001 0", true, "Current location:\n1e-05, 0"},
                      ReadCase{"ManyDigits", "51.50072919999999 -0.1246254", true,
                               "Current location:\n51.5007292, -0.1246254"},
                      ReadCase{"BothZero", "0 0", false, ""},
                      ReadCase{"NegativeZero", "-0 0", false, ""},
                      ReadCase{"NoPosition", "none", false, ""},
                      ReadCase{"Error", "error \"Position unavailable\"", false, ""}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

TEST_F(MapAcquisitionTest, AFailedReadChangesNeitherPositionNorLocationTextNorStatus) {
  launch();
  run("gps 1.5 2.5");
  enter(4);
  // Set after the entry has had its fix, so only the reads that Refresh starts will fail.
  run("gps error \"Position unavailable\"");
  mark();
  run("tap Refresh");
  EXPECT_EQ(status(), "Current location:\n1.5, 2.5");
  EXPECT_EQ(map().locationText(), "Current location:\n1.5, 2.5");
  EXPECT_EQ(locationRecord().currentLatitude, 1.5);
  EXPECT_EQ(locationRecord().currentLongitude, 2.5);
  // The error is a failed read like any other: retried, then given up.
  advance(10000);
  // One read on entry, then eleven for Refresh: one at the tap and ten retries in the 10 seconds
  // after it.
  EXPECT_EQ(location().reads(), 1 + 11);
  ASSERT_EQ(alerts().size(), 1u);
  EXPECT_EQ(alerts()[0].title, "No GPS Signal");
  EXPECT_EQ(map().locationText(), "Current location:\n1.5, 2.5");
  EXPECT_EQ(locationRecord().currentLatitude, 1.5);
}

TEST_F(MapAcquisitionTest, TwoAcquisitionsWithoutAFixEachGiveTheirOwnAlert) {
  enterMap();
  // Puts the second acquisition half a second behind the first, so the two overlap.
  advance(500);
  run("tap Refresh");
  advance(10000);
  // A new acquisition does not replace the running one: both make their eleven reads. The second
  // one's last read falls exactly at the end of the 10 seconds above.
  EXPECT_EQ(location().reads(), 22);
  EXPECT_EQ(h().alertHistory().size(), 2u);
  for (auto& alert : h().alertHistory()) EXPECT_EQ(alert.title, "No GPS Signal");
}

TEST_F(MapAcquisitionTest, AFixDuringTheRetriesEndsTheAcquisition) {
  enterMap();
  // The clock reaches 2050 ms, so the reads at 0, 1000 and 2000 have failed; the one at 3000 is
  // the fourth and finds the fix.
  advance(2000);
  run("gps 10 20");
  advance(1000);
  EXPECT_EQ(status(), "Current location:\n10, 20");
  EXPECT_EQ(locationRecord().currentLatitude, 10);
  const int reads = location().reads();
  EXPECT_EQ(reads, 4);
  advance(20000);
  EXPECT_EQ(location().reads(), reads);
  EXPECT_TRUE(h().alertHistory().empty());
}

TEST_F(MapAcquisitionTest, EachHandlerNamesItselfAndEachAcquisitionOnce) {
  struct Case {
    const char* button;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"Refresh", {"Inside buttonRefreshRelease (Alternate) event handler", "Inside myGetUserLocation"}},
      {"Locate", {"Inside buttonLocateRelease event handler", "Inside myGetUserLocation"}},
      {"SoS",
       {"\nInside buttonSoSRelease event handler\n", "Inside myGetUserLocation",
        "Sending SMS \nCurrent location:\n3, 4\nat : 12:00:02 hrs\n"}},
  };
  launch();
  run("gps 3 4");
  enter(4);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    // Restarts the console window, so each button is compared with its own lines only.
    mark();
    run(std::string("tap ") + c.button);
    std::vector<std::string> console = newConsole();
    EXPECT_EQ(console, c.lines);
  }
  // Retries read again without a line of their own.
  run("gps none");
  // Tapped before mark(), so that the lines of the tap itself are left out and only the three
  // retries are looked at.
  run("tap Refresh");
  mark();
  advance(3000);
  EXPECT_TRUE(newConsole().empty());
}

TEST_F(MapAcquisitionTest, WithDiagnosticsOffTheHandlersWriteNothing) {
  // The setting is stored before the launch, so it already holds when the screen is built.
  enterMap({.stored = {{"debugMode", false}}});
  run("gps 3 4");
  mark();
  for (const char* button : {"Refresh", "Locate", "SoS"}) run(std::string("tap ") + button);
  // The streamed part is evaluated only if the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(newConsole().empty()) << newConsole().front();
}

}  // namespace
}  // namespace veyrol
