// Lengths by characters: the counts, cuts and padding that the Settings rows and the build
// number rely on, for multi-byte and malformed UTF-8; and the bidi controls taken out of
// outside text.

#include <gtest/gtest.h>

#include "base/text_chars.h"

namespace veyrol {
namespace {

// A byte that belongs to no valid sequence counts as one character by itself: "ab\xE6\x97" is a, b
// and two stray bytes, so 4. Literals are split after some hex escapes because a following letter
// such as b would be read as another hex digit.
TEST(TextCharsTest, CountsCharactersNotBytes) {
  const struct {
    const char* name;
    std::string text;
    std::size_t characters;
  } cases[] = {
      {"empty", "", 0},
      {"ascii", "iotSimNo", 8},
      {"two-byte letters", "Grüße", 5},
      {"three-byte letters", "日本語", 3},
      {"four-byte emoji", "a\xF0\x9F\x98\x80" "b", 3},
      {"lone continuation byte", "a\x80" "b", 3},
      {"cut-off sequence at the end", "ab\xE6\x97", 4},
      {"overlong slash", "\xC0\xAF", 2},
      {"surrogate half", "\xED\xA0\x80", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(characterCount(c.text), c.characters);
  }
}

// Start and count are both in characters. In "Grüße1205" the first 5 characters take 7 bytes, so
// the slice begins at byte 7, and a count of 7 gives just the 4 digits that are left. A start past
// the end gives an empty text.
TEST(TextCharsTest, SlicesAndPadsByCharacters) {
  const struct {
    const char* name;
    std::string text;
    std::size_t first, count;
    std::string slice;
  } slices[] = {
      {"inside", "Grüße1205", 5, 7, "1205"},
      {"across letters", "日本語ab1205", 2, 3, "語ab"},
      {"past the end", "日本", 5, 7, ""},
      {"malformed byte kept", "ab\xFF" "cd", 1, 3, "b\xFF" "c"},
  };
  for (const auto& c : slices) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(characterSlice(c.text, c.first, c.count), c.slice);
  }
  // Five characters but seven bytes: padding by bytes would add only 23 blanks.
  EXPECT_EQ(padToCharacters("Grüße", 30), "Grüße" + std::string(25, ' '));
  // Characters are counted, not display columns, so these wide letters get 27 blanks.
  EXPECT_EQ(padToCharacters("日本語", 30), "日本語" + std::string(27, ' '));
  EXPECT_EQ(padToCharacters(std::string(31, 'x'), 30), std::string(31, 'x')) << "a longer text stays whole";
}

// The controls are U+202A to U+202E and U+2066 to U+2069, three bytes each in UTF-8. Matching has
// to cover the whole sequence, since ordinary characters share its first two bytes. After a stray
// lead byte it must start afresh at the next byte, or the override behind it would slip through.
TEST(TextCharsTest, DropsBidiControlsAndKeepsEverythingElse) {
  const struct {
    const char* name;
    std::string text;
    std::string kept;
  } cases[] = {
      {"plain text", "Marienplatz 8", "Marienplatz 8"},
      {"right-to-left override around a number", "Road \xE2\x80\xAE" "0552\xE2\x80\xAC 1", "Road 0552 1"},
      {"every embedding and override", "a\xE2\x80\xAA" "b\xE2\x80\xAB" "c\xE2\x80\xAC" "d\xE2\x80\xAD" "e\xE2\x80\xAE" "f",
       "abcdef"},
      {"every isolate", "\xE2\x81\xA6" "x\xE2\x81\xA7" "y\xE2\x81\xA8" "z\xE2\x81\xA9", "xyz"},
      {"only controls", "\xE2\x80\xAE\xE2\x81\xA9", ""},
      // Neighbours of the ranges are ordinary text: zero-width joiner, narrow no-break space,
      // word joiner, left-to-right mark and Arabic letters.
      {"neighbours of the ranges", "\xE2\x80\x8D\xE2\x80\xAF\xE2\x81\xA0\xE2\x80\x8E\xD8\xB4\xD8\xA7",
       "\xE2\x80\x8D\xE2\x80\xAF\xE2\x81\xA0\xE2\x80\x8E\xD8\xB4\xD8\xA7"},
      {"malformed bytes stay", "a\x80\xE2\x80" "b\xFF", "a\x80\xE2\x80" "b\xFF"},
      {"a cut-off override at the end stays", "x\xE2\x80", "x\xE2\x80"},
      {"a stray lead byte before an override", "\xE2\xE2\x80\xAE" "1", "\xE2" "1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(withoutBidiControls(c.text), c.kept);
  }
}

// Outside text on its way into a message body, an alert or the status line.
TEST(TextCharsTest, PrintableLineKeepsOnlyPrintableTextOnOneLine) {
  // U+FFFD in UTF-8. Each malformed byte gets its own, so the cut-off "\xE2\x80" turns into two.
  const std::string kReplacement = "\xEF\xBF\xBD";
  // There are three outcomes: controls that break or space a line become one blank each, other
  // controls and direction marks vanish, and malformed bytes are replaced. Only the ESC byte of a
  // sequence goes, so its "[2J" stays as plain letters. The NUL row passes its length, as the
  // string would otherwise end at the NUL.
  const struct {
    const char* name;
    std::string text;
    std::string printable;
  } cases[] = {
      {"plain text and letters", "Grüße 8, 日本", "Grüße 8, 日本"},
      {"NUL, which would cut a C string", std::string("Quay\0 1", 7), "Quay 1"},
      {"BEL, ESC sequence and DEL", "a\ab\x1b[2Jc\x7f", "ab[2Jc"},
      {"CSI U+009B and other C1", "\xC2\x9B" "2J\xC2\x80x", "2Jx"},
      {"line breaks and tab become blanks", "a\rb\nc\td\ve\ff", "a b c d e f"},
      {"next line U+0085 and the separators U+2028, U+2029", "a\xC2\x85" "b\xE2\x80\xA8" "c\xE2\x80\xA9" "d",
       "a b c d"},
      {"direction controls go", "\xE2\x80\xAE" "1 niaM\xE2\x80\xAC", "1 niaM"},
      {"a bad byte becomes U+FFFD", "a\xFF" "b\xE2\x80", "a" + kReplacement + "b" + kReplacement + kReplacement},
      {"no-break space and narrow no-break space stay", "\xC2\xA0\xE2\x80\xAF", "\xC2\xA0\xE2\x80\xAF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(printableLine(c.text), c.printable);
  }
}

// The ellipsis is part of the count: "abcdef" cut to 5 keeps four letters and the mark. With a
// count of 0 there is no room even for the mark, so the result is empty.
TEST(TextCharsTest, CutWithEllipsisCountsCharactersAndMarksTheCut) {
  const struct {
    const char* name;
    std::string text;
    std::size_t count;
    std::string cut;
  } cases[] = {
      {"shorter stays", "abc", 5, "abc"},
      {"exactly the count stays", "abcde", 5, "abcde"},
      {"one over is cut", "abcdef", 5, "abcd\xE2\x80\xA6"},
      {"letters count as one each", "äöüßéè", 4, "äöü\xE2\x80\xA6"},
      {"a bad byte counts as one", "\xFF\xFF\xFF", 2, "\xFF\xE2\x80\xA6"},
      {"nothing left", "abc", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(cutWithEllipsis(c.text, c.count), c.cut);
  }
  // A text far over the limit still comes out at exactly the count, 299 letters and the ellipsis.
  const std::string huge(2'000'000, 'x');
  EXPECT_EQ(characterCount(cutWithEllipsis(huge, 300)), 300u);
}

}  // namespace
}  // namespace veyrol
