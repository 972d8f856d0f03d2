// The units a screen reader steps through: words, lines, sentences and characters at every
// offset of the texts the fields hold (empty, two words, two lines, letters beyond ASCII and
// beyond the first plane), the end included, where a reader asks for the word just typed.

#include <gtest/gtest.h>

#include <string>

#include "base/text_boundaries.h"

namespace veyrol {
namespace {

// Turns a span back into its text so that a failure shows words, not offsets. substr cuts an end
// that lies past the text without complaint, so comparing pieces cannot reveal one; the bounds are
// checked separately in the cover test.
std::u16string piece(std::u16string_view text, TextSpan s) { return std::u16string(text.substr(s.start, s.end - s.start)); }

// The offset counts UTF-16 code units, not characters: in "a\U0001F600b" the emoji takes offsets 1
// and 2, so b is at 3. An empty at, before or after means that no text is expected there.
struct UnitCase {
  const char* name;
  std::u16string text;
  int offset;
  TextUnit unit;
  std::u16string at, before, after;
};
// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of UnitCase.
void PrintTo(const UnitCase& c, std::ostream* os) { *os << c.name; }

class TextUnitTest : public ::testing::TestWithParam<UnitCase> {};

// Only the texts are compared, so where a row expects an empty piece, an empty span at any valid
// position passes.
TEST_P(TextUnitTest, AnswersTheUnitAtBeforeAndAfterTheOffset) {
  const UnitCase& c = GetParam();
  EXPECT_EQ(piece(c.text, textUnitAt(c.text, c.offset, c.unit)), c.at);
  EXPECT_EQ(piece(c.text, textUnitBefore(c.text, c.offset, c.unit)), c.before);
  EXPECT_EQ(piece(c.text, textUnitAfter(c.text, c.offset, c.unit)), c.after);
}

using U = TextUnit;
// The rows fix who owns what lies between units: blanks and breaks belong to the unit before them,
// so offset 2 of "12 34", the blank, still answers "12 ". At the end offset a word or line query
// answers the last unit while a character query answers nothing. The name becomes part of the
// test's name, so it must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Units, TextUnitTest,
    ::testing::Values(
        UnitCase{"empty_word", u"", 0, U::Word, u"", u"", u""},
        UnitCase{"empty_char", u"", 0, U::Character, u"", u"", u""},
        UnitCase{"empty_line", u"", 0, U::Line, u"", u"", u""},
        UnitCase{"first_word_with_its_blank", u"12 34", 0, U::Word, u"12 ", u"", u"34"},
        UnitCase{"on_the_blank", u"12 34", 2, U::Word, u"12 ", u"", u"34"},
        UnitCase{"second_word", u"12 34", 3, U::Word, u"34", u"12 ", u""},
        UnitCase{"word_at_the_end_is_the_last", u"12 34", 5, U::Word, u"34", u"12 ", u""},
        UnitCase{"char_at_the_end_is_none", u"12 34", 5, U::Character, u"", u"4", u""},
        UnitCase{"char_inside", u"12 34", 1, U::Character, u"2", u"1", u" "},
        UnitCase{"line_of_one_line", u"12 34", 5, U::Line, u"12 34", u"", u""},
        UnitCase{"all", u"12 34", 2, U::All, u"12 34", u"", u""},
        UnitCase{"first_line_with_its_break", u"a\nb", 0, U::Line, u"a\n", u"", u"b"},
        UnitCase{"on_the_break", u"a\nb", 1, U::Line, u"a\n", u"", u"b"},
        UnitCase{"second_line", u"a\nb", 2, U::Line, u"b", u"a\n", u""},
        UnitCase{"line_at_the_end", u"a\nb", 3, U::Line, u"b", u"a\n", u""},
        UnitCase{"empty_last_line", u"a\n", 2, U::Line, u"", u"a\n", u""},
        UnitCase{"words_across_lines", u"a\nb", 3, U::Word, u"b", u"a\n", u""},
        UnitCase{"crlf_is_one_break", u"a\r\nb", 1, U::Paragraph, u"a\r\n", u"", u"b"},
        UnitCase{"umlauts_are_letters", u"Grüße dich", 2, U::Word, u"Grüße ", u"", u"dich"},
        UnitCase{"cjk_word", u"東京 駅", 4, U::Word, u"駅", u"東京 ", u""},
        UnitCase{"surrogate_pair_is_one_char", u"a\U0001F600b", 1, U::Character, u"\U0001F600", u"a", u"b"},
        UnitCase{"inside_a_pair", u"a\U0001F600b", 2, U::Character, u"\U0001F600", u"a", u"b"},
        UnitCase{"leading_blanks_are_a_unit", u"  Zugspitze", 0, U::Word, u"  ", u"", u"Zugspitze"},
        UnitCase{"punctuation_after_a_word", u"Hi, you", 0, U::Word, u"Hi, ", u"", u"you"},
        UnitCase{"sentences", u"One. Two! Three", 6, U::Sentence, u"Two! ", u"One. ", u"Three"},
        UnitCase{"a_dot_inside_a_number", u"1.5 km. Go", 1, U::Sentence, u"1.5 km. ", u"", u"Go"},
        UnitCase{"before_the_start", u"12 34", -1, U::Word, u"", u"", u"12 "},
        UnitCase{"past_the_end", u"12 34", 9, U::Word, u"", u"34", u""}),
    [](const auto& info) { return std::string(info.param.name); });

// Walked unit by unit, as a reader reads a field from start to end, every text falls into units
// that cover it once, in order, and every offset (the ends and beyond included) lies in range.
TEST(TextUnitsTest, CoverEveryTextOnceAtEveryOffset) {
  const std::u16string texts[] = {u"", u"12 34", u"a\nb", u"Zugspitze", u"Grüße\n東京 \U0001F600!", u"  . \n\n?",
                                  u"\n", u" ", u"One. Two"};
  const TextUnit units[] = {U::Character, U::Word, U::Sentence, U::Line, U::Paragraph, U::All};
  for (const auto& text : texts) {
    // Signed, so that the negative offsets below compare as they are.
    const int n = static_cast<int>(text.size());
    for (TextUnit unit : units) {
      SCOPED_TRACE(::testing::Message() << "text of " << n << " units, unit " << static_cast<int>(unit));
      std::u16string joined;
      // Each unit's end is the next one's start: "12 34" by words goes 0 to 3, then 3 to 5. An
      // empty text skips the walk.
      for (int at = 0; at < n;) {
        const TextSpan s = textUnitAt(text, at, unit);
        // The offset is a unit's start here, so any other answer means a gap or an overlap.
        EXPECT_EQ(s.start, at);
        // An empty or backward span would keep the walk at the same place forever, so it ends with
        // a failure.
        if (s.end <= at) {
          ADD_FAILURE() << "no progress at " << at;
          break;
        }
        joined += piece(text, s);
        at = s.end;
      }
      EXPECT_EQ(joined, text);
      // Two past either end: -2 to 7 for "12 34".
      for (int offset = -2; offset <= n + 2; ++offset)
        for (TextSpan s : {textUnitAt(text, offset, unit), textUnitBefore(text, offset, unit),
                           textUnitAfter(text, offset, unit)}) {
          // These three together make the span one that substr can take without throwing.
          EXPECT_LE(0, s.start) << offset;
          EXPECT_LE(s.start, s.end) << offset;
          EXPECT_LE(s.end, n) << offset;
        }
    }
  }
}

}  // namespace
}  // namespace veyrol
