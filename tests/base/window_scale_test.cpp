// The window's scale from the screen's free area: the owner's own scale while it fits, else the
// largest step of 1, 1.25 .. 2 that leaves a margin, and never more than the area holds (then on
// an eighth's grid, so content units stay whole pixels).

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
        // 1080 - 40 = 1040 units of height hold 568 x 1.83: 1.5 leaves the margin, 1.75 does not.
        ScaleCase{"FullHdPicksOneAndAHalf", 0, 1920, 1080, 1.5},
        // 2160 - 40 holds 3.7 times: the largest step, 2.
        ScaleCase{"FourKStopsAtTwo", 0, 3840, 2160, 2},
        // 768 - 40 = 728 holds 1.28 times: 1.25 would not leave the margin, 1 does.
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
