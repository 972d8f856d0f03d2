// The segmented control: selecting from code is silent, presses are reported with the
// segment's number and label.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "driver/event_lines.h"
#include "engines/headless/headless_engine.h"
#include "tests/support/headless_rig.h"
#include "toolkit/segmented_control.h"

namespace veyrol {
namespace {

using display::SegmentedControl;
using display::SegmentedControlOptions;
using display::SegmentEvent;
using Phase = display::TouchEvent::Phase;

// Segments are numbered from 1, so a label's number is its segment's number minus 3: segment 1 is
// "Lvl -2" and segment 5 is "Lvl 2".
const std::vector<std::string> kLevels = {"Lvl -2", "Lvl -1", "Lvl 0", "Lvl 1", "Lvl 2",
                                          "Lvl 3",  "Lvl 4",  "Lvl 5", "Lvl 6"};

// Fixture that builds controls on the rig's stage and records what they report. Touches go through
// the runtime, so hit testing is exercised along with the control.
class SegmentedControlTest : public ::testing::Test, protected test::HeadlessRig {
 protected:
  // Replaces any onPress in its own copy of the options with the recorder. The selection is read
  // inside the callback, which shows whether it had already changed when the report was made.
  SegmentedControl& make(SegmentedControlOptions o) {
    o.onPress = [this](const SegmentEvent& e) {
      presses.push_back({e.target, e.segmentNumber, e.label});
      selectedWhenReported.push_back(e.target->selected());
    };
    return runtime.stage().add<SegmentedControl>(runtime.displayContext(), o);
  }
  SegmentedControl& makeLevels(int first = 4) {
    SegmentedControlOptions o;
    o.id = "levels";
    o.left = 10;
    o.top = 100;
    o.width = 300;
    o.segments = kLevels;
    o.defaultSegment = first;
    return make(o);
  }
  void touch(Phase phase, std::pair<double, double> at) { runtime.touch(phase, at.first, at.second); }

