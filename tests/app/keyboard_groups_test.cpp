// Left and Right inside a group, on the whole app: the level selector, the map type selector
// and the tab bar. An arrow only moves the focus ring within the group (pressing there sends a
// message, fetches other tiles or rebuilds the screen); Space presses what it reached.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "runtime/focus_ring.h"
#include "tests/support/app_harness.h"

namespace veyrol {
namespace {

struct GroupCase {
  const char* name;
  int tab;                    // the screen, from Home (1 stays on Home)
  std::string first;          // the part Tab enters the group on (the one chosen)
  std::vector<std::string> keys;
  std::string reached;        // where the arrows leave the focus
  std::string afterSpace;     // the start of a transcript line that Space on it brings
};
void PrintTo(const GroupCase& c, std::ostream* os) { *os << c.name; }

class KeyboardGroupTest : public test::ScreenFixture, public ::testing::WithParamInterface<GroupCase> {
 protected:
  std::string focused() {
    auto e = h().runtime().focus().current();
    return e ? e->name : "";
  }
};

TEST_P(KeyboardGroupTest, ArrowsMoveTheRingWithinTheGroupAndSpacePresses) {
  const GroupCase& c = GetParam();
  launch();
  if (c.tab != 1) enter(c.tab);
  for (int i = 0; i < 60 && focused() != c.first; ++i) run("key tab");
  ASSERT_EQ(focused(), c.first);
  advance(1000);  // what passing the stops before it brought (a field left) is done
  h().mark();
  const std::size_t from = h().transcript().size();
  for (const auto& k : c.keys) run("key " + k);
  advance(300);
  EXPECT_EQ(focused(), c.reached);
  EXPECT_TRUE(h().newSms().empty()) << "an arrow sends nothing";
  for (const auto& line : h().transcriptSince(from)) EXPECT_FALSE(line.starts_with("@")) << "an arrow did " << line;
  run("key space");
  advance(300);
  auto lines = h().transcriptSince(from);
  EXPECT_NE(std::find_if(lines.begin(), lines.end(), [&c](const std::string& l) { return l.starts_with(c.afterSpace); }),
            lines.end())
      << "Space on " << c.reached;
}

INSTANTIATE_TEST_SUITE_P(
    Groups, KeyboardGroupTest,
    ::testing::Values(
        // Tab enters the selector on the level chosen.
        GroupCase{"level_selector", 2, "Lvl 1", {"right", "right", "left", "left", "left"}, "Lvl 0",
                  "@sms shown=yes to=\"\" body=\"Parked at Level 0 at"},
        GroupCase{"level_selector_stops_at_its_ends", 2, "Lvl 1", std::vector<std::string>(6, "left"), "Lvl -2",
                  "@sms shown=yes to=\"\" body=\"Parked at Level -2 at"},
        GroupCase{"map_type_selector", 4, "Standard", {"right", "right", "right"}, "Hybrid", "@map type=hybrid"},
        GroupCase{"tab_bar", 1, "Home", {"right", "right", "right", "left"}, "Settings", "@scene \"mySettings\""},
        GroupCase{"tab_bar_stops_at_its_end", 1, "Home", std::vector<std::string>(8, "right"), "About",
                  "@scene \"help\""}),
    [](const auto& info) { return std::string(info.param.name); });

// Outside a group an arrow is left alone: the focus stays, and the key goes on unhandled.
TEST_F(KeyboardGroupTest, AnArrowOnAButtonOrWithNoFocusIsLeftAlone) {
  launch();
  EXPECT_FALSE(h().runtime().key({"focusRight", display::KeyEvent::Phase::Down}));
  run("key tab");
  const std::string button = focused();
  ASSERT_FALSE(button.empty());
  EXPECT_FALSE(h().runtime().key({"focusRight", display::KeyEvent::Phase::Down}));
  EXPECT_FALSE(h().runtime().key({"focusDown", display::KeyEvent::Phase::Down}));
  EXPECT_EQ(focused(), button);
}

}  // namespace
}  // namespace veyrol
