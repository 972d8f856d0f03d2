// The driver's words for the core's typed events and widget states: each event becomes its one
// line, outside text quoted and escaped so that no text can end the line or forge another.

#include <gtest/gtest.h>

#include <string>

#include "driver/event_lines.h"
#include "tests/support/headless_rig.h"
#include "toolkit/effect_node.h"
#include "toolkit/segmented_control.h"
#include "toolkit/switch.h"

namespace veyrol {
namespace {

using display::MapEvent;
using display::LookupRequested;

// Typed events and live widgets are turned into the driver's text and compared with the exact line
// expected. The small builders here fill in only the fields a case needs, and the table pairs each
// event with its line. Newlines, quotes, backslashes and control characters inside texts have to
// come out escaped, so one event stays one line. The widget test at the end builds real controls
// on a headless stage and reads their state back.
MapEvent mapEvent(MapEvent::Kind kind, double latitude = 0, double longitude = 0) {
  MapEvent e;
  e.kind = kind;
  e.latitude = latitude;
  e.longitude = longitude;
  return e;
}

// The coordinates stay at zero and must not show: the expected line carries the type alone.
MapEvent mapType(platform::MapType type) {
  MapEvent e = mapEvent(MapEvent::Kind::TypeSet);
  e.type = type;
  return e;
}

// The kind is left at its default, which the expected line shows as "nearest".
LookupRequested nearest(double latitude, double longitude) {
  LookupRequested e;
  e.latitude = latitude;
  e.longitude = longitude;
  return e;
}

LookupRequested search(std::string text) {
  LookupRequested e;
  e.kind = LookupRequested::Kind::Search;
  e.text = std::move(text);
  return e;
}

// The event structs differ in type, so each is converted to the common TraceEvent when its row is
// built, and one table can hold them all.
struct EventCase {
  const char* name;
  display::TraceEvent event;
  std::string line;
};

// Failure output names the case rather than printing its texts, some of which hold line breaks or
// an escape character.
void PrintTo(const EventCase& c, std::ostream* out) { *out << c.name; }

class EventLineTest : public ::testing::TestWithParam<EventCase> {};

// The whole line must match, including spacing and number format. Coordinates are written with 14
// significant digits, so 12.345678901234567 becomes 12.345678901235, while short values such as
// -0.5 gain no trailing zeros. The title with a break shows the escaping: its newline becomes a
// backslash and an n, so the "@tab 1" after it stays inside the quotes.
TEST_P(EventLineTest, EachEventIsItsLine) { EXPECT_EQ(script::eventLine(GetParam().event), GetParam().line); }

INSTANTIATE_TEST_SUITE_P(
    Events, EventLineTest,
    ::testing::Values(
        EventCase{"Scene", display::SceneShown{"Control"}, "@scene \"Control\""},
        EventCase{"Tab", display::TabSelected{3}, "@tab 3"},
        EventCase{"Title", display::TitleShown{"    Veyrol Control      "}, "@title \"    Veyrol Control      \""},
        EventCase{"TitleWithBreak", display::TitleShown{"a\n@tab 1"}, "@title \"a\\n@tab 1\""},
        EventCase{"Alert", display::AlertShown{"Not saved", "R1 on could not be saved", {"OK"}},
                  "@alert title=\"Not saved\" message=\"R1 on could not be saved\" buttons=\"OK\""},
        EventCase{"AlertButtonsAndQuotes", display::AlertShown{"\"A\"", "b\\c", {"Cancel", "Delete"}},
                  "@alert title=\"\\\"A\\\"\" message=\"b\\\\c\" buttons=\"Cancel|Delete\""},
        EventCase{"AlertNoButtons", display::AlertShown{"T", "", {}}, "@alert title=\"T\" message=\"\" buttons=\"\""},
        EventCase{"SmsShown", display::SmsHandedOver{{"+49 170 1234"}, "r1on", true},
                  "@sms shown=yes to=\"+49 170 1234\" body=\"r1on\""},
        EventCase{"SmsNotShownTwoRecipients", display::SmsHandedOver{{"1", "2"}, "Parked\nLocation : ", false},
                  "@sms shown=no to=\"1,2\" body=\"Parked\\nLocation : \""},
        EventCase{"SmsControlCharacter", display::SmsHandedOver{{"\x1b[2J"}, "", true},
                  "@sms shown=yes to=\"\\x1b[2J\" body=\"\""},
        EventCase{"MapShown", mapEvent(MapEvent::Kind::Shown), "@map shown"},
        EventCase{"MapRemoved", mapEvent(MapEvent::Kind::Removed), "@map removed"},
        EventCase{"MapType", mapType(platform::MapType::Satellite), "@map type=satellite"},
        EventCase{"MapCentre", mapEvent(MapEvent::Kind::Centred, -0.5, 1e-05), "@map center lat=-0.5 lng=1e-05"},
        EventCase{"Marker", mapEvent(MapEvent::Kind::MarkerAdded, 12.345678901234567, -179.99),
                  "@marker lat=12.345678901235 lng=-179.99"},
        EventCase{"LookupNearest", nearest(48.1374, 11.5755), "@lookup kind=nearest lat=48.1374 lng=11.5755"},
        EventCase{"LookupSearch", search("Rue \"A\"\n2"), "@lookup kind=search text=\"Rue \\\"A\\\"\\n2\""},
        EventCase{"Keyboard", display::KeyboardReleased{}, "@keyboard released"}),
    [](const ::testing::TestParamInfo<EventCase>& info) { return std::string(info.param.name); });

// Objects without a widget state, here a text node and the stage itself, give an empty line, which
// is how a caller can tell them from controls.
TEST(WidgetLineTest, EachWidgetSaysItsStateAndPlainObjectsNothing) {
  test::HeadlessRig rig;
  display::SwitchOptions switchOptions;
  switchOptions.id = "onOffSwitchR2";
  auto& sw = rig.runtime.stage().add<display::Switch>(rig.runtime.animator(), rig.runtime.displayContext(), switchOptions);
  display::SegmentedControlOptions segmentOptions;
  // The quotes inside the second label check that labels are escaped when they are joined with "|"
  // into one quoted text.
  segmentOptions.segments = {"A", "B \"2\"", "C"};
  segmentOptions.defaultSegment = 2;
  auto& segments = rig.runtime.stage().add<display::SegmentedControl>(rig.runtime.displayContext(), segmentOptions);
  auto& text = rig.runtime.stage().add<display::TextNode>("plain", display::TextStyle{"Helvetica", 12});

  EXPECT_EQ(script::widgetLine(sw), "switch onOffSwitchR2 off");
  // The same switch is asked twice, so the line must follow its current state and not the one it
  // was built with.
  sw.setState(true);
  EXPECT_EQ(script::widgetLine(sw), "switch onOffSwitchR2 on");
  EXPECT_EQ(script::widgetLine(segments), "segments \"A|B \\\"2\\\"|C\" selected=2");
  EXPECT_EQ(script::widgetLine(text), "");
  EXPECT_EQ(script::widgetLine(rig.runtime.stage()), "");
}

}  // namespace
}  // namespace veyrol
