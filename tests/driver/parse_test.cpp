// How the script driver splits a command line: bare words, quoted texts with escapes, and a
// quoted part inside a word (name="a text"), as the map steering commands take them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/driver.h"
#include "driver/event_lines.h"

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
        ParseCase{"EscapedControls", "type \"a\\r\\tb\\x1b[2J\\u0085\\u00e9\"", true,
                  {"type", "a\r\tb\x1b[2J\xC2\x85\xC3\xA9"}},
        ParseCase{"ByteEscapeOfABadByte", "type \"\\xe6\\x97\"", true, {"type", "\xE6\x97"}},
        ParseCase{"ShortHexStandsForItself", "type \"\\x1 \\u12\"", true, {"type", "x1 u12"}},
        ParseCase{"UnterminatedPart", "nearest house=\"12", false, {}},
        ParseCase{"UnterminatedText", "tap \"x", false, {}}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

// What an event line writes, typed back into a script, reads as the text it came from: a
// transcript's value can be replayed, whatever bytes it held.
TEST(ScriptParseRoundTripTest, QuotedTextsReadBackAsTheyWere) {
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"forged line", "x\n@sms shown=yes to=\"666\" body=\"forged\""},
      {"CR, tab, ESC, BEL, DEL", "\r\t\x1b[31m\a\x7f"},
      {"C1 characters", "\xC2\x85\xC2\x9B"},
      {"invalid UTF-8", "\xE6\x97 \xC0\x8A \x9b"},
      {"backslashes and quotes", "\\\" \\x41 \\u0041"},
      {"letters", "München \xF0\x9F\x98\x80"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    script::ScriptDriver::Args words;
    std::string error;
    EXPECT_TRUE(script::ScriptDriver::parseLine("type " + script::quoteText(c.text), words, error)) << error;
    EXPECT_EQ(words, (script::ScriptDriver::Args{"type", c.text}));
  }
}

}  // namespace
}  // namespace veyrol
