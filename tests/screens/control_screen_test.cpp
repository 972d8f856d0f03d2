// The Control screen: the parking level, the relay switches and the Start switch store what the
// owner chose and hand their messages to the compose sheet; everything comes back as stored on
// the next entry; More.. and Less.. fold the explanations in and out.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "screens/control.h"
#include "state/common.h"
#include "tests/support/app_harness.h"
#include "toolkit/segmented_control.h"
#include "toolkit/switch.h"

namespace veyrol {
namespace {

using display::SegmentedControl;
using display::Switch;
using nlohmann::json;

// Launched at 10:00:00, the app is on the Control screen after the splash and one cross-fade,
// and the clock's first tick there reads one second later.
constexpr const char* kEntryClock = "12:00:01 hrs";

// Drives the screen with script lines and raw touches, then compares the settings file, the
// requested messages and the console with what the owner should get. The lookups below search the
// screen on display each time they are called; call them again after a re-entry instead of keeping
// the reference, since the controls are rebuilt.
class ControlScreenTest : public test::ScreenFixture {
 protected:
  // Marks after the entry, so that newSms() and newConsole() hold only what the test itself causes
  // and not what entering wrote.
  void enterControl(const test::LaunchOptions& options = {}) {
    launch(options);
    enter(2);
    mark();
  }
  // Leaves for Home and comes back: the Control screen is built afresh.
  void reenter() {
    // Sets no mark of its own: a test that calls mark() first can check that restoring the stored
    // state sends nothing.
    enter(1);
    enter(2);
  }
  // Turns a settings key into the id on the screen: "r2" becomes "onOffSwitchR2" and "S" becomes
  // "onOffSwitchS". A missing node and a node of another type both end in the exception, so
  // callers can use the reference unchecked.
  Switch& switchFor(const std::string& key) {
    std::string id = key == "S" ? "onOffSwitchS" : "onOffSwitchR" + key.substr(1);
    auto* sw = dynamic_cast<Switch*>(driver().find("#" + id));
    if (!sw) throw std::runtime_error("no switch " + id + " on the screen");
    return *sw;
  }
  // Throws like switchFor() when the selector is missing, so a test fails with a message and not
  // on a null pointer.
  SegmentedControl& levels() {
    auto* control = dynamic_cast<SegmentedControl*>(driver().find("#levelSelector"));
    if (!control) throw std::runtime_error("no level selector on the screen");
    return *control;
  }
  // Gives a marker text in place of an exception, so a comparison with the expected text fails
  // readably and the remaining checks still run.
  std::string text(const std::string& id) {
    auto* node = dynamic_cast<display::TextNode*>(driver().find("#" + id));
    return node ? node->text() : "<not shown>";
  }
};

// The position matters: the key at index i belongs to the relay whose message starts with "r" and
// i + 1.
const std::vector<std::string> kRelayKeys = {"r1", "r2", "r3", "r4"};
// Kept in the order in which the texts are unfolded and folded, since the console checks build
// their expected lines by walking this list.
const std::vector<std::string> kDetailIds = {"heading1", "details1", "heading2", "details2", "heading3", "details3"};

TEST_F(ControlScreenTest, FirstRunShowsLevelOneAllSwitchesOffAndTheExplanationsFolded) {
  enterControl();
  EXPECT_TRUE(onScreen("    Veyrol Control      "));
  // Segments count from 1 and stand for level + 3, so level 1, shown when nothing is stored, is
  // segment 4.
  EXPECT_EQ(levels().selected(), 4);
  EXPECT_EQ(levels().segmentLabel(4), "Lvl 1");
  for (const char* key : {"r1", "r2", "r3", "r4", "S"}) EXPECT_FALSE(switchFor(key).isOn()) << key;
  for (auto& id : kDetailIds) EXPECT_FALSE(onScreen("#" + id)) << id;
  EXPECT_TRUE(onScreen("More.."));
  EXPECT_FALSE(onScreen("Less.."));
  // Looks at the whole run and not only at the time since mark(), so a message sent during the
  // entry would show here.
  EXPECT_TRUE(engine().smsSent().empty()) << "entering sends nothing";
  // Nothing was stored by entering: the file still holds its defaults alone.
  json file = settingsFile();
  ASSERT_TRUE(file.is_object());
  EXPECT_EQ(file.size(), 1u) << file.dump();
}

TEST_F(ControlScreenTest, SegmentsStandForLevelsMinusTwoToSix) {
  enterControl({.stored = {{"parkingUpdateNo", "0171 555"}}});
  for (int segment = 1; segment <= 9; ++segment) {
    // Segment 1 gives level -2, segment 3 gives level 0 and segment 9 gives level 6.
    const int level = segment - 3;
    const std::string label = "Lvl " + std::to_string(level);
    SCOPED_TRACE(label);
    mark();
    run("tap \"" + label + "\"");
    EXPECT_EQ(levels().selected(), segment);
    // Compares with a JSON number, so a level stored as text would fail.
    EXPECT_EQ(stored("parkingLevel"), json(level));
    EXPECT_TRUE(newSms().empty()) << "nothing goes before the press on Send";
    send();
    auto sent = newSms();
    // An expectation with a continue, where an assertion would end the loop and leave the
    // remaining levels untested.
    EXPECT_EQ(sent.size(), 1u);
    if (sent.size() != 1u) continue;  // the rest of this row depends on it
    EXPECT_EQ(sent[0].recipients, std::vector<std::string>{"0171 555"});
    EXPECT_EQ(sent[0].body, "Parked at Level " + std::to_string(level) + " at " + kEntryClock +
                                        "\nLocation : , ");
  }
}

TEST_F(ControlScreenTest, PressedLevelIsStoredBeforeTheRequestAndSelectedOnTheNextEntry) {
  enterControl({.stored = {{"parkingUpdateNo", "+49 170 1234"}}});
  run("tap \"Lvl -2\"");
  send();
  // Searches the raw bytes, so this also relies on the file being written without a space after
  // the colon.
  EXPECT_NE(settingsBytes().find("\"parkingLevel\":-2"), std::string::npos) << settingsBytes();
  // One snapshot of the file is taken for each request, so one entry also means that a single
  // request was made.
  ASSERT_EQ(h().settingsAtSms().size(), 1u);
  EXPECT_NE(h().settingsAtSms()[0].find("\"parkingLevel\":-2"), std::string::npos)
      << "the level is in the file when the sheet opens";
  ASSERT_EQ(newSms().size(), 1u);
  EXPECT_EQ(newSms()[0].recipients, std::vector<std::string>{"+49 170 1234"});
  EXPECT_EQ(newSms()[0].body, std::string("Parked at Level -2 at ") + kEntryClock + "\nLocation : , ");

  mark();
  reenter();
  // Level -2 was stored, and -2 + 3 is segment 1.
  EXPECT_EQ(levels().selected(), 1);
  EXPECT_TRUE(newSms().empty()) << "selecting the stored level sends nothing";
}

TEST_F(ControlScreenTest, EveryRelaySendsItsCommandInBothDirectionsAndComesBackAsStored) {
  // Both numbers are set and differ, so a relay message going to the parking number would be
  // noticed.
  enterControl({.stored = {{"iotSimNo", "12345"}, {"parkingUpdateNo", "999"}}});
  // All relays share one run. Each row switches its relay on and off again, with a re-entry after
  // each flip to read the state back from the file.
  for (std::size_t i = 0; i < kRelayKeys.size(); ++i) {
    const std::string& key = kRelayKeys[i];
    const std::string n = std::to_string(i + 1);
    SCOPED_TRACE(key);

    mark();
    run("switch " + key + " on");
    send();
    EXPECT_EQ(stored(key), json(true));
    EXPECT_EQ(newSms().size(), 1u);
    if (newSms().size() != 1u) continue;  // the rest of this row depends on it
    EXPECT_EQ(newSms()[0].recipients, std::vector<std::string>{"12345"});
    EXPECT_EQ(newSms()[0].body, "r" + n + "on");
    EXPECT_FALSE(h().settingsAtSms().empty());
    if (h().settingsAtSms().empty()) continue;  // the rest of this row depends on it
    // Takes the last snapshot because the list grows over the whole loop; mark() does not shorten
    // it.
    EXPECT_EQ(json::parse(h().settingsAtSms().back())[key], json(true)) << "stored before the request";

    mark();
    reenter();
    // Looks the switch up anew, since the one flipped before the re-entry belonged to the earlier
    // screen.
    EXPECT_TRUE(switchFor(key).isOn());
    EXPECT_TRUE(newSms().empty()) << "setting the stored state sends nothing";

    mark();
    run("switch " + key + " off");
    send();
    // Off is stored as false and the key stays in the file; a removed key would read as null and
    // fail here.
    EXPECT_EQ(stored(key), json(false));
    EXPECT_EQ(newSms().size(), 1u);
    if (newSms().size() != 1u) continue;  // the rest of this row depends on it
    EXPECT_EQ(newSms()[0].recipients, std::vector<std::string>{"12345"});
    EXPECT_EQ(newSms()[0].body, "r" + n + "off");

    reenter();
    EXPECT_FALSE(switchFor(key).isOn());
  }
  // The relays keep to their own keys: the level and Start were never touched.
  EXPECT_TRUE(stored("parkingLevel").is_null());
  // A null means that the key is not in the file at all, which is different from a stored false.
  EXPECT_TRUE(stored("S").is_null());
}

// One finger movement over relay 2 and the message bodies it should lead to. Empty bodies also
// mean that nothing is stored and the switch stays off.
struct GestureCase {
  std::string name;
  std::vector<double> moves;  // horizontal offsets of the finger after it went down
  bool outside;               // the finger is lifted off the switch
  std::vector<std::string> bodies;
};

// A tap counts only if it is released on the switch, while a drag is decided by how far the finger
// has moved sideways: lifting it below the switch still completes the flip, and dragging back
// before lifting undoes it.
TEST_F(ControlScreenTest, OnlyAFlipTheOwnerCompletesSends) {
  const std::vector<GestureCase> cases = {
      {"tap released off the switch", {}, true, {}},
      {"drag to on", {10, 30}, false, {"r2on"}},
      {"drag there and back", {30, 0}, false, {}},
      {"drag to on, lifted off the switch", {30}, true, {"r2on"}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every gesture starts from a fresh file without an r2 member, so the stored value checked
    // below can only come from this row.
    relaunch({.stored = {{"iotSimNo", "12345"}}});
    enter(2);
    mark();
    Switch& sw = switchFor("r2");
    // The finger goes down 10 units left of contentX(), so an offset of 30 ends 20 units right of
    // it and an offset of 0 is back at the start.
    const double x = sw.contentX() - 10, y = sw.contentY();
    runtime().touch(display::TouchEvent::Phase::Began, x, y);
    for (double dx : c.moves) runtime().touch(display::TouchEvent::Phase::Moved, x + dx, y);
    // Leaving the switch changes only the height, by 80 units; the sideways offset of the last
    // move is kept, so a finished drag stays finished.
    double endX = x + (c.moves.empty() ? 0 : c.moves.back()), endY = c.outside ? y + 80 : y;
    // The finger is moved off before it is lifted, as a real one would be, so the switch is told
    // of the leaving first.
    if (c.outside) runtime().touch(display::TouchEvent::Phase::Moved, endX, endY);
    runtime().touch(display::TouchEvent::Phase::Ended, endX, endY);
    // Send is pressed only where a message is expected, since the other gestures should open no
    // sheet.
    if (!c.bodies.empty()) send();
    std::vector<std::string> bodies;
    for (auto& sent : newSms()) bodies.push_back(sent.body);
    EXPECT_EQ(bodies, c.bodies);
    // Without a completed flip the key must be absent, so a stored false would fail as well.
    EXPECT_EQ(stored("r2"), c.bodies.empty() ? json() : json(true));
    EXPECT_EQ(switchFor("r2").isOn(), !c.bodies.empty());
  }
}

TEST_F(ControlScreenTest, RelaysComeBackIndependently) {
  // The values differ between neighbouring relays, so a switch that read another relay's key would
  // be likely to show the wrong state.
  enterControl({.stored = {{"r1", true}, {"r2", false}, {"r3", "true"}, {"r4", true}, {"S", true}}});
  EXPECT_TRUE(switchFor("r1").isOn());
  EXPECT_FALSE(switchFor("r2").isOn());
  EXPECT_FALSE(switchFor("r3").isOn()) << "only the boolean true is on, not a text";
  EXPECT_TRUE(switchFor("r4").isOn());
  EXPECT_FALSE(switchFor("S").isOn()) << "Start always comes back off";
  EXPECT_TRUE(engine().smsSent().empty());
}

TEST_F(ControlScreenTest, StartSendsOnlyWhenTurnedOnAndComesBackOff) {
  // Start writes to the parking number although it is a switch like the relays; the second number
  // is there to reveal a mix-up.
  enterControl({.stored = {{"parkingUpdateNo", "007"}, {"iotSimNo", "12345"}}});
  run("switch S on");
  send();
  EXPECT_EQ(stored("S"), json(true));
  auto sent = newSms();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].recipients, std::vector<std::string>{"007"});
  EXPECT_EQ(sent[0].body, std::string("Starting at ") + kEntryClock + "\n");
  ASSERT_EQ(h().settingsAtSms().size(), 1u);
  EXPECT_EQ(json::parse(h().settingsAtSms()[0])["S"], json(true)) << "stored before the request";

