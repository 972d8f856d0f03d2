// The window's scale from the screen's free area: the owner's own scale while it fits, else the
// largest whole or half step up to 2 that the area holds, and never more than the area holds
// (below 1 on an eighth's grid, so content units stay whole pixels).

#include <gtest/gtest.h>

#include <ostream>

#include "base/window_scale.h"

namespace veyrol {
namespace {

struct ScaleCase {
  const char* name;
  double requested, areaWidth, areaHeight;
  double expected;
  friend void PrintTo(const ScaleCase& c, std::ostream* os) { *os << c.name; }
};

class WindowScaleTest : public ::testing::TestWithParam<ScaleCase> {};

// The content is the phone's 320 x 568 units throughout.
TEST_P(WindowScaleTest, PicksTheScale) {
  const ScaleCase& c = GetParam();
  EXPECT_DOUBLE_EQ(window::windowScale(c.requested, 320, 568, c.areaWidth, c.areaHeight), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, WindowScaleTest,
    ::testing::Values(
        // 1080 - 40 = 1040 units of height hold 568 x 1.83: the half step below, 1.5.
        ScaleCase{"FullHdPicksOneAndAHalf", 0, 1920, 1080, 1.5},
        // A phone's 720 x 1440 without a window manager: 720 / 320 = 2.25 and 1400 / 568 = 2.46
        // hold 2, a 640 x 1136 window.
        ScaleCase{"PhoneScreenTakesTwo", 0, 720, 1440, 2},
        // 660 / 320 = 2.06 and 1160 / 568 = 2.04: still 2.
        ScaleCase{"JustOverTwoTakesTwo", 0, 660, 1200, 2},
        // Exactly two: 640 x 1176 holds 640 x 1136 and the frame's 40.
        ScaleCase{"ExactlyTwoTakesTwo", 0, 640, 1176, 2},
        // 1100 - 40 = 1060 holds 1.87 times: 1.5, not a quarter step.
        ScaleCase{"BetweenStepsTakesTheHalfBelow", 0, 720, 1100, 1.5},
        // 2160 - 40 holds 3.7 times: the largest step, 2.
        ScaleCase{"FourKStopsAtTwo", 0, 3840, 2160, 2},
        // 768 - 40 = 728 holds 1.28 times: 1.
        ScaleCase{"SmallLaptopStaysAtOne", 0, 1366, 768, 1},
        // 500 - 40 = 460 holds 0.81 times: cut down to the eighth below, 0.75.
        ScaleCase{"TooSmallForOneShrinksOnTheEighthsGrid", 0, 1024, 500, 0.75},
        // Width bound: 300 / 320 = 0.94, down to 0.875.
        ScaleCase{"NarrowAreaBindsByWidth", 0, 300, 2000, 0.875},
        ScaleCase{"OwnersScaleThatFitsIsKept", 1.3, 1920, 1080, 1.3},
        // 1040 / 568 = 1.83: an owner's 3 is cut to 1.75.
        ScaleCase{"OwnersScaleTooLargeIsCutToTheArea", 3, 1920, 1080, 1.75},
        ScaleCase{"NoAreaKeepsTheOwnersScale", 2.5, 0, 0, 2.5},
        ScaleCase{"NoAreaAndNoScaleIsOne", 0, 0, 0, 1},
        // Never below an eighth, however small the area.
        ScaleCase{"TinyAreaStopsAtAnEighth", 0, 10, 45, 0.125}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace veyrol
