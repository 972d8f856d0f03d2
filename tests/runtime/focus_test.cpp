// What the display list tells a screen reader and the keyboard: the described objects with their
// roles, names, states and frames; the focus moving through what can be pressed in reading
// order; a press that acts as a touch; the back key taking the keyboard from a field first; and
// the mouse wheel over a table.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/accessibility.h"
#include "runtime/focus_ring.h"
#include "services/native_input.h"
#include "tests/support/headless_rig.h"
#include "toolkit/button.h"
#include "toolkit/segmented_control.h"
#include "toolkit/switch.h"
#include "toolkit/tab_bar.h"
#include "toolkit/table_view.h"

namespace veyrol {
namespace {

using namespace display;

// A small screen: a title, a button, a switch beside a two-segment control on one line, a
// table of five rows of which three show, and a tab bar of three tabs along the bottom.
class FocusTest : public ::testing::Test {
 protected:
  // Builds the screen from top to bottom. The handlers capture this and record what they hear in
  // the members below, so a test can tell which control a key reached and how often. Many tests
  // count focus steps from this layout, so adding, removing or moving a control changes them.
  FocusTest() {
    Runtime& rt = rig.runtime;
    // The title is described as "Screen title": the spaces around its text are not part of its
    // name.
    auto& title = rt.stage().add<TextNode>("  Screen title ", TextStyle{"system", 18});
    title.setTitle(true);
    title.setPosition(160, 30);

    ButtonOptions b;
    b.id = "saveButton";
    b.label = "Save";
    b.width = 80;
    b.height = 40;
    b.onRelease = [this](const ButtonEvent&) {
      ++buttonPresses;
      return true;
    };
    rt.stage().add<Button>(b).setPosition(60, 80);

    SwitchOptions s;
    s.id = "lampSwitch";
    s.left = 20;
    s.top = 130;
    s.onRelease = [this](const SwitchEvent& e) { switchStates.push_back(e.isOn); };
    // The switch is given its name here; the tests find it as "Lamp", not by its id.
    rt.stage().add<Switch>(rt.animator(), rt.displayContext(), s).setAccessibleName("Lamp");

    SegmentedControlOptions seg;
    seg.id = "levels";
    seg.left = 100;
    // One lower than the switch's top of 130. Reading order must still take the two as one line,
    // with the switch first because it is further left.
    seg.top = 131;
    seg.width = 200;
    seg.segments = {"Low", "High"};
    // Segments are numbered from 1, so 2 is "High"; a press on "Low" reports 1.
    seg.defaultSegment = 2;
    seg.onPress = [this](const SegmentEvent& e) { segmentPresses.push_back(e.segmentNumber); };
    rt.stage().add<SegmentedControl>(rt.displayContext(), seg);

    TableViewOptions t;
    t.id = "rows";
    t.top = 200;
    // Rows are 40 high, so 120 shows three of them. The five rows make 200, which leaves 80 to
    // scroll.
    t.height = 120;
    // A row gets its accessible name from the text drawn here, with rows numbered from 1.
    t.onRowRender = [](const RowRenderEvent& e) {
      auto& text = e.rowGroup.add<TextNode>("Row " + std::to_string(e.row), TextStyle{"system", 14});
      text.setPosition(60, e.rowHeight / 2);
    };
    t.onRowTouch = [this](const RowTouchEvent& e) {
      // A touch on a row has more than one phase; counting the release alone gives one entry for
      // each press.
      if (e.phase == RowTouchEvent::Phase::Release) rowReleases.push_back(e.row);
    };
    table = &rt.stage().add<TableView>(rt, t);
    for (int i = 0; i < 5; ++i) table->insertRow({40});

    TabBarOptions tabs;
    tabs.top = 518;
    // The handler keeps a copy of label, a pointer to a string literal, so it stays valid after
    // the loop variable has gone.
    for (const char* label : {"Home", "Control", "Settings"})
      tabs.tabs.push_back({label, "", "", [this, label] {
                             tabPresses.push_back(label);
                             return true;
                           }});
    tabBar = &rt.stage().add<TabBar>(rt.displayContext(), rt.events(), tabs);
  }

