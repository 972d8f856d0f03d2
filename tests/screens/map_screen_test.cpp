// The Map screen's layout and life: the title bar as status line, the map view over the map
// area and the address field only while the screen is fully on display, the map-type selector,
// its own clock, a platform without map views, and requests still out when the owner leaves.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/screens/map_fixture.h"
#include "toolkit/segmented_control.h"

namespace veyrol {
namespace {

using test::MapFixture;
using platform::MapType;
using platform::RectF;

class MapScreenTest : public MapFixture {
 protected:
  // `dynamic_cast` yields null both for a missing node and for one of another type, so either ends
  // in the exception. It throws because gtest's ASSERT macros work only in functions returning
  // void.
  display::SegmentedControl& selector() {
    auto* control = dynamic_cast<display::SegmentedControl*>(driver().find("#mapTypeSelector"));
    if (!control) throw std::runtime_error("no map-type selector on the screen");
    return *control;
  }
};

// A display size to launch with; `name` becomes the test's suffix.
struct SizeCase {
  const char* name;
  double width, height;
};
// A failing row is named by its case, not its bytes.
void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

class MapLayoutTest : public MapFixture, public ::testing::WithParamInterface<SizeCase> {};

// Worked for 320 by 568: the bar ends at 80, so the map area starts at y 170, is 323 high and ends
// at 493. The selector fills the 25 from there to 518, which is 50 above the bottom edge. At 414
// by 896 the area is 651 high and the selector runs from 821 to 846.
TEST_P(MapLayoutTest, TheMapViewLiesOverTheMapAreaAndTheSelectorJustUnderIt) {
  const SizeCase& c = GetParam();
  enterMap({.width = c.width, .height = c.height});
  const double bar = 60 + 20;  // the bar's height and the status bar's
  const RectF area{0.015 * c.width, bar + 90, 0.97 * c.width, c.height - bar - 165};
  EXPECT_EQ(map().mapArea(), area);
  ASSERT_NE(mapView(), nullptr);
  EXPECT_EQ(mapView()->frame(), area);
  EXPECT_TRUE(mapView()->visible());
  RectF placeholder = driver().find("#mapArea")->contentBounds();
  EXPECT_EQ(placeholder, area);

  // These edges are sums of several layout steps, so they are compared with a tolerance rather
  // than exactly.
  RectF segments = driver().find("#mapTypeSelector")->contentBounds();
  EXPECT_NEAR(segments.x, area.x, 1e-9);
  EXPECT_NEAR(segments.width, area.width, 1e-9);
  EXPECT_NEAR(segments.y, area.y + area.height, 1e-9) << "just under the map area";
  EXPECT_NEAR(segments.y + segments.height, c.height - 50, 1e-9) << "ending where the tab bar begins";

  platform::RectF field = engine().textField("addressField")->frame();
  EXPECT_DOUBLE_EQ(field.y + field.height / 2, bar + 15) << "the address field right under the bar";
  // The clock's seconds end at the right, on the line under the field.
  auto* clock = map().clock().secondsText();
  EXPECT_NEAR(clock->contentY(), bar + 40, 0.01);
  EXPECT_LT(clock->contentBounds().x + clock->contentBounds().width, c.width);
  // The buttons' row lies between the clock's line and the map area.
  for (const char* id : {"buttonRefresh", "buttonLocate", "buttonSoS"}) {
    SCOPED_TRACE(id);
    RectF b = driver().find(std::string("#") + id)->contentBounds();
    // With the bar ending at 80, the row must start below 110 and end no lower than 170, where the
    // map area begins.
    EXPECT_GT(b.y, bar + 30);
    EXPECT_LE(b.y + b.height, area.y);
  }
  RectF refresh = driver().find("#buttonRefresh")->contentBounds();
  RectF locate = driver().find("#buttonLocate")->contentBounds();
  RectF sos = driver().find("#buttonSoS")->contentBounds();
  // Refresh, Locate and SoS stand from left to right without overlapping.
  EXPECT_LT(refresh.x + refresh.width, locate.x);
  EXPECT_LT(locate.x + locate.width, sos.x);
}

INSTANTIATE_TEST_SUITE_P(Sizes, MapLayoutTest,
                         ::testing::Values(SizeCase{"Phone", 320, 568}, SizeCase{"Tall", 414, 896}),
                         [](const ::testing::TestParamInfo<SizeCase>& info) { return std::string(info.param.name); });

// The fade lasts 250 ms, so the checks at 249 and 250 ms sit on either side of the moment the
// screen has appeared. On leaving there is no such wait: the view, the field and positioning are
// gone as soon as the tab is pressed.
TEST_F(MapScreenTest, TheFieldAndTheMapViewExistOnlyWhileTheScreenIsFullyOnDisplay) {
  launch();
  run("tab 4");
  advance(249);
  EXPECT_EQ(mapView(), nullptr) << "not during the cross-fade in";
  EXPECT_EQ(engine().maps().prepared(), 1) << "what the map view needs loads during the fade";
  EXPECT_EQ(engine().textField("addressField"), nullptr);
  EXPECT_EQ(location().reads(), 0);
  EXPECT_FALSE(location().running());
  EXPECT_EQ(status(), "Veyrol Map");
  advance(1);
  ASSERT_NE(mapView(), nullptr);
  EXPECT_EQ(mapView()->mapType(), MapType::Standard);
  ASSERT_NE(engine().textField("addressField"), nullptr);
  EXPECT_EQ(engine().textField("addressField")->placeholder(), "Address");
  EXPECT_TRUE(location().running()) << "positioning runs while the map view exists";
  // The type is set on a view already shown, so it comes as a second event.
  EXPECT_EQ(lines("@map"), (std::vector<std::string>{"@map shown", "@map type=standard"}));

  run("tab 1");
  EXPECT_EQ(mapView(), nullptr) << "gone before the cross-fade out";
  EXPECT_EQ(engine().textField("addressField"), nullptr);
  EXPECT_FALSE(location().running());
  EXPECT_EQ(lines("@map").back(), "@map removed");
  EXPECT_EQ(engine().maps().created(), 1);
}

// Standard is selected at first, so it comes last in the table, where touching it is a real
// change. Segments count from 1.
TEST_F(MapScreenTest, TheSelectorSetsTheTouchedTypeAndLooksSelected) {
  enterMap();
  struct Case {
    const char* segment;
    int selected;
    MapType type;
    const char* line;
  };
  const std::vector<Case> cases = {
      {"Satellite", 2, MapType::Satellite, "@map type=satellite"},
      {"Hybrid", 3, MapType::Hybrid, "@map type=hybrid"},
      {"Hybrid", 3, MapType::Hybrid, "@map type=hybrid"},  // the selected one again sets it again
      {"Standard", 1, MapType::Standard, "@map type=standard"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.segment);
    const std::size_t before = lines("@map").size();
    run(std::string("tap ") + c.segment);
    EXPECT_EQ(selector().selected(), c.selected);
    EXPECT_EQ(mapView()->mapType(), c.type);
    // Exactly one event per touch, also for the repeated Hybrid: the type is sent to the map view
    // even when it stays the same.
    ASSERT_EQ(lines("@map").size(), before + 1);
    EXPECT_EQ(lines("@map").back(), c.line);
    // Looks at all three segments, so that the one selected before must also have gone back to the
    // plain colours. The selected one has a paler fill and a darker label.
    for (int k = 1; k <= 3; ++k) {
      const bool on = k == c.selected;
      const platform::Color fill = on ? platform::Color{1, 1, 0.875, 1} : platform::Color{1, 1, 0.75, 1};
      const platform::Color label = on ? platform::Color{0.25, 0.25, 0.25, 1} : platform::Color{0.375, 0.375, 0.375, 1};
      EXPECT_EQ(selector().segmentBackground(k).fill().color, fill) << k;
      EXPECT_EQ(selector().segmentText(k).color(), label) << k;
    }
  }
}

// The Map clock takes over 09:59:59 as text, goes to 10:00:00 with its first tick on appearing and
// reaches 10:00:05 five seconds later. The shared record's time stamp stays at 09:59:59
// throughout.
TEST_F(MapScreenTest, ItsClockStartsFromTheControlClocksTextAndNeverPublishes) {
  launch({.clock = {9, 59, 58}});
  enter(2);
  const std::string stamp = locationRecord().timeStamp;
  EXPECT_EQ(stamp, "09:59:59 hrs");
  run("tab 4");
  // Makes sure the fade is still on, since the text taken over can be seen only before the first
  // tick.
  ASSERT_TRUE(app().scenes().transitioning());
  EXPECT_EQ(map().clock().text(), stamp) << "before its first tick";
  advance(300);
  EXPECT_EQ(map().clock().text(), "10:00:00 hrs") << "ticks once the screen has appeared";
  advance(5000);
  EXPECT_EQ(map().clock().text(), "10:00:05 hrs");
  EXPECT_EQ(locationRecord().timeStamp, stamp);
}

TEST_F(MapScreenTest, WithoutAMapViewOnlyTheStatusLineAndTheSosMessageRespond) {
  enterMap({.map = false, .stored = {{"locationSosNo", "112"}}});
  EXPECT_EQ(mapView(), nullptr);
  EXPECT_FALSE(map().hasMapView());
  EXPECT_TRUE(onScreen("#mapArea")) << "the placeholder stays";
  EXPECT_EQ(location().reads(), 0) << "no acquisition when the screen appears";
  // A fix is available from here on, so the zero reads below come from the missing map view and
  // not from a failing position.
  runAll({"gps 1 2", "tap Refresh", "tap Locate", "tap Hybrid"});
  EXPECT_EQ(location().reads(), 0);
  EXPECT_TRUE(geocoder().requests().empty());
  EXPECT_EQ(selector().selected(), 1) << "the selector does not respond";
  EXPECT_EQ(status(), "Veyrol Map");

  enterAddress("Main Street 1");
  EXPECT_EQ(status(), "Main Street 1");
  EXPECT_TRUE(geocoder().requests().empty()) << "no search without a map view";
  EXPECT_EQ(lines("@keyboard"), std::vector<std::string>{"@keyboard released"});

  run("tap SoS");
  send();
  ASSERT_EQ(newSms().size(), 1u);
  EXPECT_EQ(newSms()[0].recipients, std::vector<std::string>{"112"});
  // Although the engine could give 1, 2, no read was made, so the message carries the time and no
  // position.
  EXPECT_EQ(newSms()[0].body, "\nat : 12:00:02 hrs");
  EXPECT_TRUE(lines("@map").empty());
  advance(20000);
  EXPECT_TRUE(h().alertHistory().empty());

  // Map views becoming available does not change the screen by itself; it has to be left and
  // entered again.
  run("map on");
  enter(1);
  enter(4);
  EXPECT_NE(mapView(), nullptr) << "from the next creation on";
}

// No fix is scripted, so the read on appearing fails and a retry is waiting when the tab changes.
// The one read counted is that first one, and the stored position stays 0, 0 although a fix exists
// by then.
TEST_F(MapScreenTest, LeavingWhileAnAcquisitionWaitsEndsItWithoutAWord) {
  enterMap();
  advance(500);
  run("tab 1");
  run("gps 30 40");  // what the next read would have found
  advance(20000);
  EXPECT_EQ(location().reads(), 1);
  EXPECT_TRUE(h().alertHistory().empty());
  EXPECT_EQ(locationRecord().currentLatitude, 0);
  EXPECT_EQ(locationRecord().currentLongitude, 0);
}

// The two answers part ways once the map view is gone: the search handler only puts its "Nil
// myMap" line in the title and adds no marker, while the nearest address still raises its alert.
TEST_F(MapScreenTest, AnswersThatArriveAfterTheMapViewWentFollowTheHandlers) {
  launch();
  runAll({"gps 1 2", "nearest city=\"Gone\"", "search 3 4"});
  enter(4);
  run("tap Locate");
  enterAddress("z");
  run("tab 1");  // the Map screen stays loaded, hidden, until the next switch
  advance(300);
  // Both answers write to the title, so the line is looked for among all of them, not just the
  // last. The local copy also matters: `lines` returns a new vector on each call, and `begin()`
  // and `end()` must come from the same one.
  std::vector<std::string> titles = lines("@title");
  EXPECT_NE(std::find(titles.begin(), titles.end(), "@title \"Nil myMap in mapLocationHandler\""), titles.end());
  // The nearest address needs no map view: its alert shows over Home.
  ASSERT_EQ(alerts().size(), 1u);
  EXPECT_EQ(alerts()[0].title, "You are at ");
  EXPECT_TRUE(lines("@marker").empty());
  // The latitude is still the 1 that was read, not the 3 that the search found.
  EXPECT_EQ(locationRecord().currentLatitude, 1);
}

// Unlike a hidden screen, a discarded one gets no answers. Leaving for Home only hides it; the
// second switch destroys it and with it all that it was waiting for.
TEST_F(MapScreenTest, DiscardingTheScreenCancelsEverythingItAskedFor) {
  launch();
  runAll({"nearest city=\"Gone\"", "search 3 4"});
  // A position from an earlier visit, so that Locate looks it up while the reads fail.
  locationRecord().currentLatitude = 1;
  locationRecord().currentLongitude = 2;
  enter(4);
  run("tap Locate");
  enterAddress("z");
  EXPECT_EQ(geocoder().pending(), 2u);
  // The reads on appearing and on Locate both failed and each left a retry. Locate's lookup of 1,
  // 2 and the address search make up the other two.
  EXPECT_EQ(map().waitingRequests(), 4u) << "two retries and two lookups";
  run("tab 1");
  run("tab 5");  // discards the hidden Map screen
  EXPECT_EQ(app().scenes().loadedScene("mapscene"), nullptr);
  EXPECT_EQ(geocoder().pending(), 0u);
  const std::size_t from = output().size();
  // A retry that had survived would now succeed, raising the reads above 2 and replacing the
  // stored latitude 1.
  run("gps 5 6");
  advance(20000);
  EXPECT_TRUE(h().alertHistory().empty());
  EXPECT_EQ(location().reads(), 2);
  EXPECT_EQ(locationRecord().currentLatitude, 1);
  for (auto& line : h().transcriptSince(from)) {
    // The search handler names itself in the title when the map view is gone, so its name in the
    // transcript would show that it had run. The `rfind` from 0 below tests whether the line
    // starts with "@lookup".
    EXPECT_EQ(line.find("mapLocationHandler"), std::string::npos) << line;
    EXPECT_NE(line.rfind("@lookup", 0), 0u) << line;
  }
}

// With no position stored, Locate looks nothing up, so what is out here is the address search and
// the retries of the two failed reads.
TEST_F(MapScreenTest, EndingTheAppWithRequestsOutCancelsThem) {
  launch();
  runAll({"nearest city=\"Gone\"", "search 3 4"});
  enter(4);
  run("tap Locate");
  enterAddress("z");
  stop();  // the screens go first, then the engine
  // This line always passes. The real check is that `stop` returns without a crash while the
  // requests are out.
  SUCCEED() << "nothing is called back on a screen or engine that has gone";
}

}  // namespace
}  // namespace veyrol
