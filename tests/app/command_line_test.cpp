// The command line: values that fit are taken, values that do not fit or do not read are refused
// with a message, never wrapped into something else.

#include <gtest/gtest.h>

#include "app/command_line.h"

namespace veyrol {
namespace {

// The oversized numbers are picked so that 32-bit wrapping would give a plausible value:
// 4294967616 is 2^32 + 320, which would pass as width 320, and 4294967306 is 2^32 + 10, which
// would pass as hour 10.
TEST(CommandLineTest, RefusesValuesThatDoNotFit) {
  const struct {
    const char* name;
    std::vector<std::string> args;
    // Only the beginning of the message is compared, so the wording after it can change freely.
    const char* errorStart;
  } cases[] = {
      {"exit-after beyond a day", {"--exit-after", "86400001"}, "--exit-after needs"},
      {"exit-after 1e300", {"--exit-after", "1e300"}, "--exit-after needs"},
      {"exit-after not a number", {"--exit-after", "nan"}, "--exit-after needs"},
      {"exit-after infinite", {"--exit-after", "inf"}, "--exit-after needs"},
      {"exit-after below a millisecond", {"--exit-after", "0.5"}, "--exit-after needs"},
      {"size past an int", {"--size", "4294967616x568"}, "--size needs"},
      {"size negative", {"--size", "-320x568"}, "--size needs"},
      {"size with more after it", {"--size", "320x568x2"}, "--size needs"},
      {"size without a height", {"--size", "320x"}, "--size needs"},
      {"size too small", {"--size", "99x568"}, "--size needs"},
      {"clock hours past an int", {"--clock", "4294967306:00:00"}, "--clock needs"},
      {"clock with a sign", {"--clock", "+9:00:00"}, "--clock needs"},
      {"clock hour 24", {"--clock", "24:00:00"}, "--clock needs"},
      {"clock with more after it", {"--clock", "09:00:00:00"}, "--clock needs"},
      {"scale huge", {"--scale", "1e300"}, "--scale needs"},
      {"scale zero", {"--scale", "0"}, "--scale needs"},
      {"a value missing", {"--data-dir"}, "--data-dir needs a value"},
      {"unknown", {"--plugin", "x"}, "unknown option --plugin"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh for each case, so a message left by an earlier one cannot satisfy the next.
    std::string error;
    parseCommandLine(c.args, error);
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test; an empty error fails it too.
    EXPECT_EQ(error.rfind(c.errorStart, 0), 0u) << error;
  }
}

// 86400000 is 24 * 60 * 60 * 1000, one less than the value refused above.
TEST(CommandLineTest, TakesValuesThatFit) {
  std::string error;
  CommandLine cl = parseCommandLine(
      {"--headless", "--size", "10000x200", "--clock", "23:59:59", "--exit-after", "86400000", "--scale", "2.5"}, error);
  EXPECT_EQ(error, "");
  EXPECT_TRUE(cl.headless);
  EXPECT_EQ(cl.width, 10000);
  EXPECT_EQ(cl.height, 200);
  // ASSERT rather than EXPECT, because the lines below dereference the clock.
  ASSERT_TRUE(cl.clock);
  EXPECT_EQ(cl.clock->hour, 23);
  EXPECT_EQ(cl.clock->minute, 59);
  EXPECT_EQ(cl.clock->second, 59);
  EXPECT_EQ(cl.exitAfterMs, 86400000);
  // 2.5 is exact in binary, so plain equality holds.
  EXPECT_EQ(cl.scale, 2.5);
}

}  // namespace
}  // namespace veyrol
