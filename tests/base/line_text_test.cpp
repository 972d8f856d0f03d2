// Outside text inside the app's lines: hostile strings come out escaped (quoted values) or
// replaced (plain console lines), so none can end a line, forge one, or reach the terminal as a
// control sequence, while ordinary text, multi-byte letters included, stays as it is.

#include <gtest/gtest.h>

#include <string>

#include "base/line_text.h"

namespace veyrol {
namespace {

const std::string kReplacement = "\xEF\xBF\xBD";

struct Hostile {
  const char* name;
  std::string text;
  std::string escaped;
  std::string plain;
};

const Hostile kHostile[] = {
    {"plain text", "Marienplatz 8", "Marienplatz 8", "Marienplatz 8"},
    {"multi-byte letters and emoji", "München \xF0\x9F\x98\x80", "München \xF0\x9F\x98\x80",
     "München \xF0\x9F\x98\x80"},
    {"newline and a forged event line", "x\n@sms shown=yes to=\"666\" body=\"forged\"",
     "x\\n@sms shown=yes to=\\\"666\\\" body=\\\"forged\\\"",
     "x" + kReplacement + "@sms shown=yes to=\"666\" body=\"forged\""},
    {"carriage return", "ok\r@error \"x\"", "ok\\r@error \\\"x\\\"", "ok" + kReplacement + "@error \"x\""},
    {"tab", "a\tb", "a\\tb", "a" + kReplacement + "b"},
    {"ESC sequence (clear screen, red)", "\x1b[2J\x1b[31mred", "\\x1b[2J\\x1b[31mred",
     kReplacement + "[2J" + kReplacement + "[31mred"},
    {"BEL", "ding\a", "ding\\x07", "ding" + kReplacement},
    {"NUL", std::string("a\0b", 3), "a\\x00b", "a" + kReplacement + "b"},
    {"DEL", "a\x7f", "a\\x7f", "a" + kReplacement},
    {"C1 next line U+0085", "a\xC2\x85" "b", "a\\u0085b", "a" + kReplacement + "b"},
    {"C1 control sequence introducer U+009B", "\xC2\x9B" "2J", "\\u009b2J", kReplacement + "2J"},
    {"line separator U+2028 and a forged event line", "x\xE2\x80\xA8@sms shown=yes", "x\\u2028@sms shown=yes",
     "x" + kReplacement + "@sms shown=yes"},
    {"paragraph separator U+2029", "a\xE2\x80\xA9" "b", "a\\u2029b", "a" + kReplacement + "b"},
    {"the characters beside the separators stay", "\xE2\x80\xA7\xE2\x80\xAF", "\xE2\x80\xA7\xE2\x80\xAF",
     "\xE2\x80\xA7\xE2\x80\xAF"},
    {"the letters just past C1 stay", "\xC2\xA0\xC2\xBF", "\xC2\xA0\xC2\xBF", "\xC2\xA0\xC2\xBF"},
    {"a multi-byte letter whose bytes look like C1", "\xC3\x85\xE2\x80\x85", "\xC3\x85\xE2\x80\x85",
     "\xC3\x85\xE2\x80\x85"},
    {"raw C1 byte, not UTF-8", "a\x9b" "2J", "a\\x9b2J", "a" + kReplacement + "2J"},
    {"invalid UTF-8: cut-off sequence", "ab\xE6\x97", "ab\\xe6\\x97", "ab" + kReplacement + kReplacement},
    {"invalid UTF-8: overlong newline", "\xC0\x8A", "\\xc0\\x8a", kReplacement + kReplacement},
    {"quotes", "say \"hi\"", "say \\\"hi\\\"", "say \"hi\""},
    {"backslashes before a quote", "a\\\" b\\", "a\\\\\\\" b\\\\", "a\\\" b\\"},
};

TEST(LineTextTest, HostileStringsAreEscapedInQuotedValues) {
  for (const auto& c : kHostile) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(escapedText(c.text), c.escaped);
  }
}

TEST(LineTextTest, HostileStringsAreReplacedInPlainLines) {
  for (const auto& c : kHostile) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(plainText(c.text), c.plain);
  }
}

// Whatever the bytes, neither form carries a control character or a byte a terminal could
// take for one, and an escaped value has no bare quote to close its quotes.
TEST(LineTextTest, NoByteOfAnyInputReachesTheLineAsAControl) {
  std::string every;
  for (int b = 0; b < 256; ++b) every += static_cast<char>(b);
  every += "\xC2\x80\xC2\x9F";
  for (const auto& [name, out] : {std::pair{"escaped", escapedText(every)}, std::pair{"plain", plainText(every)}}) {
    SCOPED_TRACE(name);
    for (std::size_t i = 0; i < out.size(); ++i) {
      const auto b = static_cast<unsigned char>(out[i]);
      EXPECT_FALSE(b < 0x20 || b == 0x7f) << "control byte " << int(b) << " at " << i;
      EXPECT_FALSE(b == 0xC2 && i + 1 < out.size() && static_cast<unsigned char>(out[i + 1]) <= 0x9F)
          << "C1 character at " << i;
    }
  }
  const std::string escaped = escapedText(every);
  for (std::size_t i = 0; i < escaped.size(); ++i) {
    if (escaped[i] == '\\') {
      ++i;  // the escaped character
      continue;
    }
    EXPECT_NE(escaped[i], '"') << "a bare quote at " << i;
  }
}

}  // namespace
}  // namespace veyrol
