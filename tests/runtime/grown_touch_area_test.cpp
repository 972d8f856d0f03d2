// Which small control a touch beside it goes to, on frames laid out by hand.

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "runtime/touch_targets.h"

namespace veyrol::display {
namespace {

// Each row lays out control frames, gives one touch point and says which frame the touch should go
// to, if any, and at which point inside it. The rows run one by one through a single parameterized
// test, which calls grownTouchTarget and compares index and landing point. Together they fix the
// rules: a touch inside a frame stays, a short side grows, the nearer of two controls wins, and a
// tie goes to the first.
struct GrownCase {
  std::string name;
  std::vector<RectF> frames;
  double x, y;
  std::optional<std::size_t> target;  // none: the touch stays where it is
  double landX = 0, landY = 0;        // where it lands in the target
  friend void PrintTo(const GrownCase& c, std::ostream* os) { *os << c.name; }
};

class GrownTouchAreaTest : public ::testing::TestWithParam<GrownCase> {};

TEST_P(GrownTouchAreaTest, GoesToTheNearestSmallControlAround) {
  const GrownCase& c = GetParam();
  const auto got = grownTouchTarget(c.frames, c.x, c.y);
  // This has to stop the test on a mismatch, because the lines below dereference both optionals.
  ASSERT_EQ(got.has_value(), c.target.has_value());
  if (!got) return;
  EXPECT_EQ(got->index, *c.target);
  EXPECT_DOUBLE_EQ(got->x, c.landX);
  EXPECT_DOUBLE_EQ(got->y, c.landY);
}

const RectF kButton{100, 100, 30, 30};  // grown: 93..137 both ways
// Grown to the same 44 as kButton, the left one reaches 134.5 and the right one starts at 122.5. A
// touch at 127 is 2 from the left edge and 5 from the right one, so it goes left and lands at 124,
// one unit inside.
const RectF kLeft{100, 100, 25, 25}, kRight{132, 100, 25, 25};  // 7 apart, grown areas overlap

INSTANTIATE_TEST_SUITE_P(
    Frames, GrownTouchAreaTest,
    ::testing::Values(
        GrownCase{"inside_the_control_stays", {kButton}, 110, 110, std::nullopt},
        GrownCase{"above_lands_just_inside_the_top", {kButton}, 115, 95, 0u, 115, 101},
        GrownCase{"left_below_lands_in_the_corner", {kButton}, 94, 136, 0u, 101, 129},
        GrownCase{"past_the_grown_edge_stays", {kButton}, 115, 92, std::nullopt},
        GrownCase{"a_large_control_does_not_grow", {{0, 0, 60, 50}}, 30, 51, std::nullopt},
        GrownCase{"only_the_short_side_grows", {{0, 100, 100, 30}}, 50, 94, 0u, 50, 101},
        GrownCase{"beside_the_long_side_stays", {{0, 100, 100, 30}}, 101, 115, std::nullopt},
        GrownCase{"between_two_nearer_the_left", {kLeft, kRight}, 127, 112, 0u, 124, 112},
        GrownCase{"between_two_nearer_the_right", {kLeft, kRight}, 131, 112, 1u, 133, 112},
        GrownCase{"halfway_goes_to_the_first", {kLeft, kRight}, 128.5, 112, 0u, 124, 112},
        GrownCase{"inside_a_neighbour_is_the_neighbours", {kLeft, kRight}, 134, 112, std::nullopt},
        GrownCase{"a_field_nearby_keeps_its_own_rectangle", {kButton, {60, 131, 80, 30}}, 120, 133, std::nullopt},
        GrownCase{"a_frame_with_no_area_is_no_control", {{100, 100, 0, 30}}, 101, 110, std::nullopt},
        GrownCase{"a_tiny_control_is_landed_in_its_middle", {{100, 100, 1, 1}}, 90, 100.5, 0u, 100.5, 100.5}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace veyrol::display
