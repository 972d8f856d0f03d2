// How the script driver splits a command line: bare words, quoted texts with escapes, and a
// quoted part inside a word (name="a text"), as the map steering commands take them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/script/driver.h"

namespace veyrol {
namespace {

struct ParseCase {
  const char* name;
  std::string line;
  bool ok;
  std::vector<std::string> words;
};
// A failing row is named by its case, not its bytes.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class ScriptParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ScriptParseTest, SplitsAsTheOwnerWroteIt) {
  const ParseCase& c = GetParam();
  script::ScriptDriver::Args words;
  std::string error;
  EXPECT_EQ(script::ScriptDriver::parseLine(c.line, words, error), c.ok) << error;
  if (c.ok)
    EXPECT_EQ(words, c.words);
  else
    EXPECT_EQ(error, "unterminated text");
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ScriptParseTest,
    ::testing::Values(
        ParseCase{"Bare", "gps 48.1 -11.5", true, {"gps", "48.1", "-11.5"}},
        ParseCase{"Quoted", "gps error \"No \\\"fix\\\"\\nyet\"", true, {"gps", "error", "No \"fix\"\nyet"}},
        ParseCase{"QuotedPartsInWords", "nearest house=\"12 A\" street=\"Rue de l'Est\" city=Lyon", true,
                  {"nearest", "house=12 A", "street=Rue de l'Est", "city=Lyon"}},
        ParseCase{"EmptyQuotedPart", "nearest postal=\"\"", true, {"nearest", "postal="}},
        ParseCase{"EscapeInAPart", "nearest street=\"A\\\\B\"", true, {"nearest", "street=A\\B"}},
        ParseCase{"UnterminatedPart", "nearest house=\"12", false, {}},
        ParseCase{"UnterminatedText", "tap \"x", false, {}}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace veyrol
