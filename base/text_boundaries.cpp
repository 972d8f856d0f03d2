#include "base/text_boundaries.h"

#include <algorithm>

namespace veyrol {

namespace {

bool isHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
bool isLineBreak(char16_t c) { return c == u'\n' || c == u'\r' || c == 0x2028 || c == 0x2029; }
bool isBlank(char16_t c) { return c == u' ' || c == u'\t' || c == 0x00A0 || c == 0x3000 || (c >= 0x2000 && c <= 0x200B); }

// Letters and digits; beyond ASCII everything but blanks and the common punctuation blocks,
// so a word of any script (and a character outside the first plane, both its halves) counts.
bool isWordChar(char16_t c) {
  if (c < 0x80) return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
  if (isBlank(c) || isLineBreak(c)) return false;
  if (c >= 0x2010 && c <= 0x206F) return false;  // dashes, quotes, ellipsis
  if (c >= 0x3001 && c <= 0x303F) return false;  // CJK punctuation
  return !(c == 0x00AB || c == 0x00BB || c == 0x00BF || c == 0x00A1 || c == 0x00B7);
}

bool endsSentence(char16_t c) { return c == u'.' || c == u'!' || c == u'?'; }

// Whether a unit starts at i, for 0 < i < size.
bool startsUnit(std::u16string_view text, std::size_t i, TextUnit unit) {
  switch (unit) {
    case TextUnit::Character: return !(isLowSurrogate(text[i]) && isHighSurrogate(text[i - 1]));
    case TextUnit::Word: return isWordChar(text[i]) && !isWordChar(text[i - 1]);
    case TextUnit::Line:
    case TextUnit::Paragraph:
      // "\r\n" is one break.
      return isLineBreak(text[i - 1]) && !(text[i - 1] == u'\r' && text[i] == u'\n');
    case TextUnit::Sentence: {
      if (isLineBreak(text[i - 1])) return !(text[i - 1] == u'\r' && text[i] == u'\n');
      if (isBlank(text[i]) || !isBlank(text[i - 1])) return false;
      std::size_t j = i - 1;
      while (j > 0 && isBlank(text[j])) --j;
      return endsSentence(text[j]);
    }
    case TextUnit::All: return false;
  }
  return false;
}

// The unit that holds the code unit at i, for 0 <= i < size.
TextSpan unitHolding(std::u16string_view text, std::size_t i, TextUnit unit) {
  std::size_t start = i, end = i + 1;
  while (start > 0 && !startsUnit(text, start, unit)) --start;
  while (end < text.size() && !startsUnit(text, end, unit)) ++end;
  return {static_cast<int>(start), static_cast<int>(end)};
}

}  // namespace

TextSpan textUnitAt(std::u16string_view text, int offset, TextUnit unit) {
  const int n = static_cast<int>(text.size());
  if (offset < 0) return {0, 0};
  if (offset > n) return {n, n};
  if (offset < n) return unitHolding(text, static_cast<std::size_t>(offset), unit);
  // At the end: no character there, and after a line break an empty last line.
  if (n == 0 || unit == TextUnit::Character) return {n, n};
  if ((unit == TextUnit::Line || unit == TextUnit::Paragraph) && isLineBreak(text[n - 1])) return {n, n};
  return unitHolding(text, static_cast<std::size_t>(n - 1), unit);
}

TextSpan textUnitBefore(std::u16string_view text, int offset, TextUnit unit) {
  const TextSpan at = textUnitAt(text, offset, unit);
  if (at.start <= 0) return {0, 0};
  return unitHolding(text, static_cast<std::size_t>(at.start - 1), unit);
}

TextSpan textUnitAfter(std::u16string_view text, int offset, TextUnit unit) {
  const int n = static_cast<int>(text.size());
  const TextSpan at = textUnitAt(text, offset, unit);
  if (at.end >= n) return {n, n};
  return unitHolding(text, static_cast<std::size_t>(at.end), unit);
}

}  // namespace veyrol