  // Describes the stage afresh on each call, within the runtime's content area, so a test that
  // scrolls or hides something must call it again to see the change.
  std::vector<AccessibleElement> described() {
    return describeDisplay(rig.runtime.stage(), {0, 0, rig.runtime.contentWidth(), rig.runtime.contentHeight()});
  }
  // The names of all that can hold the focus, with each part of a group listed on its own.
  std::vector<std::string> focusNames() {
    std::vector<std::string> names;
    for (auto& e : rig.runtime.focus().order()) names.push_back(e.name);
    return names;
  }
  // The names of the places where Tab stops: a group such as the tab bar counts once, by the part
  // that Tab would enter.
  std::vector<std::string> stopNames() {
    std::vector<std::string> names;
    for (auto& e : rig.runtime.focus().tabStops()) names.push_back(e.name);
    return names;
  }
  // An empty string stands for no focus, which lets tests compare names without checking for a
  // value first.
  std::string focused() {
    auto e = rig.runtime.focus().current();
    return e ? e->name : "";
  }
  // Sends a whole key stroke, down and up, and returns whether the down was handled; the result of
  // the up is dropped.
  bool key(const std::string& name) {
    bool handled = rig.runtime.key({name, KeyEvent::Phase::Down});
    rig.runtime.key({name, KeyEvent::Phase::Up});
    return handled;
  }