  mark();
  // No press on Send follows, because turning Start off only stores the state.
  run("switch S off");
  EXPECT_EQ(stored("S"), json(false));
  EXPECT_TRUE(newSms().empty());

  run("switch S on");
  send();
  mark();
  reenter();
  EXPECT_FALSE(switchFor("S").isOn());
  // The switch comes back off while the file still says true: showing it off must not be taken for
  // a flip and written back.
  EXPECT_EQ(stored("S"), json(true));
  EXPECT_TRUE(newSms().empty());

  // Off again on this visit needs an on first; the off stores false and sends nothing.
  run("switch S on");
  send();
  mark();
  run("switch S off");
  EXPECT_EQ(stored("S"), json(false));
  EXPECT_TRUE(newSms().empty());
}

// A position and the last line it gives in each notice. A coordinate of 0 is written as a blank:
// the parking line keeps its words and comma regardless, while in the starting line they come with
// the latitude, so 0 and 11.5 give just "11.5".
struct PositionCase {
  double latitude, longitude;
  std::string parkingLine, startingLine;
};

TEST_F(ControlScreenTest, NoticesCarryThePositionTakenAtEntry) {
  const std::vector<PositionCase> cases = {
      {0, 0, "Location : , ", ""},
      {48.1371, 11.5754, "Location : 48.1371, 11.5754", "from Location : 48.1371 , 11.5754"},
      {0, 11.5, "Location : , 11.5", "11.5"},
      {-33.86, 0, "Location : -33.86, ", "from Location : -33.86 , "},
      {52.520008, 13.404954, "Location : 52.520008, 13.404954", "from Location : 52.520008 , 13.404954"},
  };
  launch({.stored = {{"parkingUpdateNo", "007"}}});
  for (auto& c : cases) {
    SCOPED_TRACE(c.parkingLine);
    locationRecord().currentLatitude = c.latitude;
    locationRecord().currentLongitude = c.longitude;
    enter(2);
    // A position found later does not reach this visit's notices.
    locationRecord().currentLatitude = 1.25;
    // This pair stays in the record after the last row, and the entry behind the loop expects it
    // as "1.25, 2.5".
    locationRecord().currentLongitude = 2.5;
    mark();
    // Read from the running clock and not from a constant, because all rows share one run and time
    // moves on between them.
    const std::string clock = current<screens::Control>()->clock().text();
    run("tap \"Lvl 3\"");
    send();
    run("switch S on");
    send();
    // Turning Start off here also shows that it adds no third message to the two counted below.
    run("switch S off");
    auto sent = newSms();
    EXPECT_EQ(sent.size(), 2u);
    if (sent.size() != 2u) continue;  // the rest of this row depends on it
    EXPECT_EQ(sent[0].body, "Parked at Level 3 at " + clock + "\n" + c.parkingLine);
    EXPECT_EQ(sent[1].body, "Starting at " + clock + "\n" + c.startingLine);
    // Going Home makes the next row's entry build a new screen, and only an entry takes over a new
    // position.
    enter(1);
  }
  // The next entry takes the newer position.
  enter(2);
  mark();
  run("tap \"Lvl 0\"");
  send();
  ASSERT_EQ(newSms().size(), 1u);
  EXPECT_EQ(newSms()[0].body,
            "Parked at Level 0 at " + current<screens::Control>()->clock().text() + "\nLocation : 1.25, 2.5");
}

TEST_F(ControlScreenTest, MoreShowsTheExplanationsAndLessRestoresTheEntryScreen) {
  enterControl();
  // The reference for both foldings below: Less.. has to bring back the whole dump, not just hide
  // the six texts.
  const auto atEntry = dump();
  run("tap More..");
  for (auto& id : kDetailIds) EXPECT_TRUE(onScreen("#" + id)) << id;
  EXPECT_TRUE(onScreen("Less.."));
  EXPECT_FALSE(onScreen("More.."));
  // Each text reports itself shown, always (not only with diagnostics on).
  std::vector<std::string> expected;
  for (auto& id : kDetailIds) {
    expected.push_back("Inside showDetails : " + id);
    expected.push_back("isVisible = true");
  }
  // An exact comparison: two lines for each text, in the order of kDetailIds, and nothing else in
  // between.
  EXPECT_EQ(newConsole(), expected);

  // Separates the lines of folding from those of unfolding, which would otherwise come first in
  // newConsole().
  mark();
  run("tap Less..");
  EXPECT_EQ(dump(), atEntry);
  expected.clear();
  for (auto& id : kDetailIds) {
    expected.push_back("Inside hideDetails : " + id);
    expected.push_back("isVisible = false");
  }
  EXPECT_EQ(newConsole(), expected);

  // And again: the buttons keep taking turns.
  run("tap More..");
  run("tap Less..");
  EXPECT_EQ(dump(), atEntry);
  EXPECT_TRUE(engine().smsSent().empty());
}

// A mouse wheel or touchpad over the lower panel scrolls the unfolded explanations within it,
// no further than the last text (and the spacing after it) reaching the tab bar's top; folded,
// there is nothing to scroll.
TEST_F(ControlScreenTest, TheWheelScrollsTheUnfoldedExplanationsWithinTheirPanel) {
  enterControl();
  // Finds the node again on each call, so the value is the position after the latest scroll.
  auto top = [this](const std::string& id) { return driver().find("#" + id)->contentBounds().y; };
  // The arguments are a point on the lower panel and a distance; the result is false when nothing
  // moved.
  EXPECT_FALSE(runtime().scroll(160, 400, 40)) << "folded";
  run("tap More..");
  const double headingAt = top("heading1");
  EXPECT_TRUE(runtime().scroll(160, 400, 40));
  // A positive distance moves the content up, so the heading's y becomes smaller by 40.
  EXPECT_DOUBLE_EQ(top("heading1"), headingAt - 40);
  // Far more than the content has, to show that the scroll stops at its end.
  runtime().scroll(160, 400, 10000);
  auto* last = driver().find("#details3");
  // The bottom of the last text plus 10 units of spacing meets the top of the tab bar, which is 50
  // units high: with a content height of 568 that is 518. The tolerance allows for rounding in the
  // sums.
  EXPECT_NEAR(last->contentBounds().y + last->contentBounds().height + 10, runtime().contentHeight() - 50, 1e-6);
  EXPECT_FALSE(runtime().scroll(160, 400, 40)) << "already at the end";
  runtime().scroll(160, 400, -10000);
  EXPECT_DOUBLE_EQ(top("heading1"), headingAt);
  // The same wheel movement at a height of 200 lies above the scrolling panel.
  EXPECT_FALSE(runtime().scroll(160, 200, 40)) << "the upper panel does not scroll";
}

TEST_F(ControlScreenTest, ExplanationsAreFoldedOnEveryEntry) {
  enterControl();
  // Unfolds first, so the checks after the re-entry would fail if the unfolded state were carried
  // over.
  run("tap More..");
  reenter();
  for (auto& id : kDetailIds) EXPECT_FALSE(onScreen("#" + id)) << id;
  EXPECT_TRUE(onScreen("More.."));
  EXPECT_FALSE(onScreen("Less.."));
}

// What the settings hold at launch and the two numbers as the texts should quote them.
struct ExplanationCase {
  std::string name;
  json stored;
  std::string parking, iot;  // as they stand in the texts
};

TEST_F(ControlScreenTest, ExplanationTextsShowTheNumbersInUse) {
  // The second row has a number with leading zeros, which must survive unchanged: it is handled as
  // text, not as a number. The first row leaves both out, and the texts then quote nothing in
  // their place.
  const std::vector<ExplanationCase> cases = {
      {"unset", json::object(), "", ""},
      {"set", {{"parkingUpdateNo", "+49 170 1234"}, {"iotSimNo", "0012345"}}, "+49 170 1234", "0012345"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    relaunch({.stored = c.stored});
    enter(2);
    run("tap More..");
    EXPECT_EQ(text("heading1"), "Lvl -2 .. Lvl 6  :  Parking Level indicator ");
    EXPECT_EQ(text("details1"),
              "Helps you to remember where you parked and optionally send an SMS to a mobile no. "
              "- parkingUpdateNo - currently set as : " +
                  c.parking + " . Can be set or updated using Settings tab.");
    EXPECT_EQ(text("heading2"), "R1 .. R4  :  Veyrol Remote Switches");
    EXPECT_EQ(text("details2"),
              "Helps you to remotely switch on & off gadgets at home. Requires installation of Veyrol IoT "
              "Switches. iotSimNo currently set as " +
                  c.iot + " . Can be set or updated using Settings tab.");
    EXPECT_EQ(text("heading3"), "Start   :   Button to send Starting SMS");
    EXPECT_EQ(text("details3"),
              "Helps you to SMS starting time to Mobile no. - parkingUpdateNo - currently set as " + c.parking +
                  " . Can be set or updated using Settings tab.");
  }
  // Unset, two blanks meet before the closing words.
  EXPECT_NE(screens::controlExplanations("", "")[5].find("set as  . Can"), std::string::npos);
}

TEST_F(ControlScreenTest, NumbersAreTakenAtEntry) {
  enterControl({.stored = {{"iotSimNo", "111"}}});
  // Saved elsewhere during this visit: used from the next entry on.
  app().context().settings.writeValue("iotSimNo", "222");
  // The file already holds "222" here, yet this visit still sends to the "111" it read on entry.
  run("switch r1 on");
  send();
  ASSERT_EQ(newSms().size(), 1u);
  EXPECT_EQ(newSms()[0].recipients, std::vector<std::string>{"111"});
  reenter();
  mark();
  // The re-entry brought the switch back on from the file, so off is a real flip and leads to a
  // message.
  run("switch r1 off");
  send();
  ASSERT_EQ(newSms().size(), 1u);
  EXPECT_EQ(newSms()[0].recipients, std::vector<std::string>{"222"});
}

// A missing number is no reason to refuse: each sender still opens the sheet, with a recipient
// list of one empty text and not an empty list.
TEST_F(ControlScreenTest, UnsetNumbersStillRequestWithOneEmptyRecipient) {
  enterControl();
  run("tap \"Lvl 2\"");
  send();
  run("switch r3 on");
  send();
  run("switch S on");
  send();
  auto sent = newSms();
  ASSERT_EQ(sent.size(), 3u);
  for (auto& s : sent) {
    EXPECT_EQ(s.recipients, std::vector<std::string>{""});
  }
  EXPECT_TRUE(h().openAlerts().empty());
}

// Script lines to run in order, the key they change and the value that must be in the file
// afterwards.
struct UnavailableCase {
  std::string name;
  std::vector<std::string> lines;
  std::string key;
  json storedAfter;
};

// The choice is stored before the sheet is asked for, so a refusal shows one alert and leaves the
// file and the control as the owner set them.
TEST_F(ControlScreenTest, WithoutTheSheetTheAlertShowsAndTheChoiceStaysStored) {
  // The relay off row first needs the relay on, which still works with the sheet available; Cancel
  // closes what that opened, so only the alert of the second flip is left to count.
  const std::vector<UnavailableCase> cases = {
      {"level", {"sms off", "tap \"Lvl 5\""}, "parkingLevel", 5},
      {"relay on", {"sms off", "switch r2 on"}, "r2", true},
      {"relay off", {"switch r4 on", "alert \"Cancel\"", "sms off", "switch r4 off"}, "r4", false},
      {"start", {"sms off", "switch S on"}, "S", true},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    relaunch({.stored = {{"iotSimNo", "12345"}, {"parkingUpdateNo", "007"}}});
    enter(2);
    mark();
    runAll(c.lines);
    EXPECT_EQ(stored(c.key), c.storedAfter);
    EXPECT_EQ(h().openAlerts().size(), 1u);
    if (h().openAlerts().size() != 1u) continue;  // the rest of this row depends on it
    const auto alert = h().openAlerts().back();
    EXPECT_EQ(alert.title, "Alert!");
    EXPECT_EQ(alert.message, "SMS not supported/setup on this device.");
    EXPECT_EQ(alert.buttons, std::vector<std::string>{"OK"});
    auto console = newConsole();
    EXPECT_NE(std::find(console.begin(), console.end(), "SMS Not supported/setup on this device"), console.end());
    EXPECT_TRUE(newSms().empty()) << "no sheet opened, nothing was sent";
    // Counts the output lines that begin with this prefix; a repeated request would make two.
    EXPECT_EQ(std::count_if(output().begin(), output().end(),
                            [](const std::string& l) { return l.rfind("@sms shown=no ", 0) == 0; }),
              1);

    run("alert OK");
    EXPECT_TRUE(h().openAlerts().empty());
    EXPECT_EQ(stored(c.key), c.storedAfter) << "dismissing undoes nothing";
    if (c.key == "parkingLevel") {
      // Level 5 is segment 8, and it stays selected after the alert is gone.
      EXPECT_EQ(levels().selected(), 8);
    } else if (c.key != "S") {
      EXPECT_EQ(switchFor(c.key).isOn(), c.storedAfter.get<bool>());
    }
    // The new screen is filled from the file, so the checks below show that the stored choice
    // counts and not just what the old controls displayed. Start is left out because it comes back
    // off whatever is stored.
    reenter();
    if (c.key == "parkingLevel") {
      EXPECT_EQ(levels().selected(), 8);
    } else if (c.key != "S") {
      EXPECT_EQ(switchFor(c.key).isOn(), c.storedAfter.get<bool>());
    }
  }
}

// One script line and the console lines it should write with diagnostics on and off. The second
// list holds the lines that do not depend on the setting.
struct ConsoleCase {
  std::string name;
  std::string line;
  std::vector<std::string> withDiagnostics, without;
};

TEST_F(ControlScreenTest, SendersWriteTheirConsoleLines) {
  // Ends in a line break, so in the expected console text the " to: 007" stands on a line of its
  // own within the same entry.
  const std::string startBody = std::string("Starting at ") + kEntryClock + "\n";
  const std::vector<ConsoleCase> cases = {
      {"parking",
       "tap \"Lvl -2\"",
       {"event.target.segmentNumber is : -2", "Inside Segmented Control Listener : Parking Level Stored = -2",
        std::string("Parked at Level -2 at ") + kEntryClock + "\nLocation : , \n"},
       {"Inside Segmented Control Listener : Parking Level Stored = -2"}},
      {"parking 6",
       "tap \"Lvl 6\"",
       {"event.target.segmentNumber is : 6", "Inside Segmented Control Listener : Parking Level Stored = 6",
        std::string("Parked at Level 6 at ") + kEntryClock + "\nLocation : , \n"},
       {"Inside Segmented Control Listener : Parking Level Stored = 6"}},
      {"relay",
       "switch r2 on",
       {"Inside onOffSwitchListener for switch : r2", "Saving switchState & Sending SMS r2on to: +49 170 1234"},
       {"Saving switchState & Sending SMS r2on to: +49 170 1234"}},
      {"start on",
       "switch S on",
       {"Inside onOffSwitchSListener\nswitch.isOn = true", "Saving switchState & Sending SMS " + startBody + " to: 007"},
       {"Saving switchState & Sending SMS " + startBody + " to: 007"}},
  };
  for (bool diagnostics : {true, false}) {
    for (auto& c : cases) {
      SCOPED_TRACE(c.name + (diagnostics ? " with diagnostics" : " without"));
      json stored = {{"iotSimNo", "+49 170 1234"}, {"parkingUpdateNo", "007"}};
      // Diagnostics are on when debugMode is not stored, so only the other pass has to write it.
      if (!diagnostics) stored["debugMode"] = false;
      relaunch({.stored = stored});
      enter(2);
      mark();
      run(c.line);
      // Checked without a press on Send: these lines are written when the owner makes the choice,
      // and the lists must match exactly.
      EXPECT_EQ(newConsole(), diagnostics ? c.withDiagnostics : c.without);
    }
  }
}

TEST_F(ControlScreenTest, StartOffWritesOnlyItsDiagnosticLine) {
  for (bool diagnostics : {true, false}) {
    SCOPED_TRACE(diagnostics ? "with diagnostics" : "without");
    json stored = {{"parkingUpdateNo", "007"}};
    if (!diagnostics) stored["debugMode"] = false;
    relaunch({.stored = stored});
    enter(2);
    // Start has to be on first, or turning it off would change nothing; the mark after it drops
    // the lines this flip wrote.
    run("switch S on");
    send();
    mark();
    run("switch S off");
    EXPECT_EQ(newConsole(), diagnostics ? std::vector<std::string>{"Inside onOffSwitchSListener\nswitch.isOn = false"}
                                        : std::vector<std::string>{});
  }
}

TEST_F(ControlScreenTest, EntryWritesTheNumbersAndTheTimeStamp) {
  launch({.stored = {{"iotSimNo", "1"}, {"parkingUpdateNo", "2"}, {"locationSosNo", "3"}}});
  // Set by hand after the launch, so a stamp from the new clock cannot be mistaken for it: the
  // entry must write this text before its own first tick replaces it.
  locationRecord().timeStamp = "09:59:59 hrs";
  mark();
  enter(2);
  auto console = newConsole();
  // Looks for the text anywhere in a line, so the test does not depend on how the entry groups its
  // values into lines.
  auto has = [&](const std::string& part) {
    for (auto& line : console)
      if (line.find(part) != std::string::npos) return true;
    return false;
  };
  // The timestamp is the one before this entry's clock first ticked.
  for (const char* part : {"iotSimNo = 1", "parkingUpdateNo = 2", "locationSosNo = 3", "09:59:59 hrs"})
    EXPECT_TRUE(has(part)) << part;
}

}  // namespace
}  // namespace veyrol