  std::vector<SegmentEvent> presses;
  // Gains one entry per press, but the tests that clear presses leave this list alone. Read its
  // last entry rather than matching indexes.
  std::vector<int> selectedWhenReported;
};

// Neither the default segment nor setSelected() calls onPress; reports come from touches.
TEST_F(SegmentedControlTest, FirstSelectionSendsNothing) {
  SegmentedControl& c = makeLevels(4);
  EXPECT_EQ(c.selected(), 4);
  EXPECT_EQ(c.segmentCount(), 9);
  c.setSelected(1);
  EXPECT_EQ(c.selected(), 1);
  EXPECT_TRUE(presses.empty());
  EXPECT_EQ(script::widgetLine(c), "segments \"Lvl -2|Lvl -1|Lvl 0|Lvl 1|Lvl 2|Lvl 3|Lvl 4|Lvl 5|Lvl 6\" selected=1");
}

// With nine segments, 10 and -1 fall outside 1 to 9. They are dropped rather than clamped, so the
// selection stays at 4 instead of moving to an end.
TEST_F(SegmentedControlTest, OutOfRangeSelectionIsIgnored) {
  SegmentedControl& c = makeLevels(4);
  c.setSelected(10);
  c.setSelected(-1);
  EXPECT_EQ(c.selected(), 4);
}

TEST_F(SegmentedControlTest, PressReportsTheSegmentAndSelectsIt) {
  SegmentedControl& c = makeLevels(4);
  struct Case {
    int segment;
    const char* label;
  };
  // The already-selected segment is reported too.
  const Case cases[] = {{1, "Lvl -2"}, {9, "Lvl 6"}, {9, "Lvl 6"}, {5, "Lvl 2"}};
  for (const Case& k : cases) {
    // Cleared for each row so that the count of one belongs to this touch.
    presses.clear();
    touch(Phase::Began, c.segmentCentre(k.segment));
    EXPECT_EQ(presses.size(), 1u) << "reported on press, before the release";
    if (presses.size() != 1u) continue;  // the rest of this row depends on it
    EXPECT_EQ(presses[0].target, &c);
    EXPECT_EQ(presses[0].segmentNumber, k.segment);
    EXPECT_EQ(presses[0].label, k.label);
    // The selection changes before the report goes out, so a handler that asks the control sees
    // the new segment.
    EXPECT_EQ(selectedWhenReported.back(), k.segment);
    // The release must add no second report, and the selection must survive it.
    touch(Phase::Ended, c.segmentCentre(k.segment));
    EXPECT_EQ(presses.size(), 1u);
    EXPECT_EQ(c.selected(), k.segment);
  }
}

TEST_F(SegmentedControlTest, SegmentBoundariesSplitTheWidthEqually) {
  makeLevels(4);
  // 300 wide from x = 10: segment k spans 10 + (k-1)·33.3.. to 10 + k·33.3..
  const std::pair<double, int> cases[] = {{10.5, 1}, {43, 1}, {44, 2}, {309.5, 9}, {176, 5}};
  for (auto [x, k] : cases) {
    presses.clear();
    runtime.touch(Phase::Began, x, 110);
    runtime.touch(Phase::Ended, x, 110);
    EXPECT_EQ(presses.size(), 1u) << x;
    if (presses.size() != 1u) continue;  // the rest of this row depends on it
    EXPECT_EQ(presses[0].segmentNumber, k) << x;
  }
}

TEST_F(SegmentedControlTest, DisabledControlLetsTouchesThrough) {
  int below = 0;
  // Added before the control, so it lies underneath and counts the presses that the control does
  // not take.
  auto& under = runtime.stage().add<display::RectNode>(320, 568);
  under.setAnchor(0, 0);
  under.setTouchHandler([&below](const display::TouchEvent& e) {
    if (e.phase == Phase::Began) ++below;
    return true;
  });
  SegmentedControl& c = makeLevels(4);
  c.setEnabled(false);
  touch(Phase::Began, c.segmentCentre(2));
  touch(Phase::Ended, c.segmentCentre(2));
  EXPECT_TRUE(presses.empty());
  EXPECT_EQ(c.selected(), 4);
  // The disabled control neither reports nor changes its selection, and the press reaches the node
  // below.
  EXPECT_EQ(below, 1);

  c.setEnabled(true);
  touch(Phase::Began, c.segmentCentre(2));
  touch(Phase::Ended, c.segmentCentre(2));
  ASSERT_EQ(presses.size(), 1u);
  EXPECT_EQ(presses[0].segmentNumber, 2);
  EXPECT_EQ(below, 1) << "a responding segment keeps the touch";
}

// In this mode a press alone reports nothing. A release on the control reports and selects the
// segment; one that ends elsewhere does neither, so segment 3 stays selected after the second
// touch.
TEST_F(SegmentedControlTest, ReportOnReleaseWaitsForTheEndOnTheControl) {
  SegmentedControlOptions o;
  o.left = 0;
  o.top = 300;
  o.width = 300;
  o.segments = {"Standard", "Satellite", "Hybrid"};
  o.reportOn = SegmentedControlOptions::ReportOn::Release;
  SegmentedControl& c = make(o);
  touch(Phase::Began, c.segmentCentre(3));
  EXPECT_TRUE(presses.empty());
  touch(Phase::Ended, c.segmentCentre(3));
  ASSERT_EQ(presses.size(), 1u);
  EXPECT_EQ(presses[0].label, "Hybrid");
  EXPECT_EQ(c.selected(), 3);

  touch(Phase::Began, c.segmentCentre(2));
  // The control starts at top = 300 and is 300 wide, so x = 150 is within its width and the miss
  // comes from y alone.
  runtime.touch(Phase::Ended, 150, 450);  // off the control
  EXPECT_EQ(presses.size(), 1u);
  EXPECT_EQ(c.selected(), 3);
}

// Two fills and two label colours follow the selection, while outline colour and width are the
// same for each segment.
TEST_F(SegmentedControlTest, SelectedAndUnselectedLooks) {
  const display::Color selFill{1, 1, 0.875, 1}, otherFill{1, 1, 0.75, 1};
  const display::Color selLabel{0.25, 0.25, 0.25, 1}, otherLabel{0.375, 0.375, 0.375, 1};
  const display::Color outline{0.875, 0.875, 0.75, 1};
  SegmentedControlOptions o;
  o.width = 300;
  o.segments = {"Standard", "Satellite", "Hybrid"};
  o.selectedFill = selFill;
  o.unselectedFill = otherFill;
  o.selectedLabelColor = selLabel;
  o.unselectedLabelColor = otherLabel;
  o.strokeColor = outline;
  o.strokeWidth = 1;
  SegmentedControl& c = make(o);
  // Selecting after construction means the colours checked below must reflect a change made from
  // code, not just the first drawing.
  c.setSelected(2);
  for (int k = 1; k <= 3; ++k) {
    EXPECT_EQ(c.segmentBackground(k).fill().color, k == 2 ? selFill : otherFill) << k;
    EXPECT_EQ(c.segmentText(k).color(), k == 2 ? selLabel : otherLabel) << k;
    EXPECT_EQ(c.segmentBackground(k).strokeColor(), outline);
    EXPECT_DOUBLE_EQ(c.segmentBackground(k).strokeWidth(), 1);
    // 300 split over three segments gives 100 each; the 1-wide outline takes nothing off that.
    EXPECT_DOUBLE_EQ(c.segmentBackground(k).width(), 100);
  }
}

}  // namespace
}  // namespace veyrol