  test::HeadlessRig rig;
  // Points, like tabBar, to an object the stage owns, so it is valid as long as the rig.
  TableView* table = nullptr;
  TabBar* tabBar = nullptr;
  int buttonPresses = 0;
  std::vector<bool> switchStates;
  std::vector<int> segmentPresses, rowReleases;
  std::vector<std::string> tabPresses;
};

TEST_F(FocusTest, TheDisplayListDescribesEachObjectWithRoleNameStateAndFrame) {
  struct Expected {
    AccessibleRole role;
    std::string name;
    bool checked, selected;
  };
  // In reading order, since the elements are compared by index. The chosen segment counts as
  // checked, while the chosen tab counts as selected; the first tab is chosen without being asked
  // for.
  const std::vector<Expected> expected = {
      {AccessibleRole::Title, "Screen title", false, false},
      {AccessibleRole::Button, "Save", false, false},
      {AccessibleRole::CheckBox, "Lamp", false, false},
      {AccessibleRole::RadioButton, "Low", false, false},
      {AccessibleRole::RadioButton, "High", true, false},
      {AccessibleRole::Row, "Row 1", false, false},
      {AccessibleRole::Row, "Row 2", false, false},
      {AccessibleRole::Row, "Row 3", false, false},
      {AccessibleRole::PageTab, "Home", false, true},
      {AccessibleRole::PageTab, "Control", false, false},
      {AccessibleRole::PageTab, "Settings", false, false},
  };
  auto elements = described();
  // Must stop the test on a mismatch, because the loop and the frame checks below index into
  // elements.
  ASSERT_EQ(elements.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(elements[i].role, expected[i].role);
    EXPECT_EQ(elements[i].name, expected[i].name);
    EXPECT_EQ(elements[i].checked, expected[i].checked);
    EXPECT_EQ(elements[i].selected, expected[i].selected);
    EXPECT_GT(elements[i].frame.width, 0);
    EXPECT_GT(elements[i].frame.height, 0);
  }
  // Frames on the screen: the second segment's right half, the second tab's third of the bar,
  // the third row cut at the table's bottom edge (rows 40 high from 200, the table 120 high).
  EXPECT_DOUBLE_EQ(elements[4].frame.x, 200);
  // The control runs from 100 to 300, so each of its two segments is 100 wide and "High" begins at
  // 200.
  EXPECT_DOUBLE_EQ(elements[4].frame.width, 100);
  EXPECT_NEAR(elements[9].frame.x, 320.0 / 3, 1e-9);
  EXPECT_DOUBLE_EQ(elements[9].frame.y, 518);
  // Row 3 starts at 200 + 2 * 40 = 280 and ends at 320, exactly the table's bottom edge, so its
  // height is still the full 40.
  EXPECT_DOUBLE_EQ(elements[7].frame.y, 280);
  EXPECT_DOUBLE_EQ(elements[7].frame.height, 40);
}

TEST_F(FocusTest, HiddenObjectsAndRowsScrolledAwayAreLeftOut) {
  // The table now shows 60 to 180 of its content. Row 1, from 0 to 40, is out of view, while row
  // 2, from 40 to 80, still shows in part.
  table->scrollToY(60);
  tabBar->setVisible(false);
  std::vector<std::string> names;
  for (auto& e : described()) names.push_back(e.name);
  // Row 2 shows its lower half, rows 3 and 4 whole, row 5 its upper half.
  EXPECT_EQ(names, (std::vector<std::string>{"Screen title", "Save", "Lamp", "Low", "High", "Row 2", "Row 3",
                                             "Row 4", "Row 5"}));
}

TEST_F(FocusTest, TabMovesInReadingOrderAndWrapsBothWays) {
  // The switch and the segments share a line although their tops differ; the title is no stop.
  EXPECT_EQ(focusNames(), (std::vector<std::string>{"Save", "Lamp", "Low", "High", "Row 1", "Row 2", "Row 3", "Home",
                                                    "Control", "Settings"}));
  // Tab stops once at each group: the selector on its chosen segment, the tab bar on its tab.
  EXPECT_EQ(stopNames(), (std::vector<std::string>{"Save", "Lamp", "High", "Row 1", "Row 2", "Row 3", "Home"}));
  // With nothing focused yet, the first Tab goes to the first stop.
  EXPECT_TRUE(key("focusNext"));
  EXPECT_EQ(focused(), "Save");
  EXPECT_TRUE(key("focusPrevious"));
  EXPECT_EQ(focused(), "Home") << "back from the first wraps to the last";
  EXPECT_TRUE(key("focusNext"));
  EXPECT_EQ(focused(), "Save");
  // Without a focus there is no place to step back from, so the next key has to choose an end by
  // itself.
  rig.runtime.focus().clear();
  EXPECT_TRUE(key("focusPrevious"));
  EXPECT_EQ(focused(), "Home") << "from no focus, Shift+Tab starts at the end";
  // Within a group the arrows move; Tab leaves it from the part it is on.
  EXPECT_TRUE(key("focusRight"));
  EXPECT_EQ(focused(), "Control");
  EXPECT_EQ(stopNames().back(), "Control") << "the group's stop is where the focus is in it";
  EXPECT_TRUE(key("focusNext"));
  EXPECT_EQ(focused(), "Save");
  // From "Save" the two steps go to "Lamp" and then into the selector, passing over "Low" although
  // it comes first on the line.
  for (int i = 0; i < 2; ++i) key("focusNext");
  EXPECT_EQ(focused(), "High") << "entered on the segment chosen";
  key("focusLeft");
  EXPECT_EQ(focused(), "Low");
  key("focusNext");
  EXPECT_EQ(focused(), "Row 1") << "one Tab leaves the selector";
}

TEST_F(FocusTest, TheRingIsDrawnAroundTheFocusAndATouchPutsItAway) {
  key("focusNext");
  key("focusNext");  // the switch
  const RectNode* ring = rig.runtime.focus().ring();
  ASSERT_NE(ring, nullptr);
  EXPECT_TRUE(ring->effectivelyVisible());
  // The ring has to lie outside the switch on both sides, so its box is compared with the focused
  // object's own frame.
  RectF box = ring->contentBounds();
  auto lamp = rig.runtime.focus().current();
  ASSERT_TRUE(lamp);
  EXPECT_LT(box.x, lamp->frame.x);
  EXPECT_GT(box.x + box.width, lamp->frame.x + lamp->frame.width);
  // Children are drawn in order, so the last one lies on top of the others.
  EXPECT_EQ(rig.runtime.stage().children().back().get(), ring) << "drawn above everything";

  // The point lies between the table, which ends at 320, and the tab bar at 518, so the touch hits
  // no control and shows that any touch at all puts the ring away.
  rig.runtime.touch(TouchEvent::Phase::Began, 5, 400);
  rig.runtime.touch(TouchEvent::Phase::Ended, 5, 400);
  EXPECT_FALSE(ring->visible());
  EXPECT_EQ(focused(), "");
}

// The tabs end at the screen's bottom edge and the bar spans its width: a ring drawn around one
// would lose its outer edges there.
TEST_F(FocusTest, TheRingStaysWholeOnTheScreenAtItsEdges) {
  const double w = rig.runtime.contentWidth(), h = rig.runtime.contentHeight();
  // The order of the two matters. The second loop picks its arrow by comparing names, not
  // positions: "Home" is reached by Tab, and from there both "Home" and "Control" sort before
  // "Settings", so focusRight is pressed twice.
  for (const char* tab : {"Home", "Settings"}) {
    SCOPED_TRACE(tab);
    while (focused() != "Home" && focused() != "Control" && focused() != "Settings") key("focusNext");
    while (focused() != tab) key(focused() < std::string(tab) ? "focusRight" : "focusLeft");
    RectF box = rig.runtime.focus().ring()->contentBounds();
    auto frame = rig.runtime.focus().current()->frame;
    // The ring's box must keep at least 1 from the screen's edges, where a ring placed evenly
    // around the tab would reach past them.
    EXPECT_GE(box.x, 1) << "the left edge's stroke shows";
    EXPECT_LE(box.y + box.height, h - 1) << "the bottom edge's stroke shows";
    EXPECT_LE(box.x + box.width, w - 1) << "the right edge's stroke shows";
    // Pulling the ring in at the edges must not pull in its top, which has free room above the
    // tab.
    EXPECT_LT(box.y, frame.y) << "still around the tab above it";
  }
}

TEST_F(FocusTest, PressActsAsATouchOnTheFocusedObjectAndKeepsTheFocus) {
  EXPECT_FALSE(key("press")) << "nothing focused: the key is left to others";
  key("focusNext");
  key("press");
  EXPECT_EQ(buttonPresses, 1);
  key("focusNext");
  key("press");
  key("press");
  // Two presses without moving in between switch the lamp on and off again, so the focus must
  // survive the first press.
  EXPECT_EQ(switchStates, (std::vector<bool>{true, false}));
  EXPECT_EQ(focused(), "Lamp");
  key("focusNext");
  // Tab enters on "High" and the arrow moves to "Low". The single entry expected below shows that
  // moving alone chooses no segment.
  key("focusLeft");
  key("press");
  EXPECT_EQ(segmentPresses, std::vector<int>{1});
  // From "Low" the first Tab leaves the selector for row 1 and the second reaches row 2.
  for (int i = 0; i < 2; ++i) key("focusNext");
  key("press");
  EXPECT_EQ(rowReleases, std::vector<int>{2});
  // Row 3, then the tab bar on "Home", its chosen tab.
  for (int i = 0; i < 2; ++i) key("focusNext");
  key("focusRight");
  EXPECT_EQ(focused(), "Control");
  key("press");
  EXPECT_EQ(tabPresses, std::vector<std::string>{"Control"});
}

// A press that takes its own button away: the focus goes to what came in its place, or, with
// nothing new, to the screen's first control; never to nothing.
TEST_F(FocusTest, TheFocusStaysOnTheScreenWhenItsObjectGoes) {
  struct Case {
    const char* name;
    bool showsAnother;
    const char* focusedAfter;
  } cases[] = {{"a_new_button_in_another_place", true, "Less"}, {"nothing_new", false, "Save"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case has its own rig with three buttons, and the fixture's screen is not used.
    test::HeadlessRig local;
    Runtime& rt = local.runtime;
    Button* less = nullptr;
    ButtonOptions o;
    o.label = "Save";
    o.width = 80;
    o.height = 40;
    rt.stage().add<Button>(o).setPosition(60, 80);
    o.label = "Less";
    less = &rt.stage().add<Button>(o);
    less->setPosition(240, 300);
    // Hidden for now, so it is no stop and two Tabs lead from "Save" to "More".
    less->setVisible(false);
    Button* more = nullptr;
    o.label = "More";
    const bool showsAnother = c.showsAnother;
    // more is captured by reference because it is set only after the button has been made with
    // this handler; less already has its value and is copied.
    o.onRelease = [&more, less, showsAnother](const ButtonEvent&) {
      // The button hides itself while its own press is still being handled, so the focus has to
      // find a new place once the handler is done.
      more->setVisible(false);
      if (showsAnother) less->setVisible(true);
      return true;
    };
    more = &rt.stage().add<Button>(o);
    more->setPosition(60, 300);
    rt.key({"focusNext", KeyEvent::Phase::Down});
    rt.key({"focusNext", KeyEvent::Phase::Down});
    ASSERT_EQ(rt.focus().current()->name, "More");
    const auto movesBefore = rt.focus().movedByItself();
    // The down alone is enough: the button's release handler has run and the focus has moved by
    // the time this returns.
    rt.key({"press", KeyEvent::Phase::Down});
    auto now = rt.focus().current();
    ASSERT_TRUE(now.has_value()) << "the focus was lost";
    EXPECT_EQ(now->name, c.focusedAfter);
    EXPECT_TRUE(rt.focus().ring()->visible());
    // Exactly one move is counted, so an engine that watches this number hears of the change once.
    EXPECT_EQ(rt.focus().movedByItself(), movesBefore + 1) << "an engine can tell the reader";
  }
}

TEST_F(FocusTest, AnOpenAlertTakesTheKeyboardFromTheScreen) {
  // Puts the focus on "Save" before the alert opens, so there is a place for it to come back to.
  key("focusNext");
  std::vector<int> answers;
  auto answer = rig.runtime.alerts().show({"Title", "Message", {"OK"}, [&answers](int i) { answers.push_back(i); }});
  rig.advance(20);  // the event that opened it ends
  EXPECT_EQ(focusNames(), std::vector<std::string>{"OK"}) << "the alert's buttons, nothing beneath";
  EXPECT_EQ(focused(), "OK") << "the first button has the keyboard as the alert opens";
  // Read from the engine's own record of the alert, since the runtime's focus alone would not show
  // that the engine was told.
  EXPECT_EQ(rig.engine.alerts().shown().back().focused, 0) << "the engine shows the focus on the button";
  EXPECT_FALSE(rig.runtime.focus().ring()->visible()) << "the screen's ring waits beneath";
  EXPECT_TRUE(key("focusNext"));
  EXPECT_EQ(focused(), "OK") << "Tab goes round its one button";
  key("press");
  EXPECT_EQ(answers, std::vector<int>{0});
  EXPECT_EQ(buttonPresses, 0) << "the button beneath never heard the key";
  EXPECT_EQ(focused(), "Save") << "the focus comes back to where it was";
  EXPECT_TRUE(rig.runtime.focus().ring()->visible());
}

// Two native inputs on the line between the switch and the table: a field and a box.
TEST_F(FocusTest, TabIntoAFieldGivesItTheKeyboardAndTabOutEndsItsEditing) {
  // Declared before the inputs so that it outlives them, as their listeners write into it.
  std::vector<std::string> events;
  // The listener keeps a reference to the input, so the input must live as long as it can report;
  // those below last to the end of the test.
  auto listen = [&events](platform::NativeTextInput& input) {
    input.setListener([&events, &input](const platform::TextFieldEvent& e) {
      events.push_back(input.id() + " " + platform::phaseName(e.phase));
    });
  };
  auto field = rig.runtime.input().createField("nameField");
  // From 165 to 195 in height, which puts both inputs after the switch's line at 130 and before
  // the table at 200.
  field->setFrame({20, 165, 120, 30});
  listen(*field);
  auto box = rig.runtime.input().createBox("noteBox");
  box->setFrame({160, 165, 120, 30});
  listen(*box);
  auto hidden = rig.runtime.input().createField("hiddenField");
  // The frame is a usable one, so it is the visibility alone that keeps this field out of the
  // order.
  hidden->setFrame({20, 100, 120, 30});
  hidden->setVisible(false);
  auto keyboard = [this]() -> std::string {
    platform::NativeItem* item = rig.runtime.input().keyboardFocus();
    return item ? item->id() : "";
  };
  // Without the turn after the key the editing events would not have arrived yet, and the checks
  // on events would come too early.
  auto step = [this](const char* k) {
    key(k);
    rig.advance(20);  // the engine's editing events arrive from its event loop
  };

  EXPECT_EQ(focusNames(), (std::vector<std::string>{"Save", "Lamp", "Low", "High", "nameField", "noteBox", "Row 1",
                                                    "Row 2", "Row 3", "Home", "Control", "Settings"}))
      << "fields on display are stops in reading order; a hidden one is none";
  // "Save", "Lamp", "High" as the selector's one stop, then the field.
  for (int i = 0; i < 4; ++i) step("focusNext");
  EXPECT_EQ(focused(), "nameField");
  EXPECT_EQ(keyboard(), "nameField") << "Tab into the field gives it the keyboard";
  step("focusNext");
  EXPECT_EQ(keyboard(), "noteBox");
  step("focusNext");
  EXPECT_EQ(focused(), "Row 1");
  EXPECT_EQ(keyboard(), "") << "Tab out of the box ends its editing";
  step("focusPrevious");
  EXPECT_EQ(keyboard(), "noteBox");
  EXPECT_EQ(events, (std::vector<std::string>{"nameField began", "nameField ended", "noteBox began", "noteBox ended",
                                              "noteBox began"}))
      << "each field ends before the next begins";

  // A field that took the keyboard by touch is where Tab goes on from.
  rig.runtime.touch(TouchEvent::Phase::Began, 5, 400);
  // The touch clears the focus first, so the next Tab can take its starting point only from the
  // field that has the keyboard.
  rig.runtime.touch(TouchEvent::Phase::Ended, 5, 400);
  rig.runtime.input().setKeyboardFocus(field.get());
  rig.advance(20);
  step("focusNext");
  EXPECT_EQ(focused(), "noteBox");
  EXPECT_EQ(keyboard(), "noteBox");
}

// One row of keys pressed on an open alert, and the number of the button they should answer with.
struct AlertKeysCase {
  const char* name;
  std::vector<std::string> keys;
  int answered;  // -1: the alert stays
};
void PrintTo(const AlertKeysCase& c, std::ostream* os) { *os << c.name; }

// Takes over the fixture's whole screen, so a key that slips past the alert would show up in the
// records of the controls beneath.
class AlertKeysTest : public FocusTest, public ::testing::WithParamInterface<AlertKeysCase> {};

TEST_P(AlertKeysTest, TheKeysMoveAmongTheButtonsAndPressTheFocusedOne) {
  const AlertKeysCase& c = GetParam();
  std::vector<int> answers;
  // Button 0 is "OK" and button 1 is "Cancel". The keys follow with no turn of the engine in
  // between, so the alert must take them as soon as it is shown.
  auto answer =
      rig.runtime.alerts().show({"Exit Veyrol ?", "", {"OK", "Cancel"}, [&answers](int i) { answers.push_back(i); }});
  for (const auto& k : c.keys) key(k);
  // The whole list is compared, so an alert that answered twice would fail as well as one that
  // gave the wrong button.
  EXPECT_EQ(answers, c.answered < 0 ? std::vector<int>{} : std::vector<int>{c.answered});
  EXPECT_EQ(rig.runtime.alerts().size(), c.answered < 0 ? 1u : 0u);
  EXPECT_EQ(buttonPresses + segmentPresses.size() + tabPresses.size(), 0u) << "nothing beneath heard a key";
}

// Tab wraps round while the arrows stop at the ends. Three times focusRight goes 0, 1, 1, 1 and
// answers 1, whereas two Tabs go 0, 1, 0 and answer 0.
INSTANTIATE_TEST_SUITE_P(
    Keys, AlertKeysTest,
    ::testing::Values(AlertKeysCase{"return_at_once_is_the_first", {"press"}, 0},
                      AlertKeysCase{"tab_then_return_is_cancel", {"focusNext", "press"}, 1},
                      AlertKeysCase{"tab_wraps_round", {"focusNext", "focusNext", "press"}, 0},
                      AlertKeysCase{"shift_tab_wraps_to_the_last", {"focusPrevious", "press"}, 1},
                      AlertKeysCase{"right_stops_at_the_end", {"focusRight", "focusRight", "focusRight", "press"}, 1},
                      AlertKeysCase{"left_stops_at_the_start", {"focusRight", "focusLeft", "focusLeft", "press"}, 0},
                      AlertKeysCase{"down_and_up", {"focusDown", "focusDown", "focusUp", "press"}, 0},
                      AlertKeysCase{"moving_alone_answers_nothing", {"focusNext", "focusRight"}, -1},
                      AlertKeysCase{"escape_is_cancel_wherever_the_focus_is", {"focusNext", "back"}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Up and Down, Page Up and Page Down, Home and End step through a table's rows, the ones
// scrolled away included: each row the focus reaches is scrolled into view and described.
TEST_F(FocusTest, TheKeysStepThroughATablesRowsAndScrollIt) {
  // "Save", "Lamp", "High", then the first row.
  for (int i = 0; i < 4; ++i) key("focusNext");
  ASSERT_EQ(focused(), "Row 1");
  // Each step starts from the row the one before reached. A page is the three rows in view: from
  // row 1 to row 4, and from row 5 back to row 2. At either end an arrow leaves the focus in
  // place, yet the key still counts as handled.
  const struct {
    const char* key;
    const char* row;
  } steps[] = {{"focusUp", "Row 1"},       {"focusDown", "Row 2"},   {"focusDown", "Row 3"},
               {"focusDown", "Row 4"},     {"focusDown", "Row 5"},   {"focusDown", "Row 5"},
               {"focusHome", "Row 1"},     {"focusPageDown", "Row 4"}, {"focusEnd", "Row 5"},
               {"focusPageUp", "Row 2"}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.key);
    EXPECT_TRUE(key(s.key));
    EXPECT_EQ(focused(), s.row);
    auto now = rig.runtime.focus().current();
    if (!now) continue;
    // The row must lie wholly between the table's top and bottom edges; the 0.01 allows for
    // rounding.
    EXPECT_GE(now->frame.y, table->contentY()) << "scrolled into view";
    EXPECT_LE(now->frame.y + now->frame.height, table->contentY() + table->height() + 0.01);
    EXPECT_TRUE(rig.runtime.focus().ring()->visible());
  }
  // The last step, a page up, ended on row 2.
  key("press");
  EXPECT_EQ(rowReleases, std::vector<int>{2}) << "Space chooses the row the keys reached";
  key("focusNext");
  EXPECT_EQ(focused(), "Row 3") << "Tab goes on among the rows in view";
}

TEST_F(FocusTest, TheMouseWheelScrollsTheTableUnderThePointerOnly) {
  EXPECT_TRUE(rig.runtime.scroll(160, 250, 30));
  EXPECT_DOUBLE_EQ(table->scrollY(), 30);
  // Far more than the 50 still left to scroll: the offset stops at its maximum, and the wheel
  // counts as handled all the same.
  EXPECT_TRUE(rig.runtime.scroll(160, 250, 500));
  EXPECT_DOUBLE_EQ(table->scrollY(), table->maxScrollY());
  EXPECT_FALSE(rig.runtime.scroll(160, 400, -30)) << "nothing scrolls below the table";
  // The refused scroll was upwards, so had it reached the table by mistake the offset would now be
  // smaller.
  EXPECT_DOUBLE_EQ(table->scrollY(), table->maxScrollY());
  EXPECT_TRUE(rowReleases.empty()) << "scrolling touches no row";
}

// The back key while a native field has the keyboard: it takes the keyboard (the field ends
// its editing with its text), and only the next back key reaches the screen.
TEST(BackKeyTest, FirstTakesTheKeyboardFromAFieldThenReachesTheScreen) {
  test::HeadlessRig rig;
  auto field = rig.runtime.input().createField("numberField");
  std::vector<std::string> events;
  field->setListener([&](const platform::TextFieldEvent& e) {
    events.push_back(std::string(e.phase == platform::TextFieldEvent::Phase::Ended ? "ended " : "other ") + e.text);
  });
  int backKeys = 0;
  // Counts the up of the back key alone, so one whole stroke that reaches the screen counts as
  // one.
  rig.runtime.setKeyHandler([&](const KeyEvent& e) {
    if (e.keyName == "back" && e.phase == KeyEvent::Phase::Up) ++backKeys;
    return e.keyName == "back";
  });
  rig.runtime.input().setKeyboardFocus(field.get());
  rig.engine.input().textField("numberField")->type("+49 170");
  // Lets the events from taking the keyboard and typing arrive, so that clearing the list below
  // leaves just what the back key causes.
  rig.advance(10);
  events.clear();

  // Both halves of this stroke must be kept from the handler: if the up alone got through,
  // backKeys would already be 1.
  rig.runtime.key({"back", KeyEvent::Phase::Down});
  rig.runtime.key({"back", KeyEvent::Phase::Up});
  rig.advance(10);
  EXPECT_EQ(rig.runtime.input().keyboardFocus(), nullptr);
  EXPECT_EQ(events, std::vector<std::string>{"ended +49 170"});
  EXPECT_EQ(backKeys, 0);

  // The field no longer has the keyboard, so the same stroke now goes to the handler.
  rig.runtime.key({"back", KeyEvent::Phase::Down});
  rig.runtime.key({"back", KeyEvent::Phase::Up});
  EXPECT_EQ(backKeys, 1);
}

}  // namespace
}  // namespace veyrol
