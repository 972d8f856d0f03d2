#pragma once
// The units of a text a screen reader steps through (characters, words, sentences, lines,
// paragraphs), at an offset and before or after it. Offsets count UTF-16 code units, as a
// toolkit's text and a caret do; a character is a whole code point (a surrogate pair is one).
// Every query answers for every offset and every text, the end and the empty text included:
// each scan moves one way and stops at the text's ends.

#include <string_view>

namespace veyrol {

enum class TextUnit { Character, Word, Sentence, Line, Paragraph, All };

// [start, end) in code units; start == end is no unit (before the first, after the last).
struct TextSpan {
  int start = 0;
  int end = 0;
  bool operator==(const TextSpan&) const = default;
};

// A word runs from its first letter or digit to the next word's, the blanks and punctuation
// after it included; a line and a paragraph up to and with their line break; a sentence up to
// and with the blanks after its '.', '!' or '?' (or a line break). Text before the first word
// is a unit of its own.
//
// The unit the offset lies in. At the end of the text: the last unit (a reader asks there for
// the word just typed), but no character; on an empty text, the empty span. An offset outside
// the text answers the empty span at the nearer end.
TextSpan textUnitAt(std::u16string_view text, int offset, TextUnit unit);
// The unit before the one at the offset, and the one after it (empty spans at the ends).
TextSpan textUnitBefore(std::u16string_view text, int offset, TextUnit unit);
TextSpan textUnitAfter(std::u16string_view text, int offset, TextUnit unit);

}  // namespace veyrol
