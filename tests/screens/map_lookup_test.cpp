// The Map screen's lookups: Locate asks for the address nearest to the position and shows it,
// the address field searches for what was typed and marks it on the map. Answers come 200 ms
// of engine time later, never inside the handler that asked.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/screens/map_fixture.h"

namespace veyrol {
namespace {

using test::MapFixture;

// Shared base for the lookup tests. A test first scripts what the engine will find with `gps`,
// `nearest` or `search`, then drives the screen, then moves engine time on with `advance`. Checks
// made before `advance` see only what the handler did at once. Checks after 200 ms see the
// answer's effect on the status line, the alerts, the map view and the location text.
class MapLookupTest : public MapFixture {
 protected:
  // Expects exactly one open alert. The ASSERT guards the `[0]` accesses below, but it leaves only
  // this helper: after a failure here the calling test runs on.
  void expectAlert(const std::string& title, const std::string& message) {
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts()[0].title, title);
    EXPECT_EQ(alerts()[0].message, message);
    EXPECT_EQ(alerts()[0].buttons, std::vector<std::string>{"OK"});
  }
};

// The fix changes between the screen's appearance and the tap, so the coordinates tell which read
// the lookup used: 48.2, 11.6 comes from Locate's read, 48.1374, 11.5755 from the earlier one.
TEST_F(MapLookupTest, LocateShowsTheAddressNearestTheNewFix) {
  launch();
  runAll({"gps 48.1374 11.5755", "nearest house=\"8\" street=\"Marienplatz\" city=\"München\" postal=\"80331\""});
  enter(4);
  run("gps 48.2 11.6");
  run("tap Locate");
  ASSERT_EQ(geocoder().requests().size(), 1u);
  EXPECT_EQ(geocoder().requests()[0].kind, "nearest");
  EXPECT_EQ(geocoder().requests()[0].latitude, 48.2) << "the fix of Locate's own first read";
  EXPECT_EQ(geocoder().requests()[0].longitude, 11.6);
  EXPECT_EQ(lines("@lookup"), std::vector<std::string>{"@lookup kind=nearest lat=48.2 lng=11.6"});

  // One millisecond short of the 200 ms delay, the status line still holds what Locate's read
  // wrote. The next millisecond brings the answer.
  advance(199);
  EXPECT_TRUE(alerts().empty());
  EXPECT_EQ(status(), "Current location:\n48.2, 11.6");
  advance(1);
  // The same text must reach three places: the alert's message, the status line and the screen's
  // location text.
  const std::string text = "Latitude: 48.2, Longitude: 11.6,\nAddress: 8 Marienplatz, München, 80331";
  expectAlert("You are at ", text);
  EXPECT_EQ(status(), text);
  EXPECT_EQ(map().locationText(), text);
  run("alert OK");
  EXPECT_EQ(status(), text) << "OK does nothing more";
}

// `nearest` is the tail of the script command that sets the geocoder's answer, and `address` is
// what must follow "Address: " in the location text.
struct AddressCase {
  const char* name;
  const char* nearest;
  const char* address;
};
// A failing row is named by its case, not its bytes.
void PrintTo(const AddressCase& c, std::ostream* os) { *os << c.name; }

class MapAddressPartsTest : public MapFixture, public ::testing::WithParamInterface<AddressCase> {};

// The separators are fixed: house, blank, street, comma and blank, city, comma and blank, postal.
// With only the city "Oslo" this gives " , Oslo, ", and since "Address: " already ends in a blank,
// two blanks stand before the comma.
TEST_P(MapAddressPartsTest, AMissingPartIsEmptyAndTheBlanksAndCommasStay) {
  launch();
  runAll({"gps 1 2", std::string("nearest ") + GetParam().nearest});
  enter(4);
  run("tap Locate");
  advance(200);
  EXPECT_EQ(map().locationText(), std::string("Latitude: 1, Longitude: 2,\nAddress: ") + GetParam().address);
}

// The lambda turns each case name into the test's suffix, as in
// `Parts/MapAddressPartsTest.AMissingPartIsEmptyAndTheBlanksAndCommasStay/CityOnly`. Names must
// therefore be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Parts, MapAddressPartsTest,
    ::testing::Values(AddressCase{"All", "house=\"12a\" street=\"Rue X\" city=\"Lyon\" postal=\"69001\"",
                                  "12a Rue X, Lyon, 69001"},
                      AddressCase{"NoHouseNumber", "street=\"High St\" city=\"Leeds\" postal=\"LS1\"",
                                  " High St, Leeds, LS1"},
                      AddressCase{"CityOnly", "city=\"Oslo\"", " , Oslo, "},
                      AddressCase{"Nothing", "", " , , "}),
    [](const ::testing::TestParamInfo<AddressCase>& info) { return std::string(info.param.name); });

