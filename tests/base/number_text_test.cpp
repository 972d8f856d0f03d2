// The text form of numbers: what numberText gives and what the console writers print.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/console.h"
#include "base/number_text.h"
#include "tests/support/number_cases.h"

namespace veyrol {
namespace {

TEST(NumberTextTest, FourteenSignificantDigitsPlainUnlessTinyOrHuge) {
  for (const auto& c : test::kNumberCases) EXPECT_EQ(numberText(c.value), c.text) << "value " << c.value;
}

TEST(NumberTextTest, ConsoleWritersUseTheSameForm) {
  std::vector<std::string> lines;
  setConsoleSink([&lines](std::string_view line) { lines.emplace_back(line); });
  reallyPrint("level", -2, 12.5, 1e15, true);
  setConsoleSink({});
  EXPECT_EQ(lines, std::vector<std::string>{"level\t-2\t12.5\t1e+15\ttrue"});
}

}  // namespace
}  // namespace veyrol
