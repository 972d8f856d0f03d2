// The on/off switch: flips on the owner's release, reports only what the owner did.

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "display/theme.h"
#include "driver/event_lines.h"
#include "engines/headless/headless_engine.h"
#include "tests/support/headless_rig.h"
#include "toolkit/switch.h"

namespace veyrol {
namespace {

using display::Switch;
using display::SwitchEvent;
using display::SwitchOptions;
using Phase = display::TouchEvent::Phase;

// Each test builds switches on the rig's stage, sends raw touches through runtime and moves time
// with engine. The two vectors collect what the release handler saw.
class SwitchTest : public ::testing::Test, protected test::HeadlessRig {
 protected:
  Switch& makeSwitch(bool initial) {
    SwitchOptions o;
    o.id = "onOffSwitchR1";
    o.left = 100;
    o.top = 200;
    o.initialState = initial;
    o.onRelease = [this](const SwitchEvent& e) {
      // The switch already shows its new state when it reports.
      events.push_back({e.target, e.isOn});
      // Asks the switch itself, not the event, so a switch that reported before updating its own
      // state would be caught.
      stateSeenInHandler.push_back(e.target->isOn());
    };
    return runtime.stage().add<Switch>(runtime.animator(), runtime.displayContext(), o);
  }

  std::vector<SwitchEvent> events;
  std::vector<bool> stateSeenInHandler;
};

TEST_F(SwitchTest, TapFlipsOnReleaseAndReportsTheNewState) {
  for (bool initial : {false, true}) {
    // Both records are cleared for each row, as the checks below expect exactly one report from
    // this row's tap.
    events.clear();
    stateSeenInHandler.clear();
    Switch& sw = makeSwitch(initial);
    double cx = sw.contentX(), cy = sw.contentY();
    runtime.touch(Phase::Began, cx, cy);
    EXPECT_EQ(sw.isOn(), initial) << "nothing changes on press";
    EXPECT_TRUE(events.empty());
    // The release lands one unit beside the press, so a tap need not end on the very point where
    // it began.
    runtime.touch(Phase::Ended, cx + 1, cy);
    EXPECT_EQ(sw.isOn(), !initial);
    EXPECT_EQ(events.size(), 1u);
    // An ASSERT here would leave the whole test and lose the other initial state; skipping the row
    // also keeps events[0] from being read on an empty vector.
    if (events.size() != 1u) continue;  // the rest of this row depends on it
    EXPECT_EQ(events[0].target, &sw);
    EXPECT_EQ(events[0].isOn, !initial);
    EXPECT_EQ(stateSeenInHandler, std::vector<bool>{!initial});
    // The knob ends on the new side after the animation.
    engine.advance(runtime, Switch::kAnimationMs);
    EXPECT_DOUBLE_EQ(sw.knob().x(), sw.knobX(!initial));
    // The next row's switch stands at the same place, so this one has to be off the stage before
    // the next touch.
    sw.removeSelf();
    engine.advance(runtime, 0);
  }
}

TEST_F(SwitchTest, PlacedByItsTopLeftCorner) {
  Switch& sw = makeSwitch(false);
  display::RectF box = sw.contentBounds();
  EXPECT_DOUBLE_EQ(box.x, 100);
  EXPECT_DOUBLE_EQ(box.y, 200);
  EXPECT_DOUBLE_EQ(box.width, sw.width());
}

// A touch that ends 80 units below the switch leaves both state and knob as they were, and reports
// nothing.
TEST_F(SwitchTest, ReleaseOffTheSwitchDoesNotFlip) {
  Switch& sw = makeSwitch(false);
  double cx = sw.contentX(), cy = sw.contentY();
  runtime.touch(Phase::Began, cx, cy);
  runtime.touch(Phase::Moved, cx, cy + 80);
  runtime.touch(Phase::Ended, cx, cy + 80);
  EXPECT_FALSE(sw.isOn());
  EXPECT_TRUE(events.empty());
  // Time passes before the knob is checked, so an animation started by mistake would show.
  engine.advance(runtime, 500);
  EXPECT_DOUBLE_EQ(sw.knob().x(), sw.knobX(false));
}

// The knob's place at release decides the state, not the furthest point reached: 16 then back to
// -2 ends off. The offsets put the middle beyond 9 and before 16.
TEST_F(SwitchTest, DragDecidesBySideOfTheMiddle) {
  struct Case {
    const char* name;
    std::vector<double> moves;  // x offsets from the knob's start, in order
    bool expectOn;
  };
  const Case cases[] = {
      {"dragged past the middle", {8, 16}, true},
      {"dragged past and back", {16, 4, -2}, false},
      {"dragged short of the middle", {6, 9}, false},
      {"dragged past and off the end", {30, 60}, true},
  };
  for (const Case& c : cases) {
    events.clear();
    // Each case starts off, so expectOn also tells whether the state changed.
    Switch& sw = makeSwitch(false);
    // knobX is an offset from the switch's contentX, so the sum is the content x of the knob at
    // rest.
    double x0 = sw.contentX() + sw.knobX(false), y = sw.contentY();
    runtime.touch(Phase::Began, x0, y);
    for (double dx : c.moves) runtime.touch(Phase::Moved, x0 + dx, y);
    runtime.touch(Phase::Ended, x0 + c.moves.back(), y);
    EXPECT_EQ(sw.isOn(), c.expectOn) << c.name;
    // A drag that ends in the state it started from sends no event.
    EXPECT_EQ(events.size(), c.expectOn ? 1u : 0u) << c.name;
    engine.advance(runtime, Switch::kAnimationMs);
    EXPECT_DOUBLE_EQ(sw.knob().x(), sw.knobX(c.expectOn)) << c.name;
    sw.removeSelf();
    engine.advance(runtime, 0);
  }
}

// The checks run while the finger is still down: 7 units of travel move the knob by 7, while 500
// units stop it at the on position.
TEST_F(SwitchTest, KnobFollowsTheFingerWithinTheTrack) {
  Switch& sw = makeSwitch(false);
  double x0 = sw.contentX() + sw.knobX(false), y = sw.contentY();
  runtime.touch(Phase::Began, x0, y);
  runtime.touch(Phase::Moved, x0 + 7, y);
  EXPECT_DOUBLE_EQ(sw.knob().x(), sw.knobX(false) + 7);
  runtime.touch(Phase::Moved, x0 + 500, y);
  EXPECT_DOUBLE_EQ(sw.knob().x(), sw.knobX(true));
}

TEST_F(SwitchTest, SetStateSendsNothing) {
  Switch& sw = makeSwitch(false);
  // The second argument chooses animation. Without it the knob is in place at once, with no time
  // advanced.
  sw.setState(true, false);
  EXPECT_TRUE(sw.isOn());
  EXPECT_DOUBLE_EQ(sw.knob().x(), sw.knobX(true));
  sw.setState(false, true);
  // The state changes at the call even when animated; only the knob takes time to follow.
  EXPECT_FALSE(sw.isOn());
  engine.advance(runtime, Switch::kAnimationMs / 2);
  // Only a place strictly between the ends is required halfway, so the test does not depend on the
  // easing curve.
  EXPECT_GT(sw.knob().x(), sw.knobX(false));
  EXPECT_LT(sw.knob().x(), sw.knobX(true));
  engine.advance(runtime, Switch::kAnimationMs / 2);
  EXPECT_DOUBLE_EQ(sw.knob().x(), sw.knobX(false));
  EXPECT_TRUE(events.empty());
}

TEST_F(SwitchTest, TappedDuringItsAnimationFlipsFromTheNewState) {
  Switch& sw = makeSwitch(false);
  // The state is already on while the knob is still moving, so the tap below must turn it off.
  sw.setState(true, true);
  engine.advance(runtime, 50);
  runtime.touch(Phase::Began, sw.contentX(), sw.contentY());
  runtime.touch(Phase::Ended, sw.contentX(), sw.contentY());
  EXPECT_FALSE(sw.isOn());
  // Long enough to show that the first animation does not carry the knob back to the on side.
  engine.advance(runtime, 1000);
  EXPECT_DOUBLE_EQ(sw.knob().x(), sw.knobX(false));
}

TEST_F(SwitchTest, DescribesItselfForScripts) {
  Switch& sw = makeSwitch(true);
  EXPECT_EQ(script::widgetLine(sw), "switch onOffSwitchR1 on");
  sw.setState(false);
  EXPECT_EQ(script::widgetLine(sw), "switch onOffSwitchR1 off");
}

TEST_F(SwitchTest, LookFollowsTheTheme) {
  Switch& flat = makeSwitch(true);
  EXPECT_EQ(flat.track().fill().kind, display::Fill::Kind::Solid);
  EXPECT_EQ(flat.track().fill().color, (display::Color{0.3, 0.85, 0.4, 1}));
  flat.setState(false);
  EXPECT_NE(flat.track().fill().color, (display::Color{0.3, 0.85, 0.4, 1}));

  // The theme counts at construction: this switch is made under Older, and keeps its gradient
  // after the context returns to Flat.
  runtime.displayContext().setTheme(display::WidgetTheme::Older);
  Switch& older = makeSwitch(true);
  runtime.displayContext().setTheme(display::WidgetTheme::Flat);
  EXPECT_EQ(older.track().fill().kind, display::Fill::Kind::Gradient);
  // A copy, so that the on colours remain for comparison after setState changes the fill.
  auto onFill = older.track().fill().gradient;
  older.setState(false);
  EXPECT_NE(older.track().fill().gradient.from, onFill.from);
}

}  // namespace
}  // namespace veyrol