// 0 and 0 is no position: looked up, it would give an address in the sea that SOS then sends.
TEST_F(MapLookupTest, LocateWithNoFixEverLooksNothingUpAndSosSendsTheNoFixBody) {
  launch({.stored = {{"locationSosNo", "112"}}});
  // An answer stands ready, so a lookup made by mistake would show up as an alert after the 200 ms
  // below.
  run("nearest street=\"Null Island\"");
  enter(4);
  mark();
  run("tap Locate");
  EXPECT_TRUE(geocoder().requests().empty());
  EXPECT_TRUE(lines("@lookup").empty());
  const auto console = newConsole();
  EXPECT_NE(std::find(console.begin(), console.end(), "Locate : no position yet, no address looked up"), console.end());
  advance(200);
  EXPECT_TRUE(alerts().empty());
  EXPECT_EQ(map().locationText(), "");
  run("tap SoS");
  auto sent = newSms();
  ASSERT_EQ(sent.size(), 1u);
  // With no position the body opens with the line break and carries just the time.
  EXPECT_EQ(sent[0].message.body, "\nat : 12:00:02 hrs");
}

// The read on appearing stores 5, 6. Locate's own read then fails, but the stored position is not
// 0, 0, so the lookup goes ahead with it.
TEST_F(MapLookupTest, LocateWhoseReadFailsLooksUpThePositionLastWritten) {
  launch();
  run("gps 5 6");
  enter(4);
  runAll({"gps none", "tap Locate"});
  ASSERT_EQ(geocoder().requests().size(), 1u);
  EXPECT_EQ(geocoder().requests()[0].latitude, 5);
  EXPECT_EQ(geocoder().requests()[0].longitude, 6);
}

// The request goes out for 5, 6, and Refresh stores 7, 8 before the answer comes. The text is put
// together on arrival from the stored position, so it pairs 7, 8 with the address found for 5, 6.
TEST_F(MapLookupTest, TheAddressTextTakesThePositionAsItIsWhenTheResultArrives) {
  launch();
  runAll({"gps 5 6", "nearest city=\"Here\""});
  enter(4);
  run("tap Locate");
  runAll({"gps 7 8", "tap Refresh"});
  advance(200);
  EXPECT_EQ(map().locationText(), "Latitude: 7, Longitude: 8,\nAddress:  , Here, ");
}

// The error replaces the status line but not the location text, which keeps what Locate's read
// wrote. The two are separate, though a successful lookup sets both alike.
TEST_F(MapLookupTest, ANearestAddressErrorShowsItsMessageAndKeepsTheLocationText) {
  launch();
  runAll({"gps 5 6", "nearest error \"Unable to geocode\""});
  enter(4);
  run("tap Locate");
  advance(200);
  expectAlert("Sorry try again and check if location is off..", "Unable to geocode");
  EXPECT_EQ(status(), "Unable to geocode");
  EXPECT_EQ(map().locationText(), "Current location:\n5, 6");
}

TEST_F(MapLookupTest, AnEnteredAddressCentresTheMapAndAddsAMarkerThere) {
  launch();
  run("gps 5 6");
  enter(4);
  run("search 52.52 13.405");
  mark();
  // Taken just before the search, so the transcript compared below leaves out the events of
  // launching and entering the screen.
  const std::size_t from = output().size();
  enterAddress("Alexanderplatz, Berlin");
  EXPECT_EQ(status(), "Alexanderplatz, Berlin") << "the text as typed, at once";
  // The position 5, 6 is already known here, yet it has not centred the map; the search answer
  // does.
  EXPECT_FALSE(mapView()->centred());
  advance(200);
  EXPECT_TRUE(mapView()->centred());
  EXPECT_EQ(mapView()->centerLatitude(), 52.52);
  EXPECT_EQ(mapView()->centerLongitude(), 13.405);
  ASSERT_EQ(mapView()->markers().size(), 1u);
  EXPECT_EQ(mapView()->markers()[0].latitude, 52.52);
  EXPECT_EQ(status(), "setCenter to :\n52.52  13.405");
  // A search moves neither the position nor the location text.
  EXPECT_EQ(locationRecord().currentLatitude, 5);
  EXPECT_EQ(map().locationText(), "Current location:\n5, 6");
  EXPECT_TRUE(alerts().empty());

  // Keeps only the event lines, which start with '@'.
  std::vector<std::string> events;
  for (auto& line : h().transcriptSince(from))
    if (line[0] == '@') events.push_back(line);
  // The order matters: the first three events belong to leaving the field, the last three to the
  // answer 200 ms later. The map is centred before the marker is added, and the title reports it
  // last.
  EXPECT_EQ(events, (std::vector<std::string>{
                        "@title \"Alexanderplatz, Berlin\"",
                        "@lookup kind=search text=\"Alexanderplatz, Berlin\"",
                        "@keyboard released",
                        "@map center lat=52.52 lng=13.405",
                        "@marker lat=52.52 lng=13.405",
                        "@title \"setCenter to :\\n52.52  13.405\"",
                    }));
}

