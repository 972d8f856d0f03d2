// Hit areas of the small controls on every screen: a touch beside a control drawn under 44 x 44
// units reaches it, a touch between two goes to the nearer one only, and a touch that reached
// something before reaches the same thing at the same point.

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/accessibility.h"
#include "runtime/focus_ring.h"
#include "runtime/touch_targets.h"
#include "tests/support/app_harness.h"

namespace veyrol {
namespace {

using display::AccessibleElement;
using display::Node;
using display::RectF;

bool within(const Node* node, const Node* owner) {
  for (const Node* n = node; n; n = n->parent())
    if (n == owner) return true;
  return false;
}

class TouchTargetsTest : public test::ScreenFixture {
 protected:
  std::vector<AccessibleElement> controls() { return runtime().focus().order(); }
  static bool isSmall(const AccessibleElement& e) {
    return e.frame.width < display::kMinTouchSize || e.frame.height < display::kMinTouchSize;
  }
  // Whether the point already belongs to a control as the screen is drawn: inside a control's
  // own rectangle, or on the widget of one (a table's blank rows).
  bool onAControl(double x, double y) {
    const Node* hit = runtime().hitTest(x, y);
    for (const AccessibleElement& c : controls()) {
      if (c.frame.contains(x, y)) return true;
      if (hit && c.owner.get() && within(hit, c.owner.get())) return true;
    }
    return false;
  }
  // The controls whose grown area holds the point, other than the one given.
  int otherGrownAreasAt(const AccessibleElement& e, double x, double y) {
    int n = 0;
    for (const AccessibleElement& c : controls())
      if (!c.sameObject(e) && display::grownTouchArea(c.frame).contains(x, y)) ++n;
    return n;
  }
  std::string newLines(std::size_t from) {
    std::string out;
    for (const std::string& line : h().transcriptSince(from)) out += line + "\n";
    return out;
  }
};

// Each screen, with the small controls that a touch just beside them reaches, on a side where
// no neighbour lies.
struct ScreenCase {
  std::string name;
  int tab;
  std::vector<std::string> reachedFromBeside;
  friend void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.name; }
};

class TouchTargetsScreenTest : public TouchTargetsTest, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(TouchTargetsScreenTest, ATouchJustBesideASmallControlReachesIt) {
  launch();
  if (GetParam().tab != 1) enter(GetParam().tab);
  std::vector<std::string> reached, wrong;
  for (const AccessibleElement& e : controls()) {
    if (e.field || !isSmall(e)) continue;
    const RectF grown = display::grownTouchArea(e.frame);
    const double cx = e.frame.x + e.frame.width / 2, cy = e.frame.y + e.frame.height / 2;
    // One unit outside each side, and half a unit inside the grown area's edge.
    std::vector<std::pair<double, double>> probes;
    const double upDown = (grown.height - e.frame.height) / 2, leftRight = (grown.width - e.frame.width) / 2;
    for (double out : {1.0, upDown - 0.5}) {
      if (upDown < 1.5 || out < 1) continue;
      probes.push_back({cx, e.frame.y - out});
      probes.push_back({cx, e.frame.y + e.frame.height + out});
    }
    for (double out : {1.0, leftRight - 0.5}) {
      if (leftRight < 1.5 || out < 1) continue;
      probes.push_back({e.frame.x - out, cy});
      probes.push_back({e.frame.x + e.frame.width + out, cy});
    }
    bool any = false;
    for (auto [x, y] : probes) {
      if (x < 0 || y < 0 || x > runtime().contentWidth() || y > runtime().contentHeight()) continue;
      if (onAControl(x, y) || otherGrownAreasAt(e, x, y) > 0) continue;
      const display::TouchPoint at = runtime().whereTouchGoes(x, y);
      const Node* target = runtime().touchTarget(x, y);
      std::ostringstream where;
      where << e.name << " from (" << x << ", " << y << ")";
      if (!within(target, e.owner.get()) || !e.frame.contains(at.x, at.y)) wrong.push_back(where.str());
      any = true;
    }
    if (any) reached.push_back(e.name);
  }
  EXPECT_EQ(wrong, std::vector<std::string>{}) << "touches beside these controls missed them";
  EXPECT_EQ(reached, GetParam().reachedFromBeside);
}

TEST_P(TouchTargetsScreenTest, WhatATouchReachedBeforeItStillReachesThere) {
  launch();
  if (GetParam().tab != 1) enter(GetParam().tab);
  const auto all = controls();
  std::vector<std::string> moved;
  // Every point on a control's own rectangle or in no grown area: the same object, the same point.
  for (double y = 1; y < runtime().contentHeight(); y += 3) {
    for (double x = 1; x < runtime().contentWidth(); x += 3) {
      bool grownOnly = false;
      for (const AccessibleElement& c : all) {
        if (c.frame.contains(x, y)) {
          grownOnly = false;
          break;
        }
        grownOnly = grownOnly || display::grownTouchArea(c.frame).contains(x, y);
      }
      if (grownOnly) continue;
      const display::TouchPoint at = runtime().whereTouchGoes(x, y);
      if (at.x != x || at.y != y || runtime().touchTarget(x, y) != runtime().hitTest(x, y)) {
        std::ostringstream where;
        where << "(" << x << ", " << y << ")";
        moved.push_back(where.str());
      }
    }
  }
  EXPECT_EQ(moved, std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Screens, TouchTargetsScreenTest,
    ::testing::Values(
        ScreenCase{"home", 1, {"Control Info", "Settings Info", "Map Info", "Data Info", "About Info"}},
        ScreenCase{"control", 2, {"Lvl -2", "Lvl -1", "Lvl 0", "Lvl 1", "Lvl 2", "Lvl 3", "Lvl 4", "Lvl 5", "Lvl 6",
                                  "R1", "R2", "R3", "R4", "Start", "More.."}},
        ScreenCase{"settings", 3, {"iotSimNo"}},
        ScreenCase{"map", 4, {"Refresh", "Locate", "SoS", "Standard", "Satellite", "Hybrid"}},
        ScreenCase{"data", 5, {"Move the editing panel down", "Move the editing panel up", "Save"}},
        ScreenCase{"about", 6, {"appName : Veyrol", "densityClass : xhdpi"}}),
    [](const auto& info) { return info.param.name; });

// Real touches beside a small control (or between two), and what the control did.
struct TouchCase {
  std::string name;
  int tab;
  double x, y;        // where the touch begins
  double endX, endY;  // and ends
  std::string line;   // a line the app prints when the control acts; empty: see moved
  bool acts;
  // A control whose top is then at movedToY (the editing panel's field, moved by an arrow).
  std::string moved = {};
  double movedToY = 0;
  friend void PrintTo(const TouchCase& c, std::ostream* os) { *os << c.name; }
};

class TouchBesideTest : public TouchTargetsTest, public ::testing::WithParamInterface<TouchCase> {};

TEST_P(TouchBesideTest, TheControlActs) {
  const TouchCase& c = GetParam();
  launch();
  if (c.tab != 1) enter(c.tab);
  const std::size_t from = output().size();
  runtime().touch(display::TouchEvent::Phase::Began, c.x, c.y);
  if (c.endX != c.x || c.endY != c.y) runtime().touch(display::TouchEvent::Phase::Moved, c.endX, c.endY);
  runtime().touch(display::TouchEvent::Phase::Ended, c.endX, c.endY);
  advance(400);
  const std::string lines = newLines(from);
  SCOPED_TRACE(lines);
  if (!c.line.empty()) {
    EXPECT_EQ(lines.find(c.line) != std::string::npos, c.acts) << c.line;
  }
  if (!c.moved.empty()) {
    double top = -1;
    for (const AccessibleElement& e : controls())
      if (e.name == c.moved) top = e.frame.y;
    EXPECT_EQ(top, c.movedToY) << c.moved;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Controls, TouchBesideTest,
    ::testing::Values(
        // Home's info buttons are 30 x 30: 3 units above one.
        TouchCase{"home_above_an_info_button", 1, 290, 122, 290, 122, "@alert title=\"Control Info\"", true},
        // Switches are 31 high, segments 32: 3 units below each; a touch moved far away is let go.
        TouchCase{"control_below_a_switch", 2, 38, 246.5, 38, 246.5, "body=\"r1on\"", true},
        TouchCase{"control_below_a_switch_let_go_far_away", 2, 38, 246.5, 38, 420, "body=\"r1on\"", false},
        TouchCase{"control_below_a_level", 2, 125, 170, 125, 170, "Parking Level Stored = 1", true},
        TouchCase{"control_below_more", 2, 54, 321.5, 54, 321.5, "Inside showDetails : heading1", true},
        TouchCase{"map_above_sos", 4, 272, 130, 272, 130, "Inside buttonSoSRelease", true},
        TouchCase{"map_above_a_map_type", 4, 263, 485, 263, 485, "@map type=hybrid", true},
        // Data's arrows are 25 x 25 with 7 units between them: each touch there is the nearer's.
        TouchCase{"data_between_the_arrows_nearer_down", 5, 279, 227, 279, 227, "", true, "keyField", 344},
        TouchCase{"data_between_the_arrows_nearer_up", 5, 283, 227, 283, 227, "", true, "keyField", 144},
        TouchCase{"data_right_of_the_up_arrow", 5, 314, 227, 314, 227, "", true, "keyField", 144}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace veyrol
