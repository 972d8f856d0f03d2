// Lengths by characters: the counts, cuts and padding that the Settings rows and the build
// number rely on, for multi-byte and malformed UTF-8.

#include <gtest/gtest.h>

#include "base/text_chars.h"

namespace veyrol {
namespace {

// Tables of texts and expected results run through the functions that count, cut and pad UTF-8 by
// character. A well-formed sequence counts once, whereas in these cases each byte of a malformed
// one counts by itself: "ab" followed by the cut-off E6 97 makes 4.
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

// A range that runs past the end is shortened, not refused: 7 characters from position 5 of
// "Grüße1205", which has nine, give the last four, and a start beyond the end gives an empty text.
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
  // "Grüße" takes 7 bytes but 5 characters, so it gets 25 spaces, not 23.
  EXPECT_EQ(padToCharacters("Grüße", 30), "Grüße" + std::string(25, ' '));
  EXPECT_EQ(padToCharacters("日本語", 30), "日本語" + std::string(27, ' '));
  EXPECT_EQ(padToCharacters(std::string(31, 'x'), 30), std::string(31, 'x')) << "a longer text stays whole";
}

}  // namespace
}  // namespace veyrol