// One Return gives two requests: submitting searches and releases the keyboard, which ends
// editing, and that handler searches and releases once more. Both answers add a marker, so two lie
// at 1, 2.
TEST_F(MapLookupTest, ReturnSearchesAndTheEndOfEditingThatReleasingTheKeyboardBringsSearchesAgain) {
  enterMap();
  run("search 1 2");
  runAll({"edit addressField", "type \"Somewhere\"", "submit"});
  EXPECT_EQ(geocoder().requests().size(), 2u);
  EXPECT_EQ(engine().input().keyboardReleases(), 2);
  EXPECT_EQ(engine().keyboardFocus(), nullptr);
  advance(200);
  EXPECT_EQ(mapView()->markers().size(), 2u);
}

// Markers pile up in order of arrival, while the centre and the status line keep just the latest
// result.
TEST_F(MapLookupTest, TwoSearchesLeaveTwoMarkers) {
  enterMap();
  run("search 1 2");
  enterAddress("first");
  advance(200);
  run("search 3 4");
  enterAddress("second");
  advance(200);
  ASSERT_EQ(mapView()->markers().size(), 2u);
  EXPECT_EQ(mapView()->markers()[0].latitude, 1);
  EXPECT_EQ(mapView()->markers()[1].latitude, 3);
  EXPECT_EQ(mapView()->centerLatitude(), 3);
  EXPECT_EQ(status(), "setCenter to :\n3  4");
}

// Empty text is passed on to the geocoder, not filtered out by the screen. Return makes one
// request here, against two when text was typed.
TEST_F(MapLookupTest, AnAddressSubmittedEmptyShowsEmptyAndIsSearchedFor) {
  enterMap();
  run("search error \"No place matches the address\"");
  runAll({"edit addressField", "submit"});
  EXPECT_EQ(status(), "");
  ASSERT_EQ(geocoder().requests().size(), 1u);
  EXPECT_EQ(geocoder().requests()[0].text, "");
  EXPECT_EQ(lines("@lookup"), std::vector<std::string>{"@lookup kind=search text=\"\""});
  advance(200);
  EXPECT_EQ(status(), "No place matches the address");
  EXPECT_FALSE(mapView()->centred()) << "an error does not move the map";
  EXPECT_TRUE(alerts().empty()) << "a search error shows no alert";
}

// The search itself succeeds and only the marker is turned down, so the usual "setCenter to :"
// text must not replace the refusal on the status line.
TEST_F(MapLookupTest, ARefusedMarkerPutsItsMessageOnTheStatusLine) {
  enterMap();
  runAll({"search 1 2", "markers refuse \"Too many markers\""});
  enterAddress("x");
  advance(200);
  EXPECT_EQ(status(), "Too many markers");
  EXPECT_TRUE(mapView()->markers().empty());
  EXPECT_TRUE(mapView()->centred()) << "the map is centred before the marker is asked for";
  EXPECT_TRUE(lines("@marker").empty());
  EXPECT_TRUE(alerts().empty());
}

TEST_F(MapLookupTest, AMarkerTapOnlyWritesADiagnosticLine) {
  enterMap();
  run("search -12.5 130.25");
  enterAddress("x");
  advance(200);
  const std::string before = status();
  // Starts the console anew, so the comparison below sees the output of the tap alone.
  mark();
  run("marker 1");
  // The fields are parted by tabs and end with the marker's latitude and longitude.
  EXPECT_EQ(newConsole(), std::vector<std::string>{"markerListener\tmarkerTap\t1\t-12.5\t130.25"});
  EXPECT_EQ(status(), before);
}

// Locate asks at 0 ms and the search at 100 ms, so the answers fall due at 200 and 300 ms. Each
// overwrites the status line in turn, but the search leaves the location text alone, which is why
// the address is still there at the end.
TEST_F(MapLookupTest, TheLastAnswerToArriveWins) {
  launch();
  runAll({"gps 1 2", "nearest city=\"A\"", "search 9 9"});
  enter(4);
  run("tap Locate");
  advance(100);
  enterAddress("y");
  advance(100);
  EXPECT_EQ(status(), "Latitude: 1, Longitude: 2,\nAddress:  , A, ");
  advance(100);
  EXPECT_EQ(status(), "setCenter to :\n9  9");
  EXPECT_EQ(map().locationText(), "Latitude: 1, Longitude: 2,\nAddress:  , A, ");
}

}  // namespace
}  // namespace veyrol
